#include "recording/interface/recording_screen_points.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace pictavo::RecordingScreenPoints {
namespace {

double primaryHeight() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 0.0;
}

}  // namespace

QRect toLogical(const QRectF& model) {
  return QRect(int(std::lround(model.x())), int(std::lround(primaryHeight() - model.y() - model.height())),
               int(std::lround(model.width())), int(std::lround(model.height())));
}

QRectF toModel(const QRect& logical) {
  return QRectF(logical.x(), primaryHeight() - logical.y() - logical.height(), logical.width(), logical.height());
}

QRectF primaryFrame() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? toModel(screen->availableGeometry()) : QRectF();
}

}  // namespace pictavo::RecordingScreenPoints
