#include "foundation/settings/app_settings.h"

#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings_keys.h"
#include "foundation/settings/settings_test_support.h"
#include "platform/paths/app_paths.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>

namespace pictavo {
namespace {

using Value = UserDefaults::Value;

// Every change notice names the settings that changed.
class AppSettingsTest : public testsupport::SettingsFileTest {
 protected:
  AppSettingsTest() {
    senderCheck_ = center_.addObserver(AppSettings::didChangeNotification(), [this](const Notification& n) {
      EXPECT_EQ(n.object.value<AppSettings*>(), &settings_);
    });
  }

  NotificationCenter::Observation senderCheck_;
};

TEST_F(AppSettingsTest, BooleansReadOnlyZeroAndOneAndFallBackToTheirDefault) {
  struct Row {
    std::optional<Value> stored;
    bool copyAfterCapture;  // default true
    bool showCursor;        // default false
  };
  const Row rows[] = {
      {std::nullopt, true, false},
      {Value{false}, false, false},
      {Value{true}, true, true},
      {Value{std::int64_t{0}}, false, false},
      {Value{std::int64_t{1}}, true, true},
      {Value{1.0}, true, true},
      {Value{std::int64_t{2}}, true, false},
      {Value{0.5}, true, false},
      {Value{QStringLiteral("YES")}, true, false},
      {Value{QStringList{}}, true, false},
  };
  for (const Row& row : rows) {
    store(QStringLiteral("CopyAfterCapture"), row.stored);
    store(QStringLiteral("ShowCursor"), row.stored);
    EXPECT_EQ(settings_.copyAfterCapture(), row.copyAfterCapture);
    EXPECT_EQ(settings_.showCursor(), row.showCursor);
  }
}

TEST_F(AppSettingsTest, BoundedIntegersReadZeroWhenOutOfRangeOrFractional) {
  struct Row {
    Value stored;
    int retentionDays;
  };
  const Row rows[] = {
      {Value{std::int64_t{30}}, 30},     {Value{std::int64_t{36500}}, 36500}, {Value{std::int64_t{36501}}, 0},
      {Value{std::int64_t{-1}}, 0},      {Value{7.0}, 7},                     {Value{7.5}, 0},
      {Value{QStringLiteral("30")}, 0},  {Value{std::numeric_limits<double>::infinity()}, 0},
  };
  for (const Row& row : rows) {
    store(QStringLiteral("RetentionDays"), row.stored);
    EXPECT_EQ(settings_.retentionDays(), row.retentionDays);
  }
  EXPECT_EQ(settings_.index(QStringLiteral("Missing"), 5), 0);
}

TEST_F(AppSettingsTest, WriteRulesOfNumbers) {
  settings_.setRetentionDays(-5);
  EXPECT_EQ(defaults_.value("Orbeni.RetentionDays"), Value{std::int64_t{0}});
  settings_.setColorFormat(4);
  EXPECT_EQ(defaults_.value("Orbeni.ColorFormat"), Value{std::int64_t{1}});
  settings_.setColorFormat(-1);
  EXPECT_EQ(settings_.colorFormat(), 2);
  store(QStringLiteral("ColorFormat"), Value{std::int64_t{3}});
  EXPECT_EQ(settings_.colorFormat(), 0);
}

TEST_F(AppSettingsTest, OverlayAutoHideAcceptsOnlyFiniteSecondsUpToAnHour) {
  struct Row {
    std::optional<Value> stored;
    double expected;
  };
  const Row rows[] = {
      {std::nullopt, 6},
      {Value{3600.0}, 3600},
      {Value{std::int64_t{0}}, 0},
      {Value{3600.5}, 6},
      {Value{-1.0}, 6},
      {Value{std::nan("")}, 6},
      {Value{QStringLiteral("10")}, 6},
      {Value{2.5}, 2.5},
  };
  for (const Row& row : rows) {
    store(QStringLiteral("OverlayAutoHide"), row.stored);
    EXPECT_EQ(settings_.overlayAutoHide(), row.expected);
  }
}

TEST_F(AppSettingsTest, EnumerationsMatchTheirRawValuesExactly) {
  EXPECT_EQ(settings_.overlayCorner(), OverlayCorner::bottomRight);
  store(QStringLiteral("OverlayCorner"), Value{QStringLiteral("topLeft")});
  EXPECT_EQ(settings_.overlayCorner(), OverlayCorner::topLeft);
  store(QStringLiteral("OverlayCorner"), Value{QStringLiteral("topleft")});
  EXPECT_EQ(settings_.overlayCorner(), OverlayCorner::bottomRight);
  store(QStringLiteral("OverlaySize"), Value{QStringLiteral("Compact")});
  EXPECT_EQ(settings_.overlaySize(), QuickOverlaySize::standard);
  store(QStringLiteral("OverlaySize"), Value{QStringLiteral("compact")});
  EXPECT_EQ(settings_.overlaySize(), QuickOverlaySize::compact);
  store(QStringLiteral("ImageFormat"), Value{std::int64_t{1}});
  EXPECT_EQ(settings_.imageFormat(), ImageFormat::png);

  settings_.setImageFormat(ImageFormat::webp);
  EXPECT_EQ(defaults_.value("Orbeni.ImageFormat"), Value{QStringLiteral("webp")});
  EXPECT_EQ(settings_.imageFormat(), ImageFormat::webp);
}

TEST_F(AppSettingsTest, FilenameTemplatesAreCutOnReadingAndRemovedWhenEmpty) {
  EXPECT_EQ(settings_.filenameTemplate(), QStringLiteral("Pictavo {date} {time} {app}"));
  EXPECT_EQ(settings_.recordingFilenameTemplate(), QStringLiteral("Pictavo Recording {date} {time} {app}"));
  const QString longTemplate(1500, u'a');
  settings_.setFilenameTemplate(longTemplate);
  EXPECT_EQ(settings_.filenameTemplate(), QString(1000, u'a'));
  EXPECT_EQ(defaults_.value("Orbeni.FilenameTemplate"), Value{longTemplate});
  // Characters, not UTF-16 units: a flag is one character of four units.
  QString flags;
  for (int i = 0; i < 1001; ++i) flags += QStringLiteral("\U0001F1EB\U0001F1F7");
  settings_.setFilenameTemplate(flags);
  EXPECT_EQ(settings_.filenameTemplate().size(), 4000);
  settings_.setFilenameTemplate(QString());
  EXPECT_FALSE(defaults_.value("Orbeni.FilenameTemplate").has_value());
  EXPECT_EQ(settings_.filenameTemplate(), AppSettings::defaultFilenameTemplate());
  store(QStringLiteral("FilenameTemplate"), Value{std::int64_t{5}});
  EXPECT_EQ(settings_.filenameTemplate(), AppSettings::defaultFilenameTemplate());
}

TEST_F(AppSettingsTest, SaveFolderExpandsTildeAndRefusesRelativePaths) {
  const std::filesystem::path pictures = AppPaths::pictures();
  EXPECT_EQ(settings_.saveFolder(), pictures / "Pictavo");
  std::filesystem::create_directories(pictures / "Orbeni");
  EXPECT_EQ(settings_.saveFolder(), pictures / "Orbeni");
  store(QStringLiteral("SaveFolder"), Value{QStringLiteral("~/Shots")});
  EXPECT_EQ(settings_.saveFolder(), AppPaths::home() / "Shots");
  store(QStringLiteral("SaveFolder"), Value{QStringLiteral("Shots")});
  EXPECT_EQ(settings_.saveFolder(), pictures / "Orbeni");
  settings_.setSaveFolder("/srv/shots");
  EXPECT_EQ(settings_.saveFolder(), std::filesystem::path("/srv/shots"));
}

TEST_F(AppSettingsTest, RecordingFolderExpandsTildeAndFallsBackToTheVideosFolder) {
  const auto home = AppPaths::home();
  const auto movies = AppPaths::movies();
  EXPECT_EQ(settings_.recordingFolder(), movies / "Pictavo");
  std::filesystem::create_directories(movies / "Orbeni");
  EXPECT_EQ(settings_.recordingFolder(), movies / "Orbeni");

  struct Row {
    std::optional<Value> stored;
    std::filesystem::path expected;
  };
  const Row rows[] = {
      {Value{QStringLiteral("~/Videos")}, home / "Videos"},
      {Value{QStringLiteral("/srv/clips")}, "/srv/clips"},
      {Value{QStringLiteral("clips/mine")}, movies / "Orbeni"},
      {Value{QStringLiteral("/srv/a") + QChar(0) + QStringLiteral("b")}, movies / "Orbeni"},
      {Value{std::int64_t(3)}, movies / "Orbeni"},
  };
  for (const Row& row : rows) {
    store(QStringLiteral("RecordingFolder"), row.stored);
    EXPECT_EQ(settings_.recordingFolder(), row.expected);
  }
  EXPECT_FALSE(std::filesystem::exists(movies / "Pictavo"));

  settings_.setRecordingFolder("~/Clips");
  EXPECT_EQ(settings_.stored(QStringLiteral("RecordingFolder")),
            std::optional<Value>(Value{QStringLiteral("~/Clips")}));
  EXPECT_EQ(notices_, 1);
}

TEST_F(AppSettingsTest, ColourListsDropInvalidEntriesThenCut) {
  QStringList stored{QStringLiteral("nope")};
  for (int i = 0; i < 20; ++i) stored << QStringLiteral("#%1").arg(i, 6, 10, QLatin1Char('0'));
  store(QStringLiteral("RecentColors"), Value{stored});
  const QStringList recent = settings_.recentColors();
  ASSERT_EQ(recent.size(), 16);
  EXPECT_EQ(recent.front(), QStringLiteral("#000000"));
  EXPECT_EQ(recent.back(), QStringLiteral("#000015"));
  store(QStringLiteral("FavoriteColors"), Value{stored});
  EXPECT_EQ(settings_.favoriteColors().size(), 8);

  settings_.setRecentColors({QStringLiteral("#FF0000")});
  settings_.addRecentColor(QStringLiteral("#ff0000"));
  EXPECT_EQ(settings_.recentColors(), (QStringList{QStringLiteral("#ff0000"), QStringLiteral("#FF0000")}));
  settings_.addRecentColor(QStringLiteral("#FF0000"));
  EXPECT_EQ(settings_.recentColors(), (QStringList{QStringLiteral("#FF0000"), QStringLiteral("#ff0000")}));
}

TEST_F(AppSettingsTest, KnownClientsAreCutAndWrittenWithoutNotice) {
  QStringList clients;
  for (int i = 0; i < 120; ++i) clients << QString::number(i);
  settings_.setMcpKnownClients(clients);
  EXPECT_EQ(notices_, 0);
  EXPECT_EQ(settings_.mcpKnownClients().size(), 100);
}

TEST_F(AppSettingsTest, EverySetterPostsExactlyOneNotice) {
  settings_.setCopyAfterCapture(false);
  EXPECT_EQ(notices_, 1);
  settings_.setOverlayCorner(OverlayCorner::topRight);
  settings_.setFilenameTemplate(QString());
  settings_.setAnnotationColorIndex(3);
  settings_.setAnnotationSizeRawValue(2);
  EXPECT_EQ(notices_, 5);
  settings_.set(Value{true}, QStringLiteral("Quiet"), false);
  EXPECT_EQ(notices_, 5);
}

TEST_F(AppSettingsTest, AWriteThatFailsSaysSoAndTheControlsReturnToTheStoredValue) {
  settings_.setCopyAfterCapture(false);
  std::vector<CaptureNotice> shown;
  CaptureUI::setPresenter({.showNotice = [&](const CaptureNotice& notice) { shown.push_back(notice); }});
  // The settings folder is no longer the user's own: nothing can be written into it.
  const QByteArray folder = QFile::encodeName(folder_.path());
  ASSERT_EQ(::getuid() == 0 ? ::chown(folder.constData(), 4242, 4242) : ::chmod(folder.constData(), 0500), 0);
  notices_ = 0;
  settings_.setCopyAfterCapture(true);
  EXPECT_FALSE(settings_.copyAfterCapture());
  EXPECT_EQ(settings_.stored(QStringLiteral("CopyAfterCapture")), std::optional<Value>(Value{false}));
  EXPECT_EQ(notices_, 1) << "the controls hear the change and show the stored value again";
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, QStringLiteral("Something went wrong"));
  // A quiet write that fails is announced too.
  settings_.set(Value{true}, QStringLiteral("Quiet"), false);
  EXPECT_EQ(notices_, 2);
  CaptureUI::setPresenter({});
  ASSERT_EQ(::getuid() == 0 ? ::chown(folder.constData(), 0, 0) : ::chmod(folder.constData(), 0700), 0);
}

TEST_F(AppSettingsTest, AnnotationColourIndexFollowsThePalette) {
  EXPECT_EQ(settings_.annotationColorIndex(), 0);
  store(QStringLiteral("AnnotationColor"), Value{std::int64_t{6}});
  EXPECT_EQ(settings_.annotationColorIndex(), 6);
  EXPECT_EQ(settings_.annotationColor(), QColor(27, 29, 33));
  store(QStringLiteral("AnnotationColor"), Value{std::int64_t{7}});
  EXPECT_EQ(settings_.annotationColorIndex(), 0);
  store(QStringLiteral("AnnotationSize"), Value{std::int64_t{7}});
  EXPECT_EQ(settings_.annotationSizeRawValue(), 1);
}

TEST_F(AppSettingsTest, ToolStylesAreCleanedAndResetByTheColourAndSizeSetters) {
  const std::string document =
      R"({"3":{"color":"#FF0000","size":2,"fontSize":20,"fill":1},"5":{"color":"blue","fontSize":200},)"
      R"("8":{"fontSize":8},"12":{"color":"#00FF00"}})";
  store(QStringLiteral("AnnotationToolStyles"), Value{QByteArray::fromStdString(document)});
  const nlohmann::json styles = settings_.annotationToolStylesJson();
  EXPECT_EQ(styles, nlohmann::json::parse(R"({"3":{"color":"#FF0000","size":2,"fontSize":20,"fill":1},"5":{},)"
                                          R"("8":{"fontSize":8}})"));

  settings_.setAnnotationColorIndex(2);
  EXPECT_EQ(notices_, 1);
  EXPECT_EQ(settings_.annotationToolStylesJson(),
            nlohmann::json::parse(R"({"3":{"size":2,"fontSize":20,"fill":1},"5":{},"8":{"fontSize":8}})"));
  settings_.setAnnotationSizeRawValue(0);
  EXPECT_EQ(notices_, 2);
  EXPECT_EQ(settings_.annotationToolStylesJson(), nlohmann::json::parse(R"({"3":{"fill":1},"5":{},"8":{}})"));
  EXPECT_EQ(settings_.annotationSizeRawValue(), 0);

  settings_.setAnnotationToolStylesJson(nlohmann::json::object());
  EXPECT_FALSE(defaults_.value("Orbeni.AnnotationToolStyles").has_value());
  store(QStringLiteral("AnnotationToolStyles"), Value{QByteArray("{\"x\":{}}")});
  EXPECT_TRUE(settings_.annotationToolStylesJson().empty());
  store(QStringLiteral("AnnotationToolStyles"), Value{QByteArray("not json")});
  EXPECT_TRUE(settings_.annotationToolStylesJson().empty());
}

TEST_F(AppSettingsTest, OtherSubsystemsDeclareKeysOverTheSameMechanism) {
  const auto delay = Setting::integer("SelfTimerDelay", 5, 0, 60, Setting::Bounds::clamp);
  EXPECT_EQ(settings_.value(delay), 5);
  store(QStringLiteral("SelfTimerDelay"), Value{std::int64_t{90}});
  EXPECT_EQ(settings_.value(delay), 60);
  settings_.setValue(delay, std::int64_t{10});
  EXPECT_EQ(settings_.value(delay), 10);
  EXPECT_EQ(notices_, 1);

  struct Options {
    int quality = 1;
  };
  const auto quality = Setting::number("CompressionQuality", 0.8, 0, 1);
  store(QStringLiteral("CompressionQuality"), Value{1.5});
  EXPECT_EQ(settings_.value(quality), 0.8);

  const auto document = Setting::json<std::map<std::string, int>>("RecordingOptions", {{"fps", 30}});
  EXPECT_EQ(settings_.value(document).at("fps"), 30);
  settings_.setValue(document, {{"fps", 60}});
  EXPECT_EQ(settings_.value(document).at("fps"), 60);
  store(QStringLiteral("RecordingOptions"), Value{QByteArray("[1,2")});
  EXPECT_EQ(settings_.value(document).at("fps"), 30);
}

TEST_F(AppSettingsTest, ASecondStoreOverTheSameFileSeesWritesAtOnce) {
  UserDefaults other(defaults_.file());
  AppSettings second(other, center_);
  settings_.setShowCursor(true);
  EXPECT_TRUE(second.showCursor());
}

}  // namespace
}  // namespace pictavo
