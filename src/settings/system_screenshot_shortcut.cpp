#include "settings/system_screenshot_shortcut.h"

#include "foundation/l10n/l10n.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/status/status_views.h"
#include "platform/x11/key_table.h"
#include "settings/settings_ui.h"

#include <QGraphicsOpacityEffect>
#include <QKeySequence>
#include <QRegularExpression>

#include <map>

namespace pictavo {
namespace {

struct KdeDefault {
  const char* id;
  const char* keys;
};
// KDE's screenshot tool binds these unless the user changed them.
constexpr KdeDefault kdeDefaults[] = {
    {"_launch", "Print"},
    {"FullScreenScreenShot", "Shift+Print"},
    {"ActiveWindowScreenShot", "Meta+Print"},
    {"RectangularRegionScreenShot", "Meta+Shift+Print"},
    {"WindowUnderCursorScreenShot", "Meta+Ctrl+Print"},
};
const QString kdeComponent = QStringLiteral("org.kde.spectacle.desktop");

std::uint32_t modifierBit(const QString& name) {
  const QString lower = name.toLower();
  if (lower == u"primary" || lower == u"control" || lower == u"ctrl") return KeyCombo::command;
  if (lower == u"alt" || lower == u"mod1") return KeyCombo::option;
  if (lower == u"shift") return KeyCombo::shift;
  if (lower == u"super" || lower == u"meta" || lower == u"mod4") return KeyCombo::control;
  return 0;
}

// Modifier bits and the key's own name of GNOME's "<Shift><Super>Print" or KDE's "Meta+Shift+Print".
std::pair<std::uint32_t, QString> splitKeys(const QString& text) {
  std::uint32_t bits = 0;
  QString rest = text.trimmed();
  static const QRegularExpression gnomeModifier(QStringLiteral("^<([A-Za-z0-9]+)>"));
  for (QRegularExpressionMatch match = gnomeModifier.match(rest); match.hasMatch(); match = gnomeModifier.match(rest)) {
    bits |= modifierBit(match.captured(1));
    rest = rest.mid(match.capturedLength());
  }
  QStringList parts = rest.split(QLatin1Char('+'));
  if (rest.endsWith(QLatin1Char('+'))) {  // "Ctrl++": the key is the plus
    parts.removeLast();
    parts.last() = QStringLiteral("+");
  }
  const QString key = parts.takeLast();
  for (const QString& part : parts) bits |= modifierBit(part);
  return {bits, key};
}

// A text list of keys ("none" and empty mean none), as KDE writes several with tabs between them.
QStringList kdeKeyList(const QString& value) {
  QStringList keys;
  for (const QString& key : value.split(QLatin1Char('\t'), Qt::SkipEmptyParts))
    if (key.trimmed().compare(u"none", Qt::CaseInsensitive) != 0) keys << key.trimmed();
  return keys;
}

}  // namespace

SystemScreenshotShortcut SystemScreenshotShortcut::fromKeys(const QString& id, const QStringList& accelerators) {
  SystemScreenshotShortcut shortcut{id, {}, std::nullopt, false};
  if (accelerators.isEmpty() || accelerators.first().trimmed().isEmpty()) return shortcut;
  shortcut.isEnabled = true;
  const auto [bits, key] = splitKeys(accelerators.first());
  const QKeySequence sequence = QKeySequence::fromString(key, QKeySequence::PortableText);
  const std::optional<std::uint32_t> code = sequence.isEmpty() ? std::nullopt : KeyTable::keyCode(sequence[0].key());
  if (code) {
    const KeyCombo combo{*code, bits};
    if (combo.isRegistrable()) shortcut.combo = combo;
  }
  const QString keyText = code && KeyCombo::keyName(*code) ? *KeyCombo::keyName(*code)
                          : sequence.isEmpty()              ? key
                                                            : sequence.toString(QKeySequence::PortableText);
  shortcut.keys = KeyCombo::modifierPrefix(bits) + keyText;
  return shortcut;
}

const QStringList& SystemScreenshotShortcut::gnomeKeys() {
  static const QStringList keys{QStringLiteral("show-screenshot-ui"), QStringLiteral("screenshot"),
                                QStringLiteral("screenshot-window")};
  return keys;
}

std::vector<SystemScreenshotShortcut> SystemScreenshotShortcut::fromKdeShortcuts(const QString& text) {
  // The older layout keeps "current,default,name" under the component; newer ones keep only the current keys
  // of what the user changed, under "[services][component]".
  std::map<QString, QStringList> changed;
  QString group;
  for (const QString& raw : text.split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      group = line;
      continue;
    }
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals <= 0) continue;
    const QString key = line.left(equals).trimmed();
    const QString value = line.mid(equals + 1);
    if (group == u'[' + kdeComponent + u']')
      changed[key] = kdeKeyList(value.section(QLatin1Char(','), 0, 0));
    else if (group == QStringLiteral("[services][") + kdeComponent + u']')
      changed[key] = kdeKeyList(value);
  }
  std::vector<SystemScreenshotShortcut> shortcuts;
  for (const KdeDefault& entry : kdeDefaults) {
    const QString id = QString::fromLatin1(entry.id);
    const auto found = changed.find(id);
    shortcuts.push_back(fromKeys(id, found != changed.end() ? found->second : QStringList{QString::fromLatin1(entry.keys)}));
  }
  return shortcuts;
}

