#include "app/status_menu.h"

#include "app/app_actions.h"
#include "app/app_updater.h"
#include "app/community.h"
#include "app/desktop_shortcuts.h"
#include "app/hot_key_manager.h"
#include "app/permissions.h"
#include "app/scrolling_installation.h"
#include "app/shell_services.h"
#include "app/shell_text.h"
#include "capture/store/capture_index.h"
#include "foundation/actions/key_combo_events.h"
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/symbols/symbol_image.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>

#include <algorithm>

namespace pictavo::StatusMenu {
namespace {

QAction* addItem(QMenu& menu, const QString& title, const QString& symbol, std::function<void()> run) {
  QAction* item = menu.addAction(Format::actionLabel(title));
  if (!symbol.isEmpty()) item->setIcon(symbolIcon(symbol, menu.palette().color(QPalette::WindowText)));
  QObject::connect(item, &QAction::triggered, &menu, [run = std::move(run)] {
    if (run) run();
  });
  return item;
}

QAction* addActionItem(QMenu& menu, AppAction action, const State& state, const Targets& targets) {
  QAction* item = addItem(menu, title(action), symbol(action), [perform = targets.perform, action] {
    if (perform) perform(action);
  });
  item->setObjectName(QStringLiteral("menu.") + rawValue(action));
  if (const auto key = state.keys.find(action); key != state.keys.end()) {
    item->setShortcut(keyEquivalent(key->second));
    // Shown as Linux users read it ("Alt+Super+S"), not as Qt names Super.
    item->setText(item->text() + u'\t' + key->second.displayString());
  }
  if (action == AppAction::recordSteps && std::holds_alternative<CaptureActivity::Recording>(state.activity.value))
    item->setEnabled(false);
  return item;
}

void addHeader(QMenu& menu, const char* title) { menu.addSection(shellText(title)); }

const QString loadingName = QStringLiteral("menu.loading");

QAction* addRecentCaptures(QMenu& menu, const Targets& targets) {
  QAction* item = addItem(menu, shellText("Recent captures"), QStringLiteral("photo.stack"), targets.showRecentStrip);
  item->setObjectName(QStringLiteral("menu.recentCaptures"));
  return item;
}

}  // namespace

bool showHistory(QMenu& menu, const State& state, const Targets& targets) {
  if (!state.recent) return false;
  const QList<QAction*> items = menu.actions();
  const auto loading = std::find_if(items.begin(), items.end(), [](QAction* a) { return a->objectName() == loadingName; });
  if (loading == items.end()) return false;
  QAction* row = *loading;
  QAction* recent = addRecentCaptures(menu, targets);
  menu.removeAction(recent);
  menu.insertAction(row, recent);
  menu.removeAction(row);
  row->deleteLater();
  return true;
}

QIcon symbolIcon(const QString& name, const QColor& color) {
  const std::optional<SymbolImage> image = symbolImage(name, 13, Theme::FontWeight::medium);
  if (!image) return {};
  QIcon icon;
  for (const qreal ratio : {1.0, 2.0}) icon.addPixmap(QPixmap::fromImage(image->rendered(color, ratio)));
  return icon;
}

QString latestRecordingTitle(const CaptureEntry& entry, const QDateTime& now) {
  const QString name = entry.title.isEmpty() ? shellText("Screen recording") : entry.title;
  return name + QStringLiteral(" · ") + Format::relativeTime(entry.createdAt, now, false);
}

State gather() {
  State state;
  ShellServices& services = ShellServices::shared();
  AppSettings& settings = AppSettings::shared();
  state.activity = ActivityMonitor::shared().current();
  state.screenAccess = Permissions::isGranted(Permission::screenRecording);
  state.now = QDateTime::currentDateTimeUtc();
  const std::shared_ptr<CaptureIndex> index = CaptureIndex::shared();
  if (index->isLoaded()) {
    const CaptureIndex::SnapshotPtr listed = index->snapshot();
    const CaptureIndex::Entries& entries = listed->entries;
    state.recent = std::vector<CaptureEntry>(entries.begin(), entries.begin() + std::min<std::size_t>(3, entries.size()));
    for (const CaptureEntry& entry : entries)
      if (entry.isRecording()) {
        state.latestRecording = entry;
        break;
      }
  } else {
    index->entries();  // starts loading
  }
  state.hasPreviousArea = services.hasPreviousCaptureArea && services.hasPreviousCaptureArea();
  state.unavailable = unavailableActions();
  state.showCursor = settings.showCursor();
  state.recordingBusy = services.recordingBusy && services.recordingBusy();
  state.canSelectRecording = static_cast<bool>(services.beginRecordingSelection);
  state.canOpenRecording = static_cast<bool>(services.openRecording);
  if (services.pinCount) {
    state.pinCount = services.pinCount();
    state.pinsHidden = services.pinsHidden && services.pinsHidden();
    state.lockedPins = services.lockedPinCount ? services.lockedPinCount() : 0;
  }
  if (services.canRestoreRecentlyClosed) state.canRestoreRecentlyClosed = services.canRestoreRecentlyClosed();
  state.stepControls = services.toggleStepRecordingPause && services.finishStepRecording;
  state.updaterAvailable = AppUpdater::shared().isAvailable();
  state.canCheckForUpdates = state.updaterAvailable && AppUpdater::shared().canCheckForUpdates();
  HotKeyManager& hotKeys = HotKeyManager::shared();
  for (const AppAction action : allCases<AppAction>()) {
    const std::optional<KeyCombo> combo = hotKeys.shortcut(action);
    if (combo && !hotKeys.unavailable().contains(action)) state.keys[action] = *combo;
  }
  state.shortcutCommands = hotKeys.bindsInDesktop();
  return state;
}

Targets liveTargets(std::function<void()> showRecentStrip, std::function<void()> quit) {
  ShellServices& services = ShellServices::shared();
  Targets targets;
  targets.perform = [](AppAction action) { AppActions::perform(action); };
  targets.showRecentStrip = std::move(showRecentStrip);
  targets.grantScreenRecording = [] { CaptureUI::showScreenRecordingNotice(false); };
  targets.captureAfterDelay = [](double seconds) { AppActions::capture(CaptureMode::area, std::nullopt, seconds); };
  targets.toggleShowCursor = [] { AppSettings::shared().setShowCursor(!AppSettings::shared().showCursor()); };
  targets.toggleStepPause = services.toggleStepRecordingPause;
  targets.finishSteps = services.finishStepRecording;
  targets.beginRecordingSelection = services.beginRecordingSelection;
  targets.openLatestRecording = [] {
    const State state = gather();
    if (state.latestRecording && ShellServices::shared().openRecording)
      ShellServices::shared().openRecording(state.latestRecording->id);
  };
  targets.closeAllPins = services.closeAllPins;
  targets.unlockAllPins = services.unlockAllPins;
  targets.showMainWindow = [](MainPage page) {
    if (const auto& show = ShellServices::shared().showMainWindow) show(page);
    else notAvailable(shellText("Main window"));
  };
  targets.openSettings = [] {
    ShellServices::shared().showSettings(QStringLiteral("settings.section.general"));
  };
  targets.checkForUpdates = [] { AppUpdater::shared().checkForUpdates(); };
  targets.showShortcutCommands = [] { DesktopShortcuts::showCommands(HotKeyManager::shared()); };
  targets.quit = std::move(quit);
  return targets;
}

void build(QMenu& menu, const State& state, const Targets& targets) {
  // clear() deletes the items but not the submenus of an earlier build.
  // Built as the menu opens, so no item of theirs is running.
  qDeleteAll(menu.findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly));
  menu.clear();
  if (const auto* steps = std::get_if<CaptureActivity::Recording>(&state.activity.value);
      steps && state.stepControls) {
    addItem(menu, shellText(steps->paused ? "Resume Recording" : "Pause Recording"),
            steps->paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"), targets.toggleStepPause);
    addItem(menu, shellText("Finish Recording"), QStringLiteral("stop.fill"), targets.finishSteps);
    menu.addSeparator();
  }
  if (!state.screenAccess) {
    addItem(menu, shellText("Grant Screen Recording…"), QStringLiteral("lock.shield"), targets.grantScreenRecording);
    menu.addSeparator();
  }
  // Tray menus hold no views: the strip opens as a window of its own from this item. Trays take no drops
  // either, so the window is also where files are dropped, and is offered with an empty history too.
  if (state.recent) {
    addRecentCaptures(menu, targets);
    menu.addSeparator();
  } else {
    QAction* loading = addItem(menu, shellText("Loading…"), QString(), {});
    loading->setObjectName(loadingName);
    loading->setEnabled(false);
    menu.addSeparator();
  }

  addHeader(menu, "Capture");
  for (const AppAction action : {AppAction::captureArea, AppAction::captureWindow, AppAction::captureFullscreen})
    if (!state.unavailable.contains(action)) addActionItem(menu, action, state, targets);
  addActionItem(menu, AppAction::capturePreviousArea, state, targets)->setEnabled(state.hasPreviousArea);
  QMenu* delay = menu.addMenu(symbolIcon(QStringLiteral("timer"), menu.palette().color(QPalette::WindowText)),
                              shellText("Capture After Delay"));
  delay->setObjectName(QStringLiteral("menu.captureAfterDelay"));
  for (const int seconds : {3, 5, 10})
    addItem(*delay, L10n::localized(QStringLiteral("Capture in %d Seconds"), {seconds}), QString(),
            [run = targets.captureAfterDelay, seconds] {
              if (run) run(seconds);
            });
  delay->addSeparator();
  QAction* cursor = addItem(*delay, shellText("Show Cursor in Captures"), QString(), targets.toggleShowCursor);
  cursor->setCheckable(true);
  cursor->setChecked(state.showCursor);
  for (const AppAction action : {AppAction::captureScrolling, AppAction::captureText, AppAction::recordSteps})
    if (!state.unavailable.contains(action)) addActionItem(menu, action, state, targets);
  menu.addSeparator();

  addHeader(menu, "Video Recording");
  if (state.canSelectRecording) {
    QAction* screen = addActionItem(menu, AppAction::recordScreen, state, targets);
    screen->setText(screen->text().replace(title(AppAction::recordScreen), shellText("Record Screen…")));
    QObject::disconnect(screen, &QAction::triggered, nullptr, nullptr);
    QObject::connect(screen, &QAction::triggered, &menu, [select = targets.beginRecordingSelection] { select(false); });
    QAction* gif = addItem(menu, shellText("Record GIF…"), QStringLiteral("photo.stack"),
                           [select = targets.beginRecordingSelection] { select(true); });
    gif->setObjectName(QStringLiteral("menu.recordGIF"));
    screen->setEnabled(!state.recordingBusy);
    gif->setEnabled(!state.recordingBusy);
  } else {
    QAction* screen = addActionItem(menu, AppAction::recordScreen, state, targets);
    screen->setText(screen->text().replace(title(AppAction::recordScreen), shellText("Record Screen…")));
  }
  QAction* phone = addActionItem(menu, AppAction::phone, state, targets);
  phone->setText(phone->text().replace(title(AppAction::phone), shellText("Phone…")));
  if (state.latestRecording && state.canOpenRecording)
    addItem(menu, latestRecordingTitle(*state.latestRecording, state.now), QStringLiteral("play.rectangle"),
            targets.openLatestRecording)
        ->setObjectName(QStringLiteral("menu.latestRecording"));

  menu.addSeparator();
  addHeader(menu, "Tools");
  for (const AppAction action : {AppAction::pickColor, AppAction::pinClipboard, AppAction::openImage,
                                 AppAction::openClipboard})
    addActionItem(menu, action, state, targets);
  if (state.pinCount && *state.pinCount > 0) {
    const int n = *state.pinCount;
    QAction* toggle = addActionItem(menu, AppAction::togglePins, state, targets);
    if (state.pinsHidden) {
      toggle->setText(toggle->text().replace(title(AppAction::togglePins), L10n::localized(QStringLiteral("Show All Pins (%d)"), {n})));
      toggle->setIcon(symbolIcon(QStringLiteral("eye"), menu.palette().color(QPalette::WindowText)));
    } else {
      toggle->setText(toggle->text().replace(title(AppAction::togglePins), shellText("Hide All Pins")));
    }
    addItem(menu, L10n::localized(QStringLiteral("Close All Pins (%d)"), {n}), QStringLiteral("pin.slash"), targets.closeAllPins);
    if (state.lockedPins > 0) addItem(menu, shellText("Unlock All Pins"), QStringLiteral("lock.open"), targets.unlockAllPins);
  }
  addItem(menu, shellText("History…"), QStringLiteral("clock.arrow.circlepath"),
          [show = targets.showMainWindow] { show(MainPage::library); })
      ->setObjectName(QStringLiteral("menu.history"));
  if (state.canRestoreRecentlyClosed)
    addActionItem(menu, AppAction::restoreRecentlyClosed, state, targets)->setEnabled(*state.canRestoreRecentlyClosed);
  addItem(menu, shellText("Tutorials…"), QStringLiteral("list.number"),
          [show = targets.showMainWindow] { show(MainPage::tutorials); });
  menu.addSeparator();
  addItem(menu, shellText("Open Pictavo"), QString(), [show = targets.showMainWindow] { show(MainPage::home); })
      ->setObjectName(QStringLiteral("menu.openPictavo"));
  QAction* settings = addItem(menu, shellText("Settings…"), QString(), targets.openSettings);
  settings->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
  settings->setObjectName(QStringLiteral("menu.settings"));
  if (state.shortcutCommands)
    addItem(menu, shellText("Keyboard Shortcuts…"), QString(), targets.showShortcutCommands)
        ->setObjectName(QStringLiteral("menu.shortcutCommands"));
  if (state.updaterAvailable) {
    QAction* updates = addItem(menu, shellText("Check for Updates…"), QString(), targets.checkForUpdates);
    updates->setObjectName(QStringLiteral("menu.checkForUpdates"));
    updates->setEnabled(state.canCheckForUpdates);
  }
  menu.addAction(Community::menuItem(&menu));
  QAction* quit = addItem(menu, shellText("Quit Pictavo"), QString(), targets.quit);
  quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
  quit->setObjectName(QStringLiteral("statusMenu.quit"));
}

}  // namespace pictavo::StatusMenu
