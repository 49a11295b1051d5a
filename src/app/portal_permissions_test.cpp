// Permissions on a Wayland session: the screen through one portal screenshot, events and input never.
#include "app/permission_prompt.h"
#include "app/permissions.h"
#include "app/shell_services.h"
#include "app/shell_settings.h"
#include "capture/engine/capture_platform.h"
#include "platform/display/fake_display_server.h"
#include "platform/notifications/notification_center.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/kept_settings.h"
#include "platform/testing/scratch_user_defaults.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace pictavo {
namespace {

// A Wayland session whose portal is played by an in-memory display server.
class PortalPermissionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_SESSION_TYPE", "wayland", 1);
    CapturePlatform::install(portal);
    Permissions::probe() = Permissions::liveProbe();
    ShellServices::shared().showNotice = [this](const Notice& notice) { notices.push_back(notice); };
  }
  void TearDown() override {
    ShellServices::shared().showNotice = nullptr;
    ::unsetenv("XDG_SESSION_TYPE");
    Permissions::probe() = Permissions::liveProbe();
    CapturePlatform::install(nullptr);
  }
  int posts(const std::function<void()>& work) {
    int count = 0;
    auto observation = NotificationCenter::defaultCenter().addObserver(Permissions::didChangeNotification,
                                                                       [&](const Notification&) { ++count; });
    work();
    processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
    return count;
  }

  // The portal's answer is kept in the shared settings, which tests in one process share.
  testing::KeptSettings keptSettings{ShellSettings::shared().defaults()};
  std::shared_ptr<display::FakeDisplayServer> portal = std::make_shared<display::FakeDisplayServer>();
  std::vector<Notice> notices;
};

TEST_F(PortalPermissionsTest, TheScreenIsGrantedOnceThePortalAnswersAScreenshot) {
  ASSERT_TRUE(Permissions::probe().wayland);
  EXPECT_FALSE(Permissions::isGranted(Permission::screenRecording));
  EXPECT_TRUE(Permissions::needsRequest(Permission::screenRecording));

  // The user refuses the desktop's question: not granted, and it can be asked again.
  portal->failGrabs(1);
  std::optional<bool> answer;
  Permissions::request(Permission::screenRecording, [&](bool granted) { answer = granted; });
  ASSERT_TRUE(processEventsUntil([&] { return answer.has_value(); }, std::chrono::seconds(10)));
  EXPECT_FALSE(*answer);
  EXPECT_FALSE(Permissions::isGranted(Permission::screenRecording));
  EXPECT_EQ(portal->screenGrabs(), 1);

  // The synchronous form answers at once, posting then and again when the picture came.
  EXPECT_EQ(posts([&] { EXPECT_FALSE(Permissions::request(Permission::screenRecording)); }), 2);
  ASSERT_TRUE(processEventsUntil([] { return Permissions::isGranted(Permission::screenRecording); }, std::chrono::seconds(10)));
  EXPECT_EQ(portal->screenGrabs(), 2);
  EXPECT_FALSE(Permissions::needsRequest(Permission::screenRecording));

  // Kept for the next launch; granted, nothing more is asked of the portal.
  Permissions::probe() = Permissions::liveProbe();
  EXPECT_TRUE(Permissions::isGranted(Permission::screenRecording));
  answer.reset();
  Permissions::request(Permission::screenRecording, [&](bool granted) { answer = granted; });
  EXPECT_EQ(answer, std::optional<bool>(true));
  EXPECT_EQ(portal->screenGrabs(), 2);
}

TEST_F(PortalPermissionsTest, TurnOnTakesOnePortalScreenshot) {
  testing::ScratchUserDefaults defaults{"portal-prompt.json"};
  ShellSettings settings{defaults};
  const OnboardingSystem system = PermissionPrompt::liveSystem();
  EXPECT_EQ(PermissionPrompt::openSettingsTitle(Permission::screenRecording, settings, system), QStringLiteral("Turn On…"));
  EXPECT_EQ(PermissionPrompt::turnOn(Permission::screenRecording, settings, system), OnboardingPermissionAction::ask);
  EXPECT_TRUE(processEventsUntil([] { return Permissions::isGranted(Permission::screenRecording); }, std::chrono::seconds(10)));
  EXPECT_EQ(portal->screenGrabs(), 1);
}

TEST_F(PortalPermissionsTest, EventsAndInputSaySoInsteadOfAsking) {
  testing::ScratchUserDefaults defaults{"portal-prompt.json"};
  ShellSettings settings{defaults};
  const OnboardingSystem system = PermissionPrompt::liveSystem();
  for (const Permission permission : {Permission::eventControl, Permission::inputMonitoring}) {
    notices.clear();
    EXPECT_FALSE(Permissions::isGranted(permission));
    EXPECT_FALSE(Permissions::needsRequest(permission));
    EXPECT_TRUE(Permissions::isUnavailable(permission));
    EXPECT_EQ(PermissionPrompt::openSettingsTitle(permission, settings, system), QStringLiteral("Not Available on Wayland"));

    PermissionPrompt::present(permission, QStringLiteral("Keystrokes need an X11 session"), QStringLiteral("…"),
                              QString(), QStringLiteral("permission.input"), settings, system);
    PermissionPrompt::turnOn(permission, settings, system);
    ASSERT_EQ(notices.size(), 2u);
    for (const Notice& notice : notices) {
      EXPECT_TRUE(notice.title.endsWith(QStringLiteral("is not available on Wayland"))) << notice.title.toStdString();
      ASSERT_EQ(notice.actions.size(), 1u);  // nothing to turn on
    }
  }
  // The notice names what Linux lacks, never another system's setting.
  EXPECT_EQ(notices.back().title, QStringLiteral("Reading Keystrokes is not available on Wayland"));
  EXPECT_FALSE(Permissions::isUnavailable(Permission::screenRecording));
  EXPECT_EQ(portal->screenGrabs(), 0);
}

}  // namespace
}  // namespace pictavo
