#include "annotate/appearance_preset.h"
#include "annotate/beautify_image_files.h"
#include "annotate/video_look_preset.h"
#include "foundation/settings/app_settings.h"
#include "platform/defaults/user_defaults.h"
#include "platform/notifications/notification_center.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/scratch_user_defaults.h"
#include "platform/testing/hostile_json.h"
#include "platform/testing/read_only_folder.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace pictavo {
namespace {

namespace fs = std::filesystem;
using Kind = AppearancePresetError::Kind;

QByteArray jpegOf(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::gray);
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "jpeg");
  return out;
}

AppearancePreset screenshotPreset(QString name) { return {1, std::move(name), BeautifyStyle{}, std::nullopt}; }

// A preset file that can't be written or read is said in our words, naming the file (or its missing folder), never
// with the system's words or a temporary name.
TEST(AppearancePreset, FilesThatCannotBeWrittenOrReadAreSaidInOurWords) {
  QTemporaryDir dir;
  const fs::path folder = dir.path().toStdString();
  { std::ofstream(folder / "notes.txt") << "notes"; }
  const struct {
    fs::path file;
    const char* sentence;
  } writes[] = {
      {folder / "Gone Folder" / "Paper.pictavopreset", "“Gone Folder” is no longer there."},
      {folder / "notes.txt" / "Paper.pictavopreset", "Part of the path to “Paper.pictavopreset” is a file, not a folder."},
  };
  for (const auto& row : writes) {
    SCOPED_TRACE(row.file.string());
    const auto written = screenshotPreset(QStringLiteral("Paper")).write(row.file);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, Kind::fileSystem);
    EXPECT_EQ(written.error().message(), QString::fromUtf8(row.sentence));
  }
  const struct {
    fs::path file;
    const char* sentence;
  } reads[] = {
      {folder / "Missing Look.pictavopreset", "“Missing Look.pictavopreset” is no longer there."},
      {folder / "notes.txt" / "Paper.pictavopreset", "Part of the path to “Paper.pictavopreset” is a file, not a folder."},
  };
  for (const auto& row : reads) {
    SCOPED_TRACE(row.file.string());
    const auto loaded = AppearancePreset::load(row.file);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().message(), QString::fromUtf8(row.sentence));
  }
}

TEST(AppearancePreset, AFolderOnADiskThatCannotBeWrittenIsSaidInOurWords) {
  const auto readOnly = testing::readOnlyFolder();
  if (!readOnly) return;
  const auto written = screenshotPreset(QStringLiteral("Paper")).write(*readOnly / "Paper.pictavopreset");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message(),
            "“Paper.pictavopreset” is on a disk that can't be written to. Choose another place, then try again.");
}

TEST(AppearancePreset, Validation) {
  EXPECT_EQ(screenshotPreset(QStringLiteral(" \n ")).validated().error(), AppearancePresetError::invalid());
  EXPECT_FALSE((AppearancePreset{2, QStringLiteral("A"), BeautifyStyle{}, std::nullopt}.validated()));
  EXPECT_FALSE((AppearancePreset{1, QStringLiteral("A"), std::nullopt, std::nullopt}.validated()));
  EXPECT_FALSE((AppearancePreset{1, QStringLiteral("A"), BeautifyStyle{}, VideoLook{}}.validated()));

  const QString seventy(70, QLatin1Char('a'));
  EXPECT_EQ(screenshotPreset(QStringLiteral("  ") + seventy + QStringLiteral("\n")).validated()->name, seventy.left(60));
  EXPECT_EQ(screenshotPreset(seventy.left(60)).validated()->name, seventy.left(60));

  struct PictureCase {
    QSize size;
    bool ok;
  };
  for (const PictureCase& c : {PictureCase{{2400, 10}, true}, PictureCase{{2401, 10}, false}}) {
    auto preset = screenshotPreset(QStringLiteral("P"));
    preset.screenshot->image = jpegOf(c.size.width(), c.size.height());
    EXPECT_EQ(preset.validated().has_value(), c.ok) << c.size.width();
  }
  auto notAPicture = screenshotPreset(QStringLiteral("P"));
  notAPicture.screenshot->image = QByteArray("nope");
  EXPECT_FALSE(notAPicture.validated());
  auto padded = screenshotPreset(QStringLiteral("P"));
  padded.screenshot->padding = 401;
  EXPECT_FALSE(padded.validated());

  VideoLook wide;
  wide.padding = 0.5;
  EXPECT_EQ((AppearancePreset{1, QStringLiteral("V"), std::nullopt, wide}.validated()->video->padding), 0.2);
}