std::optional<QString> systemShortcutConflictNote(const std::optional<KeyCombo>& combo,
                                                  const std::vector<SystemScreenshotShortcut>& shortcuts) {
  if (!combo) return std::nullopt;
  for (const SystemScreenshotShortcut& shortcut : shortcuts) {
    if (shortcut.isEnabled && shortcut.combo == combo)
      return L10n::localized(QStringLiteral("The desktop uses %1 for its own screenshots, so it may not reach Pictavo. "
                                            "Turn it off in its keyboard settings, or choose other keys."))
          .arg(combo->displayString());
  }
  return std::nullopt;
}

QWidget* systemShortcutsPanel(const std::vector<SystemScreenshotShortcut>& shortcuts, const QString& identifierPrefix,
                              bool stacked, std::function<void()> openKeyboardSettings) {
  bool anyOn = false;
  QList<QWidget*> line;
  for (const SystemScreenshotShortcut& shortcut : shortcuts) {
    anyOn = anyOn || shortcut.isEnabled;
    if (shortcut.keys.isEmpty()) continue;
    auto* cap = new KeyCapView(shortcut.keys, KeyCapView::Style::window, true);
    if (!shortcut.isEnabled) {
      auto* dim = new QGraphicsOpacityEffect(cap);
      dim->setOpacity(0.45);
      cap->setGraphicsEffect(dim);
    }
    cap->setAccessibleName(shortcut.keys + QStringLiteral(", ") +
                           L10n::localized(shortcut.isEnabled ? QStringLiteral("On") : QStringLiteral("Off")));
    line << cap;
  }
  QString explanation;
  if (shortcuts.empty()) {
    explanation = L10n::localized(QStringLiteral("Pictavo can't read this desktop's screenshot shortcuts. If a shortcut "
                                                 "doesn't reach Pictavo, check the desktop's keyboard settings."));
  } else {
    line << new Chip(L10n::localized(anyOn ? QStringLiteral("On in the desktop") : QStringLiteral("Off in the desktop")),
                     anyOn ? Chip::Kind::neutral : Chip::Kind::success, 11);
    explanation = anyOn ? L10n::localized(QStringLiteral("The desktop keeps these for its own screenshot tool. To use one "
                                                         "for Pictavo, turn it off in its keyboard shortcut settings, "
                                                         "then choose it here."))
                        : L10n::localized(QStringLiteral("The desktop's screenshot shortcuts are off, so Pictavo can use "
                                                         "their keys."));
  }
  line << new Spacer;
  OBButton* button = nullptr;
  if (openKeyboardSettings)
    button = SettingsUI::button(L10n::localized(QStringLiteral("Open Keyboard Settings")), OBButton::Style::secondary,
                                identifierPrefix + QStringLiteral(".keyboardSettings"), std::move(openKeyboardSettings));
  if (button && !stacked) line << button;

  Label* text = makeLabel(explanation, 12, Theme::textTertiary(), 0);
  text->setObjectName(identifierPrefix + QStringLiteral(".systemShortcuts.text"));
  StackView* column = vStack({hStack(line, 8), text}, 10, StackView::Alignment::fill);
  if (button && stacked) column->addArrangedView(hStack({button, new Spacer}, 0));
  return SettingsUI::wrap(column, 12, 44, identifierPrefix + QStringLiteral(".systemShortcuts"));
}

}  // namespace pictavo
