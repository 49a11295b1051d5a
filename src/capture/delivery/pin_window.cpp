#include "capture/delivery/pin_window.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace pictavo {

PinWindow::PinWindow(const QImage& image, const QUuid& documentID) : image_(image), documentID_(documentID) {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("pin.window"));
  setAccessibleName(QStringLiteral("pin.window"));
  setFocusPolicy(Qt::StrongFocus);
}

void PinWindow::place(const QImage& image, QSizeF, const QUuid& documentID, const QRectF& frame) {
  auto* window = new PinWindow(image, documentID);
  window->setGeometry(frame.toRect());
  window->show();
  window->raise();
}

void PinWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(rect(), image_);
}

void PinWindow::mousePressEvent(QMouseEvent* event) { grab_ = event->globalPosition().toPoint() - pos(); }

void PinWindow::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - grab_);
}

void PinWindow::mouseDoubleClickEvent(QMouseEvent*) { close(); }

void PinWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace pictavo