TEST(AppearancePreset, FileFormatRoundTrip) {
  auto preset = screenshotPreset(QStringLiteral("Paper"));
  preset.screenshot->ratio = BeautifyRatio::story;
  const auto bytes = preset.encoded();
  ASSERT_TRUE(bytes);
  const QString text = QString::fromUtf8(*bytes);
  EXPECT_LT(text.indexOf(QLatin1String("\"name\"")), text.indexOf(QLatin1String("\"screenshot\"")));
  EXPECT_LT(text.indexOf(QLatin1String("\"screenshot\"")), text.indexOf(QLatin1String("\"version\"")));
  EXPECT_FALSE(text.contains(QLatin1String("\"video\"")));
  EXPECT_EQ(AppearancePreset::decode(*bytes), preset);

  EXPECT_EQ(AppearancePreset::decode(R"({"version":"1","name":"x","screenshot":{}})").error().kind, Kind::decoding);
  auto extra = AppearancePreset::decode(R"({"version":1,"name":"x","screenshot":{},"colour":"red"})");
  ASSERT_TRUE(extra);
  EXPECT_EQ(extra->screenshot, BeautifyStyle{});
  EXPECT_TRUE(extra->validated());
}

TEST(AppearancePreset, LoadingLimitsAndLinks) {
  const fs::path home = AppPaths::home();
  const fs::path good = home / "good.pictavopreset";
  {
    std::ofstream out(good, std::ios::binary);
    out << screenshotPreset(QStringLiteral("Paper")).encoded()->toStdString();
  }
  EXPECT_EQ(AppearancePreset::load(good)->name, QStringLiteral("Paper"));
  fs::create_symlink(good, home / "link.pictavopreset");
  EXPECT_TRUE(AppearancePreset::load(home / "link.pictavopreset"));

  fs::create_directory(home / "folder.pictavopreset");
  EXPECT_EQ(AppearancePreset::load(home / "folder.pictavopreset").error().kind, Kind::invalid);
  fs::create_directory_symlink(home / "folder.pictavopreset", home / "folderlink.pictavopreset");
  EXPECT_EQ(AppearancePreset::load(home / "folderlink.pictavopreset").error().kind, Kind::invalid);
  EXPECT_EQ(AppearancePreset::load(home / "missing.pictavopreset").error().kind, Kind::fileSystem);

  // Exactly the limit is read (and then fails as JSON); one byte more is refused before reading.
  const fs::path big = home / "big.pictavopreset";
  { std::ofstream(big) << "{"; }
  fs::resize_file(big, 12'000'000);
  EXPECT_EQ(AppearancePreset::load(big).error().kind, Kind::decoding);
  fs::resize_file(big, 12'000'001);
  EXPECT_EQ(AppearancePreset::load(big).error().kind, Kind::invalid);
}

TEST(AppearancePreset, InstallNamesAndLimits) {
  testing::ScratchUserDefaults defaults("test-defaults.json");
  AppSettings settings(defaults);
  settings.setBeautifyPresets(std::span<const BeautifyPreset>(
      {BeautifyPreset{QStringLiteral("Paper"), BeautifyStyle{}}, BeautifyPreset{QStringLiteral("Paper (2)"), BeautifyStyle{}}}));
  auto installed = screenshotPreset(QStringLiteral("Paper")).install(settings);
  ASSERT_TRUE(installed);
  EXPECT_EQ(installed->name, QStringLiteral("Paper (3)"));
  EXPECT_EQ(settings.beautifyPresets<BeautifyPreset>().back().name, QStringLiteral("Paper (3)"));

  const QString sixty(60, QLatin1Char('n'));
  ASSERT_TRUE(screenshotPreset(sixty).install(settings));
  EXPECT_EQ(screenshotPreset(sixty).install(settings)->name, sixty.left(52) + QStringLiteral(" (2)"));

  std::vector<BeautifyPreset> full;
  for (int i = 0; i < 12; ++i) full.push_back({QStringLiteral("P%1").arg(i), BeautifyStyle{}});
  settings.setBeautifyPresets(std::span<const BeautifyPreset>(full));
  EXPECT_EQ(screenshotPreset(QStringLiteral("New")).install(settings).error().kind, Kind::full);
  EXPECT_EQ(AppearancePresetError::full().message(), QStringLiteral("Delete a preset to save another"));

  // A video preset asked for by the image editor is refused; opened without a kind it joins the video looks.
  AppearancePreset video{1, QStringLiteral("Studio"), std::nullopt, VideoLook{}};
  EXPECT_EQ(AppearancePreset::importLoaded(video, AppearancePreset::Kind::screenshot, settings).error(),
            AppearancePresetError::invalid());
  EXPECT_TRUE(VideoLookPreset::saved(settings).empty());
  ASSERT_TRUE(AppearancePreset::importLoaded(video, std::nullopt, settings));
  EXPECT_EQ(VideoLookPreset::saved(settings).size(), 1u);
  EXPECT_EQ(screenshotPreset(QStringLiteral("Paper")).suggestedFileName(), QStringLiteral("Paper.pictavopreset"));
  EXPECT_EQ(screenshotPreset(QStringLiteral("a/b")).suggestedFileName(), QStringLiteral("a-b.pictavopreset"));
}

