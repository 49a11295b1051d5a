#pragma once

#include "foundation/widgets/feedback/notice.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "foundation/widgets/timing/main_timers.h"

#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QScreen;

namespace pictavo {

// The stacked notice cards in the top-right corner of the screen under the pointer: at most four, the
// newest on top; a notice with a key replaces the card with the same key.
class NoticeCenter {
 public:
  static constexpr int maximumCards = 4;
  static constexpr int cardWidth = 360;
  static constexpr int minimumCardHeight = 80;

  struct Card {
    std::optional<QString> key;
    QPointer<HUDPanel> panel;
    bool hasActions = false;
    MainTimers::Handle autoDismiss;
    // Where the last stacking put it.
    std::optional<QPoint> placedAt;
  };

  NoticeCenter() = default;
  NoticeCenter(const NoticeCenter&) = delete;
  NoticeCenter& operator=(const NoticeCenter&) = delete;
  ~NoticeCenter();

  static NoticeCenter& shared();

  // Shows the card and returns its panel; keep it weakly to dismiss the card later.
  HUDPanel* show(const Notice& notice);
  // Removes the card of `panel` and re-stacks the rest; does nothing for a panel that is no card.
  void dismiss(HUDPanel* panel);
  // Stacks every card on `screen` (the primary screen when none).
  void layoutCards(QScreen* screen);
  // For a desktop that places managed windows itself (sway centres each card on the same spot): puts `card`
  // at `topLeft`, in screen coordinates, once it is shown. Shown cards then get no move of their own.
  using Placement = std::function<void(QWidget* card, QPoint topLeft)>;
  static void setPlacement(Placement placement);
  // Where the tray's icon stands on screen (empty when unknown): a stack whose column it tops starts under it,
  // so that no card covers it.
  static void setKeptClear(std::function<QRect()> area);
  // Keeps the stack clear of `controls` (a window's header, its row of tabs) while they show, as it keeps clear
  // of every shown window's title bar: a stack that would cover them in the upper half of the screen starts
  // below them, and moves again as their window shows, moves or goes.
  static void keepClear(QWidget* controls);

  // Oldest first.
  const std::vector<Card>& cards() const { return cards_; }

 private:
  void removeCard(std::size_t index);
  void watchWindows();
  void restack();

  std::vector<Card> cards_;
  QObject* windowWatch_ = nullptr;
  bool restackPending_ = false;
};

}  // namespace pictavo
