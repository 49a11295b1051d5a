#include "foundation/widgets/surfaces/hud_panel.h"

#include "foundation/presentation/unrecorded_windows.h"
#include "platform/x11/qt_connection.h"
#include "platform/x11/xcb_reply.h"

#include <QCoreApplication>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <xcb/xcb.h>

#include <chrono>
#include <utility>

namespace pictavo {

HUDPanel::HUDPanel(QSize size, int level) : QWidget(nullptr), level_(level) {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
  setWindowFlag(Qt::WindowStaysOnTopHint, level > normalLevel);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFocusPolicy(Qt::NoFocus);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSizeConstraint(QLayout::SetNoConstraint);
  resize(size);
  showOnAllWorkspaces(this);
}

namespace {

// Off the list only once the window is surely gone from the screen: a grab asked before its unmap reached the
// display server still sees it.
void unlistLater(std::uint32_t window) {
  if (window == 0) return;
  if (!QCoreApplication::instance()) return UnrecordedWindows::remove(window);
  QTimer::singleShot(std::chrono::seconds(2), QCoreApplication::instance(),
                     [window] { UnrecordedWindows::remove(window); });
}

}  // namespace

HUDPanel::~HUDPanel() { unlistLater(unrecordedWindow_); }

void HUDPanel::setKeptOutOfRecordings(bool kept) {
  keptOutOfRecordings_ = kept;
  if (kept && isVisible()) return listUnrecorded();
  if (!kept) unlistLater(std::exchange(unrecordedWindow_, 0));
}

void HUDPanel::showEvent(QShowEvent* event) {
  // Sent before the window is mapped: listed before any grab can see it.
  if (keptOutOfRecordings_) listUnrecorded();
  QWidget::showEvent(event);
}

void HUDPanel::listUnrecorded() {
  const auto window = std::uint32_t(internalWinId());
  if (window == unrecordedWindow_) return;
  // A change of flags gave the panel a new native window; the old one is gone.
  unlistLater(std::exchange(unrecordedWindow_, window));
  UnrecordedWindows::add(window);
}

void HUDPanel::setAllowsKey(bool allows) {
  if (allows == allowsKey_) return;
  allowsKey_ = allows;
  applyFocusPolicy();
}

void HUDPanel::applyFocusPolicy() {
  const bool refuse = !allowsKey();
  setWindowFlag(Qt::WindowDoesNotAcceptFocus, refuse);
  if (QWindow* window = windowHandle()) window->setFlag(Qt::WindowDoesNotAcceptFocus, refuse);
}

void HUDPanel::setLevel(int level) {
  if (level == level_) return;
  level_ = level;
  const bool onTop = level > normalLevel;
  // As for the input flag: a visible panel keeps its native window, which takes the state from the flag.
  overrideWindowFlags(onTop ? windowFlags() | Qt::WindowStaysOnTopHint : windowFlags() & ~Qt::WindowStaysOnTopHint);
  if (QWindow* window = windowHandle()) window->setFlag(Qt::WindowStaysOnTopHint, onTop);
}

void HUDPanel::setIgnoresMouseEvents(bool ignores) {
  if (ignoresMouse_ && !ignores) inputShapeFixed_ = true;
  ignoresMouse_ = ignores;
  setAttribute(Qt::WA_TransparentForMouseEvents, ignores);
  // A change of window flags drops the native window, and the next show makes one from the widget's flags:
  // keep the flag there too, without the new native window that setWindowFlag would make.
  overrideWindowFlags(ignores ? windowFlags() | Qt::WindowTransparentForInput : windowFlags() & ~Qt::WindowTransparentForInput);
  if (QWindow* window = windowHandle()) window->setFlag(Qt::WindowTransparentForInput, ignores);
}

void HUDPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Taking input again, Qt's X11 window gives itself an input shape of its size at that moment, which a later
  // growth leaves out: the lower part of a taller panel took no pointer (its hover row vanished). The flag set
  // anew shapes it to the new size.
  QWindow* window = windowHandle();
  if (!inputShapeFixed_ || ignoresMouse_ || !window) return;
  window->setFlag(Qt::WindowTransparentForInput, true);
  window->setFlag(Qt::WindowTransparentForInput, false);
}

void HUDPanel::setContentView(QWidget* view) {
  if (content_ == view) return;
  delete content_;
  content_ = view;
  if (view) layout()->addWidget(view);
}

void HUDPanel::setContentSize(QSize size) { resize(size); }

void HUDPanel::orderFrontRegardless() {
  // setWindowFlag hides a visible window; keep the flags as they are and only show and raise.
  if (QWindow* window = windowHandle()) window->setFlag(Qt::WindowTransparentForInput, ignoresMouse_);
  show();
  raise();
}

void HUDPanel::orderOut() { hide(); }

void showOnAllWorkspaces(QWidget* window) {
  xcb_connection_t* connection = x11::qtConnection();
  if (!connection) return;
  const auto id = xcb_window_t(window->winId());
  const uint32_t allDesktops = 0xFFFFFFFF;
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, x11::internAtom(connection, "_NET_WM_DESKTOP"),
                      XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
  const xcb_atom_t sticky = x11::internAtom(connection, "_NET_WM_STATE_STICKY");
  xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, x11::internAtom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM,
                      32, 1, &sticky);
  xcb_flush(connection);
}

void setPassesWindowManagerBy(QWidget* window, bool passes) {
  xcb_connection_t* connection = x11::qtConnection();
  if (!connection) return;
  const std::uint32_t value = passes ? 1 : 0;
  xcb_change_window_attributes(connection, xcb_window_t(window->winId()), XCB_CW_OVERRIDE_REDIRECT, &value);
  xcb_flush(connection);
}

}  // namespace pictavo
