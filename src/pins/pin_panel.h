#pragma once

#include <QRect>
#include <QWidget>

#include <functional>

namespace pictavo {

// The frameless window of a pin: above other windows, on every desktop, shown without activation; it takes
// the keyboard when clicked. Its one child is the content view.
class PinPanel : public QWidget {
 public:
  explicit PinPanel(const QRect& frame);

  // Signalled when the window moves, so the accessories follow.
  std::function<void()> onMove;
  // Signalled when the window closes, also when the desktop closed it (sway's kill), so the pin goes with it.
  std::function<void()> onClose;

 protected:
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
};

}  // namespace pictavo
