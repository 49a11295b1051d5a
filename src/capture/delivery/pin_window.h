#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QUuid>
#include <QWidget>

namespace pictavo {

// A plain pinned picture: a frameless window above all others showing the image scaled into its frame.
// Dragging moves it; Escape or a double click closes it. Stands in until the pins subsystem places pins.
class PinWindow final : public QWidget {
 public:
  PinWindow(const QImage& image, const QUuid& documentID);

  static void place(const QImage& image, QSizeF points, const QUuid& documentID, const QRectF& frame);
  const QUuid& documentID() const { return documentID_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QImage image_;
  QUuid documentID_;
  QPoint grab_;
};

}  // namespace pictavo
