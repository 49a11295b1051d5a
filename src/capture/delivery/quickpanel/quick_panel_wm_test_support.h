#pragma once

// The quick panel as the display server shows it, for the tests under a window manager.

#include "platform/testing/other_x_client.h"

#include <QAbstractAnimation>
#include <QWidget>

#include <algorithm>

namespace pictavo::testsupport {

// Whether the shown panel `window` has come to rest: slid in, and shown by the server where it placed itself.
inline bool atRest(testing::OtherXClient& server, QWidget* window) {
  const auto id = xcb_window_t(window->winId());
  const auto moving = window->findChildren<QAbstractAnimation*>(Qt::FindDirectChildrenOnly);
  return window->isVisible() && server.viewable(id) &&
         std::ranges::all_of(moving, [](const QAbstractAnimation* a) { return a->state() == QAbstractAnimation::Stopped; }) &&
         server.rootGeometry(id) == window->geometry();
}

}  // namespace pictavo::testsupport
