#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

namespace pictavo::testing {

// The view and its children painted at 1x over `ground`, without the view's window background.
inline QImage renderedView(QWidget& view, const QColor& ground = Qt::transparent) {
  QImage image(view.size(), QImage::Format_ARGB32);
  image.fill(ground);
  view.render(&image, {}, {}, QWidget::DrawChildren);
  return image;
}

}  // namespace pictavo::testing
