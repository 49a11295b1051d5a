#pragma once

#include "foundation/actions/app_action.h"
#include "foundation/actions/permission.h"
#include "onboarding/onboarding_system.h"

#include <QString>

#include <functional>
#include <optional>
#include <set>

namespace pictavo {

class AppSettings;

// What the setup guide needs of the application shell, which sits above it: the shell fills these at
// start-up. The global shortcuts, the desktop's screenshot shortcuts and the work-window registry come
// through the settings window's seam, which the guide shares.
struct OnboardingServices {
  static OnboardingServices& shared();

  // The live system: permissions, links, the relaunch, the capture start, the desktop's screenshot keys.
  std::function<OnboardingSystem()> system;
  // Carries out a permission button: asks the system or opens its settings, recording the prompt.
  std::function<void(Permission, AppSettings&, const OnboardingSystem&)> turnOn;
  // What the computer lacks for a permission nothing here can turn on; none when it can be asked.
  std::function<std::optional<QString>(Permission)> missing;
  std::function<void()> showMainWindow;
  std::function<void()> markWhatsNewSeen;
  // Where the desktop binds the keys: how to bind them there and the commands to copy.
  struct DesktopBinding {
    QString explanation;
    QString commands;
  };
  std::function<DesktopBinding()> desktopBinding;
  // Actions this desktop cannot carry out (Window and Scrolling capture without a window list): the guide
  // offers none of them. Empty when every action works.
  std::function<std::set<AppAction>()> unavailableActions;

  template <class V>
  void forEachHook(V&& visit) {
    visit("system", system);
    visit("turnOn", turnOn);
    visit("missing", missing);
    visit("showMainWindow", showMainWindow);
    visit("markWhatsNewSeen", markWhatsNewSeen);
    visit("desktopBinding", desktopBinding);
    visit("unavailableActions", unavailableActions);
  }
};

}  // namespace pictavo
