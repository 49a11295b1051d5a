#pragma once

#include <QPointF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace pictavo {

// The kind of a recorded click: right or left with its modifier symbols, as guide files store them.
struct ClickStyle {
  bool rightClick = false;
  QString modifiers;  // "⌃" Super, "⌥" Alt, "⇧" Shift, "⌘" Ctrl, in that order; always empty for a right click

  static ClickStyle of(bool rightButton, bool super, bool alt, bool shift, bool ctrl);
  // Stored modifier symbols as the keys are named on this desktop: "Ctrl+Alt+Shift+Super"; symbols it doesn't
  // know stay as they are.
  static QString keyNames(const QString& symbols);
  bool operator==(const ClickStyle&) const = default;
};

// A step's title from what is known of the click: the clicked element's label and kind when the
// accessibility bus told them, else the application, else the position (top-left origin, points).
QString stepTitle(const ClickStyle& style, const std::optional<QString>& label, const std::optional<QString>& noun,
                  QPointF point, const std::optional<QString>& app);

// One element on the way from the clicked element up to its window, as the accessibility bus describes it.
struct ClickedElement {
  enum class Kind { other, textInput, control, contentItem, staticText };
  enum class Text { title, description, placeholder, help, value, roleDescription };

  Kind kind = Kind::other;
  bool secure = false;             // password text
  bool inEditableContent = false;  // inside editable content, such as a document's text
  // Reads one text of the element as the bus gives it; only valid while the path is being described.
  std::function<std::optional<QString>(Text)> text;
};

inline constexpr int maxElementPath = 8;
inline constexpr int maxLabelLength = 80;

// A bus text trimmed with its line feeds made spaces; none when empty or longer than 80 characters.
std::optional<QString> cleanedElementText(const std::optional<QString>& text);
// The clicked element's visible name, never what was typed into it, and nothing in password text. The path
// starts at the clicked element.
std::optional<QString> elementLabel(const std::vector<ClickedElement>& path);
// The kind of the clicked element (the bus's description of its role), read even in password text.
std::optional<QString> elementNoun(const std::vector<ClickedElement>& path);

}  // namespace pictavo
