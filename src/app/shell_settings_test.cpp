#include "app/shell_settings.h"

#include "platform/paths/app_paths.h"
#include "platform/testing/scratch_user_defaults.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(ShellSettings, SelfTimerDelayReadsOnlyTheOfferedDelays) {
  testing::ScratchUserDefaults defaults{"shell-settings.json"};
  ShellSettings settings(defaults);
  struct Case {
    std::optional<UserDefaults::Value> stored;
    double expected;
  };
  const Case cases[] = {{std::nullopt, 5},
                        {UserDefaults::Value{3.0}, 3},
                        {UserDefaults::Value{std::int64_t{10}}, 10},
                        {UserDefaults::Value{4.0}, 5},
                        {UserDefaults::Value{QStringLiteral("10")}, 5},
                        {UserDefaults::Value{-3.0}, 5}};
  for (const Case& c : cases) {
    if (c.stored) defaults.set(*c.stored, QStringLiteral("Orbeni.SelfTimerDelay"));
    else defaults.remove(QStringLiteral("Orbeni.SelfTimerDelay"));
    EXPECT_EQ(settings.selfTimerDelay(), c.expected);
  }
}

TEST(ShellSettings, WritesGoThroughTheSettingsStoreAndAnnounceTheChange) {
  testing::ScratchUserDefaults defaults{"shell-settings.json"};
  ShellSettings shell(defaults);
  AppSettings settings(defaults);
  int notices = 0;
  const auto observation = NotificationCenter::defaultCenter().addObserver(
      ShellSettings::didChangeNotification, [&](const Notification&) { ++notices; });
  shell.setHideDesktopIcons(true);
  shell.setRetentionDays(30);
  shell.setAllowURLAutomation(true);
  EXPECT_EQ(notices, 3);
  EXPECT_TRUE(settings.value(ShellSettingKeys::hideDesktopIcons));
  EXPECT_EQ(settings.retentionDays(), 30);
  EXPECT_TRUE(settings.allowURLAutomation());
  defaults.set(UserDefaults::Value{std::int64_t{1}}, QStringLiteral("Orbeni.HideDesktopIcons"));  // the store's rule
  EXPECT_TRUE(shell.hideDesktopIcons());
  shell.setRetentionDays(-4);
  EXPECT_EQ(shell.retentionDays(), 0);
}

}  // namespace
}  // namespace pictavo
