#include "annotate/beautify_image_files.h"

#include "annotate/beautify_style.h"
#include "foundation/settings/app_settings.h"
#include "platform/defaults/user_defaults.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/scratch_user_defaults.h"

#include <QFile>
#include <QImageReader>
#include <QScopeGuard>
#include <QBuffer>

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

int fileCount(const fs::path& folder) {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++n;
  return n;
}

// The application's own pictures folder: a test that fills it empties it at its end.
struct BackgroundsFolder {
  const fs::path path = AppPaths::applicationSupport() / "Backgrounds";
  ~BackgroundsFolder() { fs::remove_all(path); }
};

TEST(BeautifyImageFiles, StoresOncePerContentAndLoadsBack) {
  const BackgroundsFolder backgrounds;
  const fs::path& folder = backgrounds.path;
  BeautifyImageFiles files(folder);
  const QByteArray bytes("jpeg bytes");
  const auto name = files.storeImageData(bytes);
  ASSERT_TRUE(name);
  EXPECT_TRUE(BeautifyImageFiles::isFileName(*name));
  const auto modified = fs::last_write_time(folder / name->toStdString());
  EXPECT_EQ(files.storeImageData(bytes), name);
  EXPECT_EQ(fs::last_write_time(folder / name->toStdString()), modified);
  EXPECT_EQ(fileCount(folder), 1);
  EXPECT_EQ(BeautifyImageFiles(folder).loadImageData(*name), bytes);
}

TEST(BeautifyImageFiles, RefusesNamesThatAreNotDigests) {
  const BackgroundsFolder backgrounds;
  const fs::path& folder = backgrounds.path;
  fs::create_directories(folder);
  const std::string upper(64, 'A');
  std::ofstream(folder / (upper + ".jpg")) << "x";
  const fs::path secret = AppPaths::applicationSupport() / "secret.jpg";
  const auto removeSecret = qScopeGuard([&] { fs::remove(secret); });
  std::ofstream(secret) << "x";
  BeautifyImageFiles files(folder);
  for (const QString& name : {QStringLiteral("abc.jpg"), QString::fromStdString(upper + ".jpg"),
                              QStringLiteral("../secret.jpg"), QString(64, QLatin1Char('a')) + QStringLiteral("/.jpg")})
    EXPECT_FALSE(files.loadImageData(name)) << name.toStdString();
}

TEST(BeautifyImageFiles, RemovesOnlyUnreferencedDigestFiles) {
  const BackgroundsFolder backgrounds;
  const fs::path& folder = backgrounds.path;
  BeautifyImageFiles files(folder);
  const auto keep = files.storeImageData("keep");
  const auto drop = files.storeImageData("drop");
  std::ofstream(folder / "notes.txt") << "x";
  std::ofstream(folder / (std::string(64, 'b') + ".jpeg")) << "x";
  files.removeFiles({*keep});
  EXPECT_TRUE(fs::exists(folder / keep->toStdString()));
  EXPECT_FALSE(fs::exists(folder / drop->toStdString()));
  EXPECT_TRUE(fs::exists(folder / "notes.txt"));
  EXPECT_TRUE(fs::exists(folder / (std::string(64, 'b') + ".jpeg")));
  EXPECT_FALSE(files.loadImageData(*drop));  // the cache forgot it too
}

TEST(BeautifyImageFiles, OversizedFileIsNotLoaded) {
  const BackgroundsFolder backgrounds;
  const fs::path& folder = backgrounds.path;
  fs::create_directories(folder);
  const std::string name = std::string(64, 'c') + ".jpg";
  fs::resize_file((std::ofstream(folder / name), folder / name), 8'000'001);
  EXPECT_FALSE(BeautifyImageFiles(folder).loadImageData(QString::fromStdString(name)));
}

TEST(BeautifySettings, OversizedPictureFileLeavesTheStyleWithoutImage) {
  testing::ScratchUserDefaults defaults("test-defaults.json");
  AppSettings settings(defaults);
  const fs::path folder = BeautifyImageFiles::defaultDirectory(defaults).directory();
  const std::string name = std::string(64, 'c') + ".jpg";
  fs::resize_file((std::ofstream(folder / name), folder / name), 8'000'001);
  BeautifyStyle style;
  style.padding = 20;
  settings.setBeautify(style);
  defaults.set(UserDefaults::Value(QString::fromStdString(name)), QStringLiteral("Orbeni.BeautifyImageFile"));
  const BeautifyStyle read = settings.beautify<BeautifyPreset>();
  EXPECT_EQ(read.padding, 20);
  EXPECT_FALSE(read.image);
}

