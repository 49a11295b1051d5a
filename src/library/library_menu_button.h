#pragma once

#include <QAbstractButton>

#include <functional>

class QMenu;

namespace pictavo {

// A borderless button with a chevron that opens its menu on mouse-down, just below itself.
class LibraryMenuButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit LibraryMenuButton(QWidget* parent = nullptr);

  // Asked at every press; the button deletes the menu once it closes.
  std::function<QMenu*()> menuProvider;

  QString title() const { return text(); }
  // Re-measures, so the chip flow re-flows at once.
  void setTitle(const QString& title);
  bool hovering() const { return hovering_; }
  bool isActive() const { return hovering_ || isDown(); }
  void showMenu();
  // The menu shown last while it is open (tests).
  QMenu* openMenu() const { return openMenu_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool hovering_ = false;
  QMenu* openMenu_ = nullptr;
};

}  // namespace pictavo
