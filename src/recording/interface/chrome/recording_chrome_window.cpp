#include "recording/interface/chrome/recording_chrome_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace pictavo {
namespace {

double chromePrimaryHeight() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 0.0;
}

}  // namespace

RecordingChromeWindow::RecordingChromeWindow(const QRectF& frame, int level, bool ignoresMouse)
    : HUDPanel(qtRect(frame).size(), level) {
  setIgnoresMouseEvents(ignoresMouse);
  setFrame(frame);
}

void RecordingChromeWindow::setFrame(const QRectF& frame) { setGeometry(qtRect(frame)); }

QRectF RecordingChromeWindow::frame() const { return modelRect(geometry()); }

std::uint32_t RecordingChromeWindow::windowNumber() const {
  return std::uint32_t(internalWinId());
}

QRect RecordingChromeWindow::qtRect(const QRectF& model) {
  const double top = chromePrimaryHeight() - model.y() - model.height();
  return QRect(int(std::lround(model.x())), int(std::lround(top)), int(std::lround(model.width())),
               int(std::lround(model.height())));
}

QRectF RecordingChromeWindow::modelRect(const QRect& qt) {
  return QRectF(qt.x(), chromePrimaryHeight() - qt.y() - qt.height(), qt.width(), qt.height());
}

QPointF RecordingChromeWindow::modelPoint(const QPointF& qt) { return QPointF(qt.x(), chromePrimaryHeight() - qt.y()); }

void deleteByApplicationEnd(QWidget* window) {
  // The loop's end sends the deferred deletions posted until then, this one included.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
}

}  // namespace pictavo
