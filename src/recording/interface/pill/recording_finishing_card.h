#pragma once

#include "foundation/widgets/timing/main_timers.h"

#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRect>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace pictavo {

class HUDPanel;
class RecordingFinishingView;

// The finishing card of a stopped recording, as the recording coordinator uses it: scheduled at the stop
// request, shown after a short delay (so a quick finish shows nothing) where the control pill's card was,
// following its view's size and progress, and hidden by delivery. Geometry is in Qt's global coordinates
// (logical pixels, y down).
class RecordingFinishingCard {
 public:
  struct Hooks {
    // Whether the card is still wanted when the delay ends (the coordinator is still finishing).
    std::function<bool()> stillFinishing;
    // The visible frame of the screen that holds `anchor` (the primary screen when none does).
    std::function<QRect(const QRect& anchor)> visibleFrame;
  };

  static constexpr std::chrono::milliseconds defaultDelay{300};

  RecordingFinishingCard();
  explicit RecordingFinishingCard(Hooks hooks);
  ~RecordingFinishingCard();
  RecordingFinishingCard(const RecordingFinishingCard&) = delete;
  RecordingFinishingCard& operator=(const RecordingFinishingCard&) = delete;

  std::chrono::milliseconds delay() const { return delay_; }
  // 0 or less shows the card at once.
  void setDelay(std::chrono::milliseconds delay) { delay_ = delay; }

  // Where the card is centred: the pill card's last frame on screen, or, without one, `fallback` (the
  // recorded area), whose screen puts the card 60 points above the bottom of its visible frame. Set before
  // `schedule`; an anchor already set is kept.
  void setAnchor(const std::optional<QRect>& anchor, const std::optional<QRect>& fallback = std::nullopt);
  const std::optional<QRect>& anchor() const { return anchor_; }

  // Builds the card after the delay unless it is scheduled or shown already.
  void schedule();
  // Passes a new progress (absent for a movie; 0...1 while a GIF is made) to the card when it shows.
  void setProgress(const std::optional<double>& progress);
  const std::optional<double>& progress() const { return progress_; }
  // Removes the card (fading it out) and forgets anchor and progress; cancels a scheduled card.
  void hide();

  bool isScheduled() const { return pending_.isPending(); }
  HUDPanel* panel() const;
  RecordingFinishingView* view() const;

  // The panel's top-left for a view whose card is `card` (in the view), centred on `centre`, kept 8 points
  // inside the left, right and bottom edges of `visible`; the left edge wins when both bind. The top is
  // not bounded.
  static QPoint placement(const QRect& card, QPointF centre, const QRect& visible);
  // Fades `panel` out (and shrinks it to 97 % unless motion is reduced), then closes it; at once when it is
  // not visible or `seconds` is 0 or less.
  static void dismissPanel(QWidget* panel, double seconds);

 private:
  void build();
  void place();

  Hooks hooks_;
  std::chrono::milliseconds delay_ = defaultDelay;
  std::optional<QRect> anchor_;
  std::optional<QRect> fallback_;
  std::optional<double> progress_;
  MainTimers::Handle pending_;
  QPointer<HUDPanel> panel_;
  QPointF centre_;
  QRect visible_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace pictavo
