// Every settings page as a screen reader reaches it: each control speaks a human name.
#include "settings/settings_window_controller.h"

#include "capture/store/capture_store.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/layout/accessibility_audit.h"
#include "platform/paths/app_paths.h"
#include "settings/fake_hot_keys.h"
#include "settings/settings_services.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(SettingsAccessibleNames, EveryPageNamesItsControls) {
  FakeHotKeys hotKeys;
  CaptureStore store{AppPaths::configFolder() / "history"};
  // Pages replaced by a rebuild wait for a deferred delete and read the hot keys: they go before the hot keys do.
  const auto deletePages = qScopeGuard([] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); });
  SettingsServices& services = SettingsServices::shared();
  const auto keptServices = qScopeGuard([&services, kept = services] { services = kept; });
  services.permissionTitle = [](SettingsPermission) { return QStringLiteral("Microphone"); };
  SettingsWindowController controller(AppSettings::shared(), hotKeys, store);
  controller.window()->resize(860, 640);
  controller.window()->show();
  for (const SettingsSection section : allCases<SettingsSection>()) {
    controller.show(section);
    QCoreApplication::processEvents();
    EXPECT_EQ(accessibilityProblems(controller.window()).join(u'\n').toStdString(), "")
        << SettingsSections::identifier(section).toStdString();
  }
}

}  // namespace
}  // namespace pictavo
