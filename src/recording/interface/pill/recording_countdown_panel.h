#pragma once

#include <QPointer>
#include <QRect>

#include <cstdint>
#include <functional>

namespace pictavo {

class HUDPanel;
class KeyboardGrab;
class RecordingCountdownView;

// The countdown as the recording coordinator shows it: the view in a panel of its own at the screen-saver
// level that takes keys, centred on the recorded area (Qt's global coordinates), holding the keyboard from
// `show` until a key answers, it is dismissed or it goes away.
class RecordingCountdownPanel {
 public:
  RecordingCountdownPanel(int seconds, const QRect& area, std::function<void()> onCancel,
                          std::function<void()> onStartNow, KeyboardGrab* keyboard = nullptr);
  // Closes the panel at once if it is still there.
  ~RecordingCountdownPanel();
  RecordingCountdownPanel(const RecordingCountdownPanel&) = delete;
  RecordingCountdownPanel& operator=(const RecordingCountdownPanel&) = delete;

  // Ordered front with the keyboard and the appear animation.
  void show();
  void setSeconds(int seconds);
  // Follows the recorded window.
  void moveBy(QPoint offset);
  // Over 0.16 s, or at once.
  void dismiss(bool animated);

  // The X window to leave out of the capture; the window exists from construction.
  std::uint32_t windowNumber() const;
  HUDPanel* panel() const;
  RecordingCountdownView* view() const;

  // Where a panel of `size` goes to be centred on `area`: the origin rounded half away from zero.
  static QPoint centredOrigin(QSize size, const QRectF& area);

 private:
  QPointer<HUDPanel> panel_;
  QPointer<RecordingCountdownView> view_;
};

}  // namespace pictavo
