#include "app/app_actions.h"
#include "app/shell_services.h"
#include "foundation/widgets/feedback/notice_center.h"
#include "foundation/widgets/layout/layout_audit.h"
#include "foundation/widgets/timing/main_timers.h"
#include "platform/defaults/user_defaults.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/scratch_user_defaults.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// Every question a link can ask, shown on a real card: a security question whose last words are cut off
// is exactly what a user must be able to read.
TEST(ConfirmationFitTest, EveryLinkQuestionShowsItsWholeMessage) {
  ManualMainTimers timers;
  MainTimers::setShared(&timers);
  std::vector<Notice> notices;
  ShellServices& services = ShellServices::shared();
  services = ShellServices{};
  services.showNotice = [&](const Notice& notice) { notices.push_back(notice); };
  services.pinsHidden = [] { return true; };
  services.canOpen = [](const QString&) { return true; };
  testing::ScratchUserDefaults defaults{"confirm.json"};
  ShellSettings settings{defaults};
  settings.setAllowURLAutomation(true);

  const char* links[] = {
      "pictavo://capture?mode=fullscreen",
      "pictavo://open?path=/home/someone/Pictures/Screenshot%202026-12-16%20at%2010.42.31%20of%20a%20long%20title.png",
      "pictavo://capture?mode=previous",
      "pictavo://record",
      "pictavo://pin-clipboard",
      "pictavo://history",
      "pictavo://restore",
      "pictavo://show-pins",
      "pictavo://edit-last-capture",
      "pictavo://open-from-clipboard",
  };
  NoticeCenter center;
  for (const char* link : links) {
    notices.clear();
    AppActions::handle(QUrl(QString::fromUtf8(link)), settings);
    ASSERT_EQ(notices.size(), 1u) << link;
    HUDPanel* card = center.show(notices.front());
    SCOPED_TRACE(link);
    EXPECT_EQ(layoutProblems(card).join('\n').toStdString(), "");
  }
  services = ShellServices{};
  MainTimers::setShared(nullptr);
}

}  // namespace
}  // namespace pictavo
