#include "foundation/settings/app_settings.h"
#include "foundation/settings/settings_test_support.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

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

class StructuredSettingsTest : public testsupport::SettingsFileTest {
 protected:
  void storeBytes(const QString& name, const QByteArray& bytes) { store(name, UserDefaults::Value{bytes}); }
};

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
