#pragma once

#include <QWidget>

#include <functional>

class QWheelEvent;

namespace pictavo {

// The content of the quick panel's window: reports the pointer entering and leaving and offers scrolling
// to the swipe before anything else.
class QuickRootView : public QWidget {
  Q_OBJECT

 public:
  explicit QuickRootView(QWidget* parent = nullptr);

  std::function<void(bool)> onHover;
  std::function<bool(QWheelEvent*, QPointF)> onScroll;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
};

}  // namespace pictavo
