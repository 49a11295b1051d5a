#include "recording/interface/pill/recording_hud_shape.h"

#include "capture/session/session_x11.h"
#include "platform/x11/input_shape.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QPolygon>
#include <QWidget>

#include <cstdint>

namespace pictavo::RecordingHUDShape {

QRegion region(const QPainterPath& path) { return QRegion(path.toFillPolygon().toPolygon()); }

void apply(QWidget* view, const QRegion& visible, const QRegion& clickable) {
  // A view not yet shown may still move into its panel; its show applies the shape again.
  if (!view || !view->isVisible() || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  QWidget* top = view->window();
  const QPoint offset = view == top ? QPoint() : view->mapTo(top, QPoint());
  if (SessionX11::hasCompositor()) top->clearMask();
  else top->setMask(visible.translated(offset));
  x11::setInputShape(std::uint32_t(top->winId()), clickable.translated(offset), top->devicePixelRatioF());
}

}  // namespace pictavo::RecordingHUDShape
