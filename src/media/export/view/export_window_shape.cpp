#include "media/export/view/export_window_shape.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

namespace pictavo {
namespace {

bool compositorRuns() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) return true;
  xcb_connection_t* connection = x11->connection();
  const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S0");
  auto cookie = xcb_intern_atom(connection, 0, std::uint16_t(name.size()), name.constData());
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (!atom) return false;
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
  const bool runs = owner && owner->owner != XCB_NONE;
  std::free(owner);
  std::free(atom);
  return runs;
}

}  // namespace

void ExportWindowShape::roundTo(QWidget* window, double radius) {
  if (!window) return;
  if (compositorRuns()) return window->clearMask();
  QPainterPath outline;
  outline.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(window->size())), radius, radius);
  window->setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

}  // namespace pictavo