TEST(VideoLookPreset, SavedListRules) {
  testing::ScratchUserDefaults defaults("test-defaults.json");
  AppSettings settings(defaults);
  EXPECT_TRUE(VideoLookPreset::saved(settings).empty());
  defaults.set(UserDefaults::Value(QByteArray("[{\"name\":1}]")), QString::fromLatin1(VideoLookPreset::settingsKey));
  EXPECT_TRUE(VideoLookPreset::saved(settings).empty());

  std::vector<VideoLookPreset> list;
  list.push_back({QStringLiteral("   "), VideoLook{}});
  list.push_back({QString(70, QLatin1Char('x')), VideoLook{}});
  for (int i = 0; i < 12; ++i) list.push_back({QStringLiteral("L%1").arg(i), VideoLook{}});
  VideoLookPreset::store(settings, list);  // writes the first twelve
  const auto saved = VideoLookPreset::saved(settings);
  ASSERT_EQ(saved.size(), 11u);
  EXPECT_EQ(saved[0].name, QString(60, QLatin1Char('x')));

  VideoLookPreset::store(settings, {{QStringLiteral("Studio"), VideoLook{}}, {QStringLiteral("Other"), VideoLook{}}});
  VideoLook padded;
  padded.padding = 0.9;
  ASSERT_TRUE(VideoLookPreset::save(settings, padded, QStringLiteral(" Studio")));
  const auto after = VideoLookPreset::saved(settings);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after.back().name, QStringLiteral("Studio"));
  EXPECT_EQ(after.back().look.padding, 0.2);
  EXPECT_EQ(VideoLookPreset::save(settings, padded, QStringLiteral("  ")).error().kind, Kind::invalid);

  std::vector<VideoLookPreset> twelve;
  for (int i = 0; i < 12; ++i) twelve.push_back({QStringLiteral("L%1").arg(i), VideoLook{}});
  VideoLookPreset::store(settings, twelve);
  EXPECT_TRUE(VideoLookPreset::save(settings, VideoLook{}, QStringLiteral("L3")));
  const auto before = defaults.value(QString::fromLatin1(VideoLookPreset::settingsKey));
  EXPECT_EQ(VideoLookPreset::save(settings, VideoLook{}, QStringLiteral("New")).error().kind, Kind::full);
  EXPECT_EQ(defaults.value(QString::fromLatin1(VideoLookPreset::settingsKey)), before);
}

// Observers listen to their own settings store: the change is posted with it.
TEST(VideoLookPreset, StoringPostsWithTheSettingsStore) {
  testing::ScratchUserDefaults defaults("test-defaults.json");
  AppSettings settings(defaults);
  std::vector<QVariant> objects;
  const auto observation = NotificationCenter::defaultCenter().addObserver(
      AppSettings::didChangeNotification(), [&](const Notification& n) { objects.push_back(n.object); });
  VideoLookPreset::store(settings, {{QStringLiteral("Studio"), VideoLook{}}});
  ASSERT_TRUE(VideoLookPreset::save(settings, VideoLook{}, QStringLiteral("Other")));
  ASSERT_EQ(objects.size(), 2u);
  for (const QVariant& object : objects) EXPECT_EQ(object.value<AppSettings*>(), &settings);
}

TEST(VideoLook, Normalisation) {
  VideoLook look;
  look.padding = std::nan("");
  look.roundness = 3;
  look.shadow = -1;
  look.background = QStringLiteral("nowhere");
  look.framing = VideoFraming::fill;
  look.device = VideoDevice{QStringLiteral("iPhone"), QStringLiteral("silver")};
  const VideoLook n = look.normalized();
  EXPECT_EQ(n.padding, 0);
  EXPECT_EQ(n.roundness, 1);
  EXPECT_EQ(n.shadow, 0);
  EXPECT_FALSE(n.background);
  EXPECT_EQ(n.framing, VideoFraming::fit);
  look.background = QStringLiteral("#A0B0C0");
  EXPECT_EQ(look.normalized().background, QStringLiteral("#A0B0C0"));
  EXPECT_EQ(VideoLook::fromJson(n.toJson()), n);
}

TEST(AppearancePreset, PresetsPastTheirLimitsReadAsMalformed) {
  using namespace testsupport;
  const std::string good = screenshotPreset(QStringLiteral("Good")).encoded()->toStdString();
  const struct {
    const char* name;
    std::string bytes;
    bool accepted;
  } rows[] = {
      {"good", good, true},
      {"nested 100,000 deep", withMember(good, "extra", nestedJson(100'000)), false},
      {"huge array", withMember(good, "extra", arrayJson(5'000'000)), false},
      {"values past the count", withMember(good, "extra", arrayJson(150'000)), false},
  };
  for (const auto& row : rows) {
    const auto decoded = AppearancePreset::decode(QByteArray::fromStdString(row.bytes));
    EXPECT_EQ(decoded.has_value(), row.accepted) << row.name;
    if (!row.accepted && !decoded) { EXPECT_EQ(decoded.error().kind, Kind::decoding) << row.name; }
  }
}

}  // namespace
}  // namespace pictavo
