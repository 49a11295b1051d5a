#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace pictavo {

class KeyboardGrab;
class Label;
class RecordingHUDCard;
class RecordingCountdownRing;

// The seconds before a recording starts: a round card with the number and a red ring that drains once a
// second, and the hint "Esc to cancel · Space to start now" below. While it is shown in a window it holds
// the keyboard (X gives keys only to the active window otherwise): Escape cancels; Space, Return and keypad
// Enter start at once. The grab ends on every way out: a callback, hiding or destruction.
class RecordingCountdownView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int cardSize = 148;
  static constexpr int viewHeight = 262;

  // `keyboard` nullptr: the application's shared grab.
  explicit RecordingCountdownView(int seconds, QWidget* parent = nullptr, KeyboardGrab* keyboard = nullptr);
  ~RecordingCountdownView() override;

  int seconds() const { return seconds_; }
  // Shows a different value with the tick animation; the value already shown does nothing.
  void setSeconds(int seconds);

  std::function<void()> onCancel;
  std::function<void()> onStartNow;

  // The appear animation, once the view is on screen.
  void animateIn();

  RecordingHUDCard* card() const { return card_; }
  RecordingHUDCard* hintCard() const { return hintCard_; }
  QString numberText() const;
  QString hintText() const;
  // The ring's stroke end, 1 full; it drains to 0 over each second unless motion is reduced.
  double ringStrokeEnd() const;
  bool holdsKeyboard() const { return grabbing_; }
  // Gives the keyboard back now (a dismissal that fades releases it before the fade).
  void releaseKeyboard();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void showSeconds(int value, int previous, bool animated);
  void layOut();
  void applyShape();
  void run(const std::function<void()>& callback);

  int seconds_;
  KeyboardGrab* keyboard_;
  bool grabbing_ = false;
  RecordingHUDCard* card_;
  RecordingCountdownRing* ring_;
  QLabel* number_;
  QLabel* leaving_;
  RecordingHUDCard* hintCard_;
  Label* hint_;
};

}  // namespace pictavo
