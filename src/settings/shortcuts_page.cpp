#include "foundation/widgets/label/label.h"
#include "settings/hot_keys.h"
#include "settings/page_controls.h"
#include "settings/settings_pages.h"
#include "settings/settings_services.h"
#include "settings/settings_window_controller.h"
#include "settings/shortcut_recorder_button.h"

#include <QPointer>

namespace pictavo {
namespace {

using PageControls::text;

// The conflict with the desktop's own screenshot keys comes first; a failed registration second.
std::optional<QString> warning(AppAction action, HotKeys& hotKeys, const std::vector<SystemScreenshotShortcut>& shown,
                               bool unavailable) {
  if (auto note = systemShortcutConflictNote(hotKeys.shortcut(action), shown)) return note;
  if (unavailable) return text("Another app uses this shortcut, so it may not work. Choose different keys.");
  return std::nullopt;
}

}  // namespace

QList<QWidget*> shortcutsPage(SettingsWindowController& controller) {
  HotKeys& hotKeys = controller.hotKeys();
  const SettingsServices& services = SettingsServices::shared();
  controller.shownScreenshotShortcuts() = services.screenshotShortcuts ? services.screenshotShortcuts()
                                                                       : std::vector<SystemScreenshotShortcut>{};
  QPointer<SettingsWindowController> weak(&controller);
  const auto rebuild = [weak] {
    if (weak) weak->showCurrentPage(false);
  };
  QList<QWidget*> rows;
  for (const AppAction action : allCases<AppAction>()) {
    auto* recorder = new ShortcutRecorderButton(action, hotKeys);
    recorder->onChange = rebuild;
    rows << SettingsUI::row(title(action),
                            warning(action, hotKeys, controller.shownScreenshotShortcuts(), recorder->isUnavailable()),
                            Theme::warningText(), recorder,
                            QStringLiteral("settings.shortcutRow.") + rawValue(action));
  }
  OBButton* restore = new OBButton(text("Restore Defaults"), OBButton::Style::link, OBButton::Size::small);
  restore->setObjectName(QStringLiteral("settings.shortcuts.restore"));
  QObject::connect(restore, &QAbstractButton::clicked, restore, [&hotKeys, rebuild] {
    hotKeys.resetToDefaults();
    rebuild();
  });
  // Wayland lets no application take keys: the desktop runs Pictavo for each.
  const QString footer = text("Click a shortcut, then press the new keys. Delete removes it, Escape cancels.") +
                         (hotKeys.bindsInDesktop()
                              ? u' ' + text("On this desktop the keys are bound in its keyboard settings, which start "
                                            "Pictavo for each.")
                              : QString());
  const auto& opener = services.keyboardSettingsOpener;
  return {
      SettingsUI::group(text("Pictavo Shortcuts"), restore, rows, footer),
      SettingsUI::group(text("Desktop Screenshot Shortcuts"), nullptr,
                        {systemShortcutsPanel(controller.shownScreenshotShortcuts(), QStringLiteral("settings"), true,
                                              opener ? opener() : std::function<void()>{})}),
  };
}

}  // namespace pictavo
