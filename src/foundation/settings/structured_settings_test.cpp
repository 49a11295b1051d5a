#include "foundation/settings/app_settings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

struct DocStyle {
  double padding = 10;
  std::optional<QByteArray> image;

  bool isValid() const { return padding >= 0 && padding <= 400; }
  nlohmann::json toJson() const {
    nlohmann::json json{{"padding", padding}};
    if (image) json["image"] = image->toBase64().toStdString();
    return json;
  }
  static std::optional<DocStyle> fromJson(const nlohmann::json& json) {
    if (!json.is_object() || !json.contains("padding") || !json["padding"].is_number()) return std::nullopt;
    DocStyle style{json["padding"].get<double>(), std::nullopt};
    if (json.contains("image")) style.image = QByteArray::fromBase64(QByteArray::fromStdString(json["image"]));
    return style;
  }
  bool operator==(const DocStyle&) const = default;
};

struct DocPreset {
  QString name;
  DocStyle style;
  static std::span<const DocPreset> builtIn() {
    static const DocPreset presets[] = {{QStringLiteral("Built in"), {64, std::nullopt}}};
    return presets;
  }
};

struct DocCombo {
  std::uint32_t keyCode = 0;
  std::uint32_t modifiers = 0;
  bool isRegistrable() const { return keyCode < 0x10000; }
  bool operator==(const DocCombo&) const = default;
};

enum class DocAction { capture, record, open };

enum class DocKind { area, window };

}  // namespace

template <>
struct RawValues<DocAction> {
  static constexpr auto entries = rawValueTable<DocAction, std::string_view>(
      {{DocAction::capture, "capture"}, {DocAction::record, "record"}, {DocAction::open, "open"}});
};

namespace {

std::optional<DocCombo> defaultShortcut(DocAction action) {
  if (action == DocAction::open) return std::nullopt;
  return DocCombo{action == DocAction::capture ? 21u : 23u, 0x180000};
}

class StructuredSettingsTest : public ::testing::Test {
 protected:
  StructuredSettingsTest()
      : defaults_(std::filesystem::path(folder_.path().toStdString()) / "settings.json"),
        settings_(defaults_, center_) {
    observation_ = center_.addObserver(AppSettings::didChangeNotification(), [this](const Notification&) { ++notices_; });
  }

  void storeBytes(const QString& name, const QByteArray& bytes) {
    defaults_.set(UserDefaults::Value{bytes}, AppSettings::fullKey(name));
  }
  std::vector<std::filesystem::path> imageFiles() const {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(BeautifyImageFiles(settings_).directory(), error)) {
      files.push_back(entry.path().filename());
    }
    return files;
  }

  QTemporaryDir folder_;
  UserDefaults defaults_;
  NotificationCenter center_;
  AppSettings settings_;
  NotificationCenter::Observation observation_;
  int notices_ = 0;
};

TEST_F(StructuredSettingsTest, BeautifyFallsBackToTheFirstBuiltInStyle) {
  EXPECT_EQ(settings_.beautify<DocPreset>().padding, 64);
  storeBytes(QStringLiteral("Beautify"), QByteArray("{\"padding\": 500}"));
  EXPECT_EQ(settings_.beautify<DocPreset>().padding, 64);
  storeBytes(QStringLiteral("Beautify"), QByteArray("not json"));
  EXPECT_EQ(settings_.beautify<DocPreset>().padding, 64);
  settings_.setBeautify(DocStyle{20, std::nullopt});
  EXPECT_EQ(notices_, 1);
  EXPECT_EQ(settings_.beautify<DocPreset>().padding, 20);
}

TEST_F(StructuredSettingsTest, BackgroundImagesLiveInFilesAndUnreferencedOnesAreDeleted) {
  const QByteArray picture("\xFF\xD8 picture bytes", 16);
  settings_.setBeautify(DocStyle{20, picture});
  const auto storedStyle = settings_.storedJson(QStringLiteral("Beautify"));
  ASSERT_TRUE(storedStyle);
  EXPECT_FALSE(storedStyle->contains("image"));
  const auto name = settings_.value(Setting::text("BeautifyImageFile"));
  ASSERT_TRUE(name);
  EXPECT_TRUE(BeautifyImageFiles::isImageFileName(*name));
  EXPECT_EQ(settings_.beautify<DocPreset>().image, picture);
  EXPECT_EQ(imageFiles().size(), 1u);

  // A preset keeps the same image alive when the default style drops it.
  settings_.setBeautifyPresets(std::span<const DocPreset>(std::vector<DocPreset>{{QStringLiteral("Mine"), {30, picture}}}));
  settings_.setBeautify(DocStyle{20, std::nullopt});
  EXPECT_FALSE(settings_.value(Setting::text("BeautifyImageFile")));
  EXPECT_EQ(imageFiles().size(), 1u);
  EXPECT_EQ(settings_.beautifyPresets<DocPreset>().at(0).style.image, picture);
  settings_.setBeautifyPresets(std::span<const DocPreset>());
  EXPECT_TRUE(imageFiles().empty());
}

