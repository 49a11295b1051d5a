#include "app/main_window_installation.h"

#include "app/app_actions.h"
#include "app/app_windows.h"
#include "app/hot_key_manager.h"
#include "app/permissions.h"
#include "app/scrolling_installation.h"
#include "app/shell_services.h"
#include "app/shell_settings.h"
#include "app/shell_text.h"
#include "app/whats_new.h"
#include "mainui/permission_summary.h"
#include "mainwindow/main_window_controller.h"
#include "mainwindow/main_window_services.h"

namespace pictavo {
namespace {

MainWindowServices::WhatsNewItem whatsNewItemForHome(const WhatsNew::Item& item) {
  using Kind = WhatsNew::Destination::Kind;
  using Destination = MainWindowServices::WhatsNewItem::Destination;
  MainWindowServices::WhatsNewItem shown{item.id, item.symbol, item.title, item.detail, Destination::history,
                                         item.destination.section};
  switch (item.destination.kind) {
    case Kind::settings: shown.destination = Destination::settings; break;
    case Kind::history: shown.destination = Destination::history; break;
    case Kind::latestRecording: shown.destination = Destination::latestRecording; break;
  }
  return shown;
}

}  // namespace

void installMainWindow(ShellServices& services) {
  MainWindowServices& main = MainWindowServices::shared();
  main.perform = [](AppAction action) { AppActions::perform(action); };
  main.unavailableShortcuts = [] { return HotKeyManager::shared().unavailable(); };
  main.unavailableActions = unavailableActions;
  main.snapshotPermissions = [] { Permissions::snapshot(); };
  main.requestScreenRecording = [] { Permissions::request(Permission::screenRecording); };
  main.showSettings = [](const QString& section) { ShellServices::shared().showSettings(section); };
  main.showWorkWindow = [](QWidget* window) { WorkWindowController(window).showWindow(); };
  main.workWindowsChanged = [] { AppWindows::shared().refresh(); };
  main.startDelayedAreaCapture = [](double delay) { AppActions::capture(CaptureMode::area, std::nullopt, delay); };
  main.beginRecordingSelection = [](bool gif) {
    if (const auto& begin = ShellServices::shared().beginRecordingSelection) return begin(gif);
    notAvailable(shellText("Record Screen"));
  };
  main.whatsNewShouldShow = [] { return WhatsNew::shouldShow(ShellSettings::shared()); };
  main.whatsNewMarkSeen = [] { WhatsNew::markSeen(ShellSettings::shared()); };
  main.whatsNewItems = [] {
    std::vector<MainWindowServices::WhatsNewItem> items;
    for (const WhatsNew::Item& item : WhatsNew::items()) items.push_back(whatsNewItemForHome(item));
    return items;
  };
  main.makeWhatsNewCard = [](std::function<void()> onHide) -> QWidget* {
    auto* card = new WhatsNewCard;
    card->setOnHide(std::move(onHide));
    return card;
  };
  main.setWhatsNewRows = [](QWidget* card, const std::vector<QWidget*>& rows) {
    if (auto* whatsNew = qobject_cast<WhatsNewCard*>(card)) whatsNew->setRows(rows);
  };

  MainUI::PermissionSummary::System system;
  system.screenRecordingGranted = [] { return Permissions::isGranted(Permission::screenRecording); };
  system.eventControlGranted = [] { return Permissions::hasEventControl(); };
  system.screenRecordingAskable = [] { return Permissions::needsRequest(Permission::screenRecording); };
  MainUI::PermissionSummary::setSystem(std::move(system));

  services.showMainWindow = [](MainPage page) { MainWindowController::shared().show(page); };
}

}  // namespace pictavo
