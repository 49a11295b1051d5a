#pragma once

#include <QPointF>
#include <QString>

#include <optional>

namespace pictavo {

// The kind of a recorded click: right (a Control click counts as one) or left with its modifier symbols.
struct ClickStyle {
  bool rightClick = false;
  QString modifiers;  // "⌥", "⇧", "⌘" in that order; always empty for a right click

  static ClickStyle of(bool rightButton, bool control, bool alt, bool shift, bool command);
  bool operator==(const ClickStyle&) const = default;
};

// A step's title from what is known of the click: the clicked element's label and kind when the
// accessibility bus told them, else the application, else the position (top-left origin, points).
QString stepTitle(const ClickStyle& style, const std::optional<QString>& label, const std::optional<QString>& noun,
                  QPointF point, const std::optional<QString>& app);

}  // namespace pictavo