TEST_F(StructuredSettingsTest, ImageFileNamesFromTheSettingsAreNeverPaths) {
  storeBytes(QStringLiteral("Beautify"), QByteArray("{\"padding\": 5}"));
  defaults_.set(UserDefaults::Value{QStringLiteral("../../settings.json")}, "Orbeni.BeautifyImageFile");
  EXPECT_EQ(settings_.beautify<DocPreset>().image, std::nullopt);
}

TEST_F(StructuredSettingsTest, PresetsAreCutOnWritingAndInvalidOnesSkippedOnReading) {
  std::vector<DocPreset> many;
  for (int i = 0; i < 13; ++i) many.push_back({QString::number(i), {double(i), std::nullopt}});
  settings_.setBeautifyPresets(std::span<const DocPreset>(many));
  EXPECT_EQ(notices_, 1);
  EXPECT_EQ(settings_.beautifyPresets<DocPreset>().size(), 12u);

  storeBytes(QStringLiteral("BeautifyPresets"),
             QByteArray(R"([{"name":"a","style":{"padding":1}},{"name":"b","style":{"padding":999}},)"
                        R"({"name":"c","style":{"padding":3}}])"));
  const auto presets = settings_.beautifyPresets<DocPreset>();
  ASSERT_EQ(presets.size(), 2u);
  EXPECT_EQ(presets[0].name, QStringLiteral("a"));
  EXPECT_EQ(presets[1].name, QStringLiteral("c"));
  storeBytes(QStringLiteral("BeautifyPresets"), QByteArray(R"([{"name":"a","style":{"padding":1}},{"name":2}])"));
  EXPECT_TRUE(settings_.beautifyPresets<DocPreset>().empty());
}

TEST_F(StructuredSettingsTest, ShortcutsKeepExplicitUnbindingAndFallBackToDefaults) {
  EXPECT_EQ(settings_.shortcut(DocAction::capture), (DocCombo{21, 0x180000}));
  EXPECT_EQ(settings_.shortcut(DocAction::open), std::nullopt);

  settings_.setShortcut(std::optional<DocCombo>(DocCombo{5, 1}), DocAction::capture, false);
  EXPECT_EQ(notices_, 0);
  EXPECT_EQ(settings_.shortcut(DocAction::capture), (DocCombo{5, 1}));
  EXPECT_EQ(settings_.storedJson(QStringLiteral("Shortcut.capture")),
            nlohmann::json::parse(R"({"combo":{"keyCode":5,"modifiers":1}})"));

  settings_.setShortcut(std::optional<DocCombo>(), DocAction::capture, true);
  EXPECT_EQ(notices_, 1);
  EXPECT_EQ(settings_.storedJson(QStringLiteral("Shortcut.capture")), nlohmann::json::object());
  EXPECT_EQ(settings_.shortcut(DocAction::capture), std::nullopt);

  storeBytes(QStringLiteral("Shortcut.record"), QByteArray("garbage"));
  EXPECT_EQ(settings_.shortcut(DocAction::record), (DocCombo{23, 0x180000}));
  storeBytes(QStringLiteral("Shortcut.record"), QByteArray(R"({"combo":{"keyCode":70000,"modifiers":0}})"));
  EXPECT_EQ(settings_.shortcut(DocAction::record), (DocCombo{23, 0x180000}));
  storeBytes(QStringLiteral("Shortcut.record"), QByteArray(R"({"combo":{"keyCode":-1,"modifiers":0}})"));
  EXPECT_EQ(settings_.shortcut(DocAction::record), (DocCombo{23, 0x180000}));

  settings_.resetShortcuts<DocAction>();
  EXPECT_EQ(notices_, 2);
  EXPECT_EQ(settings_.shortcut(DocAction::capture), (DocCombo{21, 0x180000}));
  EXPECT_FALSE(defaults_.value("Orbeni.Shortcut.record"));
}

TEST_F(StructuredSettingsTest, AutoBeautifyFollowsTheTwoSwitches) {
  const std::optional<DocKind> none;
  EXPECT_FALSE(settings_.shouldAutoBeautify(std::optional(DocKind::window)));
  settings_.setAutoApplyBeautify(true);
  EXPECT_TRUE(settings_.shouldAutoBeautify(std::optional(DocKind::area)));
  EXPECT_TRUE(settings_.shouldAutoBeautify(none));
  settings_.setAutoApplyBeautifyWindowsOnly(true);
  EXPECT_FALSE(settings_.shouldAutoBeautify(std::optional(DocKind::area)));
  EXPECT_FALSE(settings_.shouldAutoBeautify(none));
  EXPECT_TRUE(settings_.shouldAutoBeautify(std::optional(DocKind::window)));
}

}  // namespace
}  // namespace pictavo
