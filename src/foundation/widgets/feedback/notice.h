#pragma once

#include <QString>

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
};

}  // namespace pictavo
