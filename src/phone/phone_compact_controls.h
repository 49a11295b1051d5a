#pragma once

// What shows over the compact phone window while the pointer is on it: the phone's name with a live dot, keep
// on top and full window at the top, a capsule of screenshot, record and pause at the bottom, and the timer
// while recording. Only the buttons take clicks: everything else falls through, so the window moves from
// anywhere on the phone.

#include <QTimer>
#include <QWidget>

#include <functional>

class QPropertyAnimation;
class QGraphicsOpacityEffect;

namespace pictavo {

class PhoneCompactButton;
class PhoneTimerChip;

class PhoneCompactControls final : public QWidget {
 public:
  explicit PhoneCompactControls(QWidget* parent);

  std::function<void()> onScreenshot;
  std::function<void()> onRecord;
  std::function<void()> onPause;
  std::function<void()> onKeepOnTop;
  std::function<void()> onFullWindow;

  struct State {
    QString name;
    bool connected = false;
    bool keepOnTop = true;
    bool canCapture = false;
    bool recording = false;
    bool paused = false;
    bool canPause = false;
  };
  void setState(const State& state);
  void setSeconds(double seconds);
  // The scrim follows the screen's corners.
  void setRadius(double radius);
  // Kept shown whatever the pointer does (while a screen reader runs).
  void setAlwaysShown(bool shown);
  void setShown(bool shown, bool animated);
  bool isShown() const { return shown_; }
  // The pointer entered or left the window: shown at once, hidden after a short grace.
  void setHovering(bool inside);

  PhoneTimerChip* timer() const { return timer_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Group;
  class Pill;
  class Capsule;
  void layOut();

  Group* group_;
  Pill* pill_;
  PhoneCompactButton* pin_;
  PhoneCompactButton* full_;
  Capsule* capsule_;
  PhoneCompactButton* screenshot_;
  PhoneCompactButton* record_;
  PhoneCompactButton* pause_;
  PhoneTimerChip* timer_;
  QGraphicsOpacityEffect* opacity_;
  QPropertyAnimation* fade_ = nullptr;
  QTimer hide_;
  bool shown_ = false;
  bool alwaysShown_ = false;
};

}  // namespace pictavo
