#include "app/desktop_shortcuts.h"

#include "app/gnome_shortcuts.h"
#include "app/hot_key_manager.h"
#include "app/installed_program.h"
#include "app/scrolling_installation.h"
#include "app/shell_services.h"
#include "app/shell_settings.h"
#include "app/shell_text.h"
#include "app/shortcut_command.h"
#include "app/shortcut_commands_window.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/log/log.h"

#include <QCoreApplication>

#include <cstdlib>

namespace pictavo::DesktopShortcuts {
namespace {

// The command list last shown at launch, so that an unchanged set is not shown at every start.
const QString shownKey = QStringLiteral("Orbeni.ShortcutCommandsShown");

QString executable() { return QCoreApplication::applicationFilePath(); }

DispatchQueue& writer() {
  static DispatchQueue* queue = new DispatchQueue(QStringLiteral("Orbeni.DesktopShortcuts"));
  return *queue;
}

QString explanation(Desktop desktop, const QString& problem) {
  QString text = shellText("Wayland lets no application listen for keys itself.") + u' ' +
                 (desktop == Desktop::sway ? shellText("Add these lines to your sway configuration and reload it.")
                                           : shellText("In your desktop's keyboard settings, give each command its keys."));
  return problem.isEmpty() ? text : problem + u' ' + text;
}

}  // namespace

QString explanation(Desktop desktop) { return explanation(desktop, QString()); }

namespace {

void showWindow(const QString& commands, Desktop desktop, const QString& problem) {
  ShortcutCommandsWindow::present(explanation(desktop, problem), commands);
}

// A short card; the commands themselves are too long for it and open in their own window.
void present(const QString& commands, Desktop desktop, const QString& problem) {
  Notice notice;
  notice.style = problem.isEmpty() ? Notice::Style::info : Notice::Style::warning;
  notice.key = QStringLiteral("shortcuts.commands");
  notice.title = desktop == Desktop::sway ? shellText("Add Pictavo's shortcuts to sway")
                                          : shellText("Bind Pictavo's shortcuts in your desktop");
  notice.message = explanation(desktop, problem);
  notice.actions = {{shellText("Later"), false, [] {}},
                    {shellText("Show Commands"), true, [commands, desktop, problem] { showWindow(commands, desktop, problem); }}};
  showNotice(notice);
}

void presentIfChanged(const QString& commands, Desktop desktop, const QString& problem) {
  UserDefaults& defaults = ShellSettings::shared().defaults();
  const auto shown = defaults.value(shownKey);
  if (shown && std::holds_alternative<QString>(*shown) && std::get<QString>(*shown) == commands) return;
  defaults.set(UserDefaults::Value(commands), shownKey);
  present(commands, desktop, problem);
}

}  // namespace

Desktop current() {
  const QStringList names = QString::fromLocal8Bit(std::getenv("XDG_CURRENT_DESKTOP")).split(QLatin1Char(':'));
  if (names.contains(QStringLiteral("GNOME"), Qt::CaseInsensitive)) return Desktop::gnome;
  if (names.contains(QStringLiteral("sway"), Qt::CaseInsensitive) || std::getenv("SWAYSOCK")) return Desktop::sway;
  return Desktop::other;
}

std::vector<Entry> entries(const HotKeyManager& manager) {
  std::vector<Entry> list;
  const std::set<AppAction> unavailable = unavailableActions();
  for (const AppAction action : allCases<AppAction>())
    if (const std::optional<KeyCombo> combo = manager.shortcut(action); combo && !unavailable.contains(action))
      list.push_back({action, *combo});
  return list;
}

QString commandList(const std::vector<Entry>& entries, Desktop desktop, const QString& executable) {
  QStringList lines;
  for (const Entry& entry : entries) {
    const std::optional<QString> line = desktop == Desktop::sway
                                            ? ShortcutCommand::bindsym(entry.combo, entry.action, executable)
                                            : std::optional<QString>();
    lines << line.value_or(QStringLiteral("%1 (%2): %3")
                               .arg(title(entry.action), entry.combo.displayString(),
                                    ShortcutCommand::command(entry.action, executable)));
  }
  return lines.join(u'\n');
}

void publish(HotKeyManager& manager, const QStringList& installedFolders, const GnomeShortcuts::Store& gnomeStore) {
  const std::vector<Entry> list = entries(manager);
  const Desktop desktop = current();
  const QString commands = commandList(list, desktop, executable());
  if (desktop != Desktop::gnome) {
    presentIfChanged(commands, desktop, QString());
    return;
  }
  // GNOME keeps these after Pictavo quits: a build folder's copy shows the commands instead.
  const std::optional<QString> program = InstalledProgram::find(executable(), installedFolders);
  if (!program) {
    presentIfChanged(commands, Desktop::other,
                     shellText("This Pictavo runs from a build folder, so its shortcuts were not added to GNOME's "
                               "keyboard settings."));
    return;
  }
  std::vector<GnomeShortcuts::Binding> bindings;
  for (const Entry& entry : list)
    if (const std::optional<QString> keys = ShortcutCommand::gnomeAccelerator(entry.combo))
      bindings.push_back({rawValue(entry.action), QStringLiteral("Pictavo: ") + title(entry.action),
                          ShortcutCommand::command(entry.action, *program), *keys});
  writer().async([bindings = std::move(bindings), commands, gnomeStore] {
    const std::expected<void, QString> written = GnomeShortcuts::install(bindings, gnomeStore);
    MainQueue::async([written, commands] {
      if (written) {
        Log(QStringLiteral("Shortcuts")).info(QStringLiteral("bound in GNOME's keyboard settings"));
        return;
      }
      Log(QStringLiteral("Shortcuts")).error(written.error());
      presentIfChanged(commands, Desktop::other, written.error());
    });
  });
}

void showCommands(HotKeyManager& manager) {
  const Desktop desktop = current();
  showWindow(commandList(entries(manager), desktop, executable()), desktop, QString());
}

}  // namespace pictavo::DesktopShortcuts