TEST(BeautifySettings, UndecodablePresetsNeverCostThePictures) {
  testing::ScratchUserDefaults defaults("test-defaults.json");
  AppSettings settings(defaults);
  const auto files = BeautifyImageFiles::defaultDirectory(defaults);
  // A private folder of its own, not a guessable name in a shared place.
  struct stat info {};
  ASSERT_EQ(::stat(files.directory().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  BeautifyStyle pictured;
  pictured.image = QByteArray("picture of a preset");
  settings.setBeautifyPresets(std::span<const BeautifyPreset>({BeautifyPreset{QStringLiteral("One"), pictured}}));
  ASSERT_EQ(fileCount(files.directory()), 1);
  for (const QByteArray& damaged : {QByteArray("this is not JSON"), QByteArray(R"([{"name":"a","style":{}},3])"),
                                    QByteArray(R"({"name":"a"})")}) {
    defaults.set(UserDefaults::Value(damaged), QStringLiteral("Orbeni.BeautifyPresets"));
    settings.setBeautify(BeautifyStyle{});  // runs the clean-up
    EXPECT_EQ(fileCount(files.directory()), 1) << damaged.toStdString();
    EXPECT_TRUE(settings.beautifyPresets<BeautifyPreset>().empty());
  }
}

TEST(BeautifySettings, PresetsKeepPicturesInFilesAndDropInvalidOnes) {
  testing::ScratchUserDefaults defaults("test-defaults.json");
  AppSettings settings(defaults);
  BeautifyStyle pictured;
  pictured.image = QByteArray("backdrop");
  BeautifyStyle bad;
  bad.padding = 500;
  std::vector<BeautifyPreset> list{{QStringLiteral("A"), pictured}, {QStringLiteral("B"), bad},
                                   {QStringLiteral("C"), BeautifyStyle{}}};
  for (int i = 0; i < 12; ++i) list.push_back({QStringLiteral("extra %1").arg(i), BeautifyStyle{}});
  settings.setBeautifyPresets(std::span<const BeautifyPreset>(list));
  const auto stored = std::get<QByteArray>(*defaults.value(QStringLiteral("Orbeni.BeautifyPresets")));
  EXPECT_FALSE(stored.contains(QByteArray("backdrop").toBase64()));
  const auto read = settings.beautifyPresets<BeautifyPreset>();
  ASSERT_EQ(read.size(), 11u);  // twelve kept, the invalid one left out
  EXPECT_EQ(read[0].style.image, QByteArray("backdrop"));
  EXPECT_EQ(read[1].name, QStringLiteral("C"));

  settings.setBeautify(pictured);
  EXPECT_EQ(settings.beautify<BeautifyPreset>(), pictured);
  settings.setBeautifyPresets(std::span<const BeautifyPreset>());
  EXPECT_EQ(settings.beautify<BeautifyPreset>().image, QByteArray("backdrop"));
}

class BeautifySettingsTest : public ::testing::Test {
 protected:
  BeautifySettingsTest() {
    observation_ = center_.addObserver(AppSettings::didChangeNotification(), [this](const Notification&) { ++notices_; });
  }
  void storeBytes(const QString& name, const QByteArray& bytes) {
    defaults_.set(UserDefaults::Value{bytes}, AppSettings::fullKey(name));
  }
  int imageFileCount() const { return fileCount(BeautifyImageFiles::defaultDirectory(defaults_).directory()); }
  static BeautifyStyle padded(double padding, std::optional<QByteArray> image = std::nullopt) {
    BeautifyStyle style;
    style.padding = padding;
    style.image = std::move(image);
    return style;
  }

  testing::ScratchUserDefaults defaults_{"beautify-settings.json"};
  NotificationCenter center_;
  AppSettings settings_{defaults_, center_};
  NotificationCenter::Observation observation_;
  int notices_ = 0;
};

TEST_F(BeautifySettingsTest, BeautifyFallsBackToTheFirstBuiltInStyle) {
  const BeautifyStyle builtIn = BeautifyPreset::builtIn()[0].style;
  EXPECT_EQ(settings_.beautify<BeautifyPreset>(), builtIn);
  storeBytes(QStringLiteral("Beautify"), QByteArray("{\"padding\": 500}"));
  EXPECT_EQ(settings_.beautify<BeautifyPreset>(), builtIn);
  storeBytes(QStringLiteral("Beautify"), QByteArray("not json"));
  EXPECT_EQ(settings_.beautify<BeautifyPreset>(), builtIn);
  settings_.setBeautify(padded(20));
  EXPECT_EQ(notices_, 1);
  EXPECT_EQ(settings_.beautify<BeautifyPreset>().padding, 20);
}

TEST_F(BeautifySettingsTest, BackgroundImagesLiveInFilesAndUnreferencedOnesAreDeleted) {
  const QByteArray picture("\xFF\xD8 picture bytes", 16);
  settings_.setBeautify(padded(20, picture));
  const auto storedStyle = settings_.storedJson(QStringLiteral("Beautify"));
  ASSERT_TRUE(storedStyle);
  EXPECT_FALSE(storedStyle->contains("image"));
  const auto name = settings_.value(Setting::text("BeautifyImageFile"));
  ASSERT_TRUE(name);
  EXPECT_TRUE(BeautifyImageFiles::isFileName(*name));
  EXPECT_EQ(settings_.beautify<BeautifyPreset>().image, picture);
  EXPECT_EQ(imageFileCount(), 1);

  // A preset keeps the same image alive when the default style drops it.
  settings_.setBeautifyPresets(std::span<const BeautifyPreset>({BeautifyPreset{QStringLiteral("Mine"), padded(30, picture)}}));
  settings_.setBeautify(padded(20));
  EXPECT_FALSE(settings_.value(Setting::text("BeautifyImageFile")));
  EXPECT_EQ(imageFileCount(), 1);
  EXPECT_EQ(settings_.beautifyPresets<BeautifyPreset>().at(0).style.image, picture);
  settings_.setBeautifyPresets(std::span<const BeautifyPreset>());
  EXPECT_EQ(imageFileCount(), 0);
}

TEST_F(BeautifySettingsTest, ImageFileNamesFromTheSettingsAreNeverPaths) {
  storeBytes(QStringLiteral("Beautify"), QByteArray("{\"padding\": 5}"));
  defaults_.set(UserDefaults::Value{QStringLiteral("../../beautify-settings.json")}, "Orbeni.BeautifyImageFile");
  EXPECT_EQ(settings_.beautify<BeautifyPreset>().image, std::nullopt);
}

TEST_F(BeautifySettingsTest, PresetsAreCutOnWritingAndInvalidOnesSkippedOnReading) {
  std::vector<BeautifyPreset> many;
  for (int i = 0; i < 13; ++i) many.push_back({QString::number(i), padded(i)});
  settings_.setBeautifyPresets(std::span<const BeautifyPreset>(many));
  EXPECT_EQ(notices_, 1);
  EXPECT_EQ(settings_.beautifyPresets<BeautifyPreset>().size(), 12u);

  storeBytes(QStringLiteral("BeautifyPresets"),
             QByteArray(R"([{"name":"a","style":{"padding":1}},{"name":"b","style":{"padding":999}},)"
                        R"({"name":"c","style":{"padding":3}}])"));
  const auto presets = settings_.beautifyPresets<BeautifyPreset>();
  ASSERT_EQ(presets.size(), 2u);
  EXPECT_EQ(presets[0].name, QStringLiteral("a"));
  EXPECT_EQ(presets[1].name, QStringLiteral("c"));
  storeBytes(QStringLiteral("BeautifyPresets"), QByteArray(R"([{"name":"a","style":{"padding":1}},{"name":2}])"));
  EXPECT_TRUE(settings_.beautifyPresets<BeautifyPreset>().empty());
}

TEST(BeautifyImageFiles, EncodeScalesFlattensAndAverages) {
  struct Case {
    QSize in, out;
  };
  for (const Case& c : {Case{{4800, 1200}, {2400, 600}}, Case{{1, 3000}, {1, 2400}}}) {
    QImage image(c.in, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    auto encoded = BeautifyImageFiles::encodeImage(image);
    ASSERT_TRUE(encoded);
    QImage back;
    ASSERT_TRUE(back.loadFromData(encoded->first, "jpeg"));
    EXPECT_EQ(back.size(), c.out);
  }
  QImage clear(30, 20, QImage::Format_ARGB32_Premultiplied);
  clear.fill(Qt::transparent);
  auto white = BeautifyImageFiles::encodeImage(clear);
  ASSERT_TRUE(white);
  EXPECT_EQ(white->second, QStringLiteral("#FFFFFF"));
}

TEST(DesktopPicture, ReadsTheDesktopsOwnSettings) {
  const fs::path picture = AppPaths::home() / "wall.png";
  std::ofstream(picture) << "png";
  const fs::path kde = AppPaths::home() / "appletsrc";
  std::ofstream(kde) << "[Containments][1][Wallpaper][org.kde.image][General]\nImage=file://" << picture.string() << "\n";
  EXPECT_EQ(DesktopPicture::fromKdeConfig(kde), picture);
  const fs::path xfce = AppPaths::home() / "xfce4-desktop.xml";
  std::ofstream(xfce) << R"(<?xml version="1.0"?><channel name="xfce4-desktop"><property name="backdrop" type="empty">
    <property name="screen0" type="empty"><property name="monitorHDMI-1" type="empty"><property name="workspace0" type="empty">
    <property name="last-image" type="string" value=")" << picture.string() << R"("/></property></property></property></property></channel>)";
  EXPECT_EQ(DesktopPicture::fromXfceConfig(xfce, QStringLiteral("HDMI-1")), picture);
  EXPECT_EQ(DesktopPicture::fromGnomeUri(QStringLiteral("file://") + QString::fromStdString(picture.string())), picture);
  EXPECT_FALSE(DesktopPicture::fromGnomeUri(QStringLiteral("file:///no/such/file.png")));

  DesktopPicture::setUrlForScreen([&](const QString&) { return std::optional<fs::path>(picture); });
  EXPECT_EQ(DesktopPicture::urlForScreen(QString()), picture);
  DesktopPicture::setUrlForScreen({});
}

}  // namespace
}  // namespace pictavo
