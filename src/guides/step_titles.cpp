#include "guides/step_titles.h"

#include "foundation/l10n/l10n.h"

#include <algorithm>
#include <cmath>

namespace pictavo {
namespace {

bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }

std::optional<QString> readText(const ClickedElement& element, ClickedElement::Text which) {
  return element.text ? cleanedElementText(element.text(which)) : std::nullopt;
}

std::optional<QString> firstText(const ClickedElement& element, std::initializer_list<ClickedElement::Text> which) {
  for (const ClickedElement::Text text : which)
    if (auto found = readText(element, text)) return found;
  return std::nullopt;
}

}  // namespace

std::optional<QString> cleanedElementText(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  QString cleaned = text->trimmed();
  cleaned.replace(QLatin1Char('\n'), QLatin1Char(' '));
  // Too long reads as missing, never cut.
  if (cleaned.isEmpty() || cleaned.size() > maxLabelLength) return std::nullopt;
  return cleaned;
}

std::optional<QString> elementLabel(const std::vector<ClickedElement>& path) {
  using Text = ClickedElement::Text;
  using Kind = ClickedElement::Kind;
  if (std::ranges::any_of(path, &ClickedElement::secure)) return std::nullopt;
  // A text input's value is what was typed: only its names are read.
  const auto input = std::ranges::find(path, Kind::textInput, &ClickedElement::kind);
  if (input != path.end()) return firstText(*input, {Text::title, Text::description, Text::placeholder, Text::help});
  if (std::ranges::any_of(path, &ClickedElement::inEditableContent)) return std::nullopt;
  for (std::size_t i = 0; i < std::min<std::size_t>(path.size(), 4); ++i) {
    const ClickedElement& element = path[i];
    const auto found = element.kind == Kind::staticText
                           ? firstText(element, {Text::title, Text::description, Text::value, Text::help})
                           : firstText(element, {Text::title, Text::description, Text::help});
    if (found) return found;
  }
  return std::nullopt;
}

std::optional<QString> elementNoun(const std::vector<ClickedElement>& path) {
  using Kind = ClickedElement::Kind;
  const std::size_t n = std::min<std::size_t>(path.size(), 3);
  // A control wins over a content item; an element of neither kind names nothing.
  for (const auto kinds : {std::initializer_list<Kind>{Kind::control, Kind::textInput}, {Kind::contentItem}}) {
    for (std::size_t i = 0; i < n; ++i)
      if (std::ranges::find(kinds, path[i].kind) != kinds.end())
        return readText(path[i], ClickedElement::Text::roleDescription);
  }
  return std::nullopt;
}

ClickStyle ClickStyle::of(bool rightButton, bool super, bool alt, bool shift, bool ctrl) {
  // Only the right button makes a right click here: no Linux desktop reads a modified left click as one.
  if (rightButton) return {true, {}};
  QString symbols;
  if (super) symbols += QStringLiteral("⌃");
  if (alt) symbols += QStringLiteral("⌥");
  if (shift) symbols += QStringLiteral("⇧");
  if (ctrl) symbols += QStringLiteral("⌘");
  return {false, symbols};
}

QString ClickStyle::keyNames(const QString& symbols) {
  static const std::pair<QString, const char*> keys[] = {
      {QStringLiteral("⌘"), "Ctrl"}, {QStringLiteral("⌥"), "Alt"}, {QStringLiteral("⇧"), "Shift"}, {QStringLiteral("⌃"), "Super"}};
  QStringList names;
  QString rest = symbols;
  for (const auto& [symbol, name] : keys) {
    if (!rest.contains(symbol)) continue;
    names << QString::fromLatin1(name);
    rest.remove(symbol);
  }
  if (!rest.isEmpty()) names << rest;
  return names.join(QLatin1Char('+'));
}

QString stepTitle(const ClickStyle& style, const std::optional<QString>& label, const std::optional<QString>& noun,
                  QPointF point, const std::optional<QString>& app) {
  const bool modified = !style.rightClick && !style.modifiers.isEmpty();
  const QString keys = ClickStyle::keyNames(style.modifiers);
  const auto text = [](const char* key, const QList<L10nArgument>& arguments) {
    return L10n::localized(QString::fromUtf8(key), arguments);
  };
  if (present(label)) {
    if (style.rightClick) return text("Right-click “%@”", {*label});
    return modified ? text("%@-click “%@”", {keys, *label}) : text("Click “%@”", {*label});
  }
  if (!present(app)) {
    const qint64 x = qint64(std::round(point.x())), y = qint64(std::round(point.y()));
    if (style.rightClick) return text("Right-click at (%d, %d)", {x, y});
    return modified ? text("%@-click at (%d, %d)", {keys, x, y}) : text("Click at (%d, %d)", {x, y});
  }
  if (present(noun)) {
    if (style.rightClick) return text("Right-click the %@ in %@", {*noun, *app});
    return modified ? text("%@-click the %@ in %@", {keys, *noun, *app}) : text("Click the %@ in %@", {*noun, *app});
  }
  if (style.rightClick) return text("Right-click in %@", {*app});
  return modified ? text("%@-click in %@", {keys, *app}) : text("Click in %@", {*app});
}

}  // namespace pictavo
