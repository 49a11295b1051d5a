#include "app/shortcut_command.h"

#include "platform/x11/key_table.h"

#include <QRegularExpression>

#include <xkbcommon/xkbcommon.h>

#include <array>
#include <utility>

namespace pictavo::ShortcutCommand {
namespace {

QString actionList() {
  QStringList names;
  for (const AppAction action : allCases<AppAction>()) names << rawValue(action);
  return names.join(QStringLiteral(", "));
}

// The keysym's own name ("z", "3", "bracketright", "F5"), which both sway and GNOME read.
std::optional<QString> keyName(std::uint32_t keyCode) {
  const std::optional<std::uint32_t> keysym = KeyTable::keysym(keyCode);
  if (!keysym) return std::nullopt;
  std::array<char, 64> name{};
  if (xkb_keysym_get_name(*keysym, name.data(), name.size()) <= 0) return std::nullopt;
  return QString::fromLatin1(name.data());
}

QString shellQuoted(const QString& word) {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_/.+,:=@%-]+$"));
  if (plain.match(word).hasMatch()) return word;
  QString quoted = word;
  quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

}  // namespace

std::optional<std::expected<AppAction, QString>> fromArguments(const QStringList& arguments) {
  const qsizetype at = arguments.indexOf(option);
  if (at < 0) return std::nullopt;
  const auto needsAction = [] {
    return std::unexpected(QStringLiteral("%1 needs one action, one of: %2.").arg(option, actionList()));
  };
  if (arguments.count(option) > 1)
    return std::unexpected(QStringLiteral("%1 takes one action and nothing else.").arg(option));
  if (at + 1 >= arguments.size() || arguments[at + 1].isEmpty()) return needsAction();
  if (arguments.size() != 2)
    return std::unexpected(QStringLiteral("%1 takes one action and nothing else.").arg(option));
  const QString& word = arguments[at + 1];
  if (const std::optional<AppAction> action = enumFromRaw<AppAction>(word)) return *action;
  return std::unexpected(QStringLiteral("\"%1\" is not an action. %2 takes one of: %3.").arg(word, option, actionList()));
}

QString command(AppAction action, const QString& executable) {
  return shellQuoted(executable) + QLatin1Char(' ') + option + QLatin1Char(' ') + rawValue(action);
}

std::optional<QString> swayKeys(const KeyCombo& combo) {
  const std::optional<QString> key = keyName(combo.keyCode);
  if (!key) return std::nullopt;
  // The application reads Command as Ctrl, Option as Alt, Control as Super (sway's Mod4).
  static constexpr std::array<std::pair<std::uint32_t, const char*>, 4> order = {{
      {KeyCombo::command, "Ctrl+"}, {KeyCombo::option, "Alt+"}, {KeyCombo::shift, "Shift+"}, {KeyCombo::control, "Mod4+"},
  }};
  QString text;
  for (const auto& [bit, label] : order)
    if (combo.modifiers & bit) text += QLatin1StringView(label);
  return text + *key;
}

std::optional<QString> bindsym(const KeyCombo& combo, AppAction action, const QString& executable) {
  const std::optional<QString> keys = swayKeys(combo);
  if (!keys) return std::nullopt;
  // sway takes the quotes off each word of a bindsym line before it keeps the command: a command that needs its
  // own quotes (a program in a folder with a space) goes in double ones, so that its own reach the shell.
  QString run = command(action, executable);
  if (run.contains(u'\'')) run = u'"' + run + u'"';
  return QStringLiteral("bindsym %1 exec %2").arg(*keys, run);
}

std::optional<QString> gnomeAccelerator(const KeyCombo& combo) {
  const std::optional<QString> key = keyName(combo.keyCode);
  if (!key) return std::nullopt;
  static constexpr std::array<std::pair<std::uint32_t, const char*>, 4> order = {{
      {KeyCombo::command, "<Primary>"}, {KeyCombo::option, "<Alt>"}, {KeyCombo::shift, "<Shift>"},
      {KeyCombo::control, "<Super>"},
  }};
  QString text;
  for (const auto& [bit, label] : order)
    if (combo.modifiers & bit) text += QLatin1StringView(label);
  return text + *key;
}

}  // namespace pictavo::ShortcutCommand
