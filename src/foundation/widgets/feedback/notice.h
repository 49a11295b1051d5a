#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace pictavo {

// One button of a notice or a toast.
struct NoticeAction {
  QString title;  // already localised
  // The main answer: drawn in the primary HUD style; in a notice it also answers Return and comes last.
  bool isPrimary = false;
  // Runs after the card or toast has been removed.
  std::function<void()> handler;
};

// A stacked message card: a style symbol, a bold title, a wrapped message and optional buttons.
struct Notice {
  enum class Style { info, warning, error, permission };

  Style style = Style::info;
  QString title;
  QString message;
  std::vector<NoticeAction> actions;
  // Seconds until the card closes by itself; none: 6 s without actions, no timer with actions.
  std::optional<double> autoDismiss;
  // A newer notice with the same key replaces the card ("disk.full", "capture.failed", ...).
  std::optional<QString> key;
  // Keeps the primary button inactive this long after each display, so a card swapped in under the pointer
  // cannot be accepted by a click meant for the one before.
  std::chrono::milliseconds primaryArmDelay{0};
  // Runs after the person closed the card with its close button, Escape or the desktop's close (not after a
  // button's answer, a replacement or the card's own timer).
  std::function<void()> onClose;
};

}  // namespace pictavo
