#include "guides/step_titles.h"

#include "foundation/l10n/l10n.h"

#include <cmath>

namespace pictavo {
namespace {

bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }

}  // namespace

ClickStyle ClickStyle::of(bool rightButton, bool control, bool alt, bool shift, bool command) {
  if (rightButton || control) return {true, {}};
  QString symbols;
  if (alt) symbols += QStringLiteral("⌥");
  if (shift) symbols += QStringLiteral("⇧");
  if (command) symbols += QStringLiteral("⌘");
  return {false, symbols};
}

QString stepTitle(const ClickStyle& style, const std::optional<QString>& label, const std::optional<QString>& noun,
                  QPointF point, const std::optional<QString>& app) {
  const bool modified = !style.rightClick && !style.modifiers.isEmpty();
  const auto text = [](const char* key, const QList<L10nArgument>& arguments) {
    return L10n::localized(QString::fromUtf8(key), arguments);
  };
  if (present(label)) {
    if (style.rightClick) return text("Right-click “%@”", {*label});
    return modified ? text("%@-click “%@”", {style.modifiers, *label}) : text("Click “%@”", {*label});
  }
  if (!present(app)) {
    const qint64 x = qint64(std::round(point.x())), y = qint64(std::round(point.y()));
    if (style.rightClick) return text("Right-click at (%d, %d)", {x, y});
    return modified ? text("%@-click at (%d, %d)", {style.modifiers, x, y}) : text("Click at (%d, %d)", {x, y});
  }
  if (present(noun)) {
    if (style.rightClick) return text("Right-click the %@ in %@", {*noun, *app});
    return modified ? text("%@-click the %@ in %@", {style.modifiers, *noun, *app}) : text("Click the %@ in %@", {*noun, *app});
  }
  if (style.rightClick) return text("Right-click in %@", {*app});
  return modified ? text("%@-click in %@", {style.modifiers, *app}) : text("Click in %@", {*app});
}

}  // namespace pictavo
