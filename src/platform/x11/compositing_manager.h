#pragma once

#include <QRegion>

#include <cstdint>
#include <optional>

namespace pictavo::x11 {

// Whether a compositing manager runs on the application's X display, which owns _NET_WM_CM_S0 then: only with
// one are translucent windows and blur real. None when the application is not on X11.
std::optional<bool> compositingManagerRuns();
// Whether what a window leaves see-through shows black: on X11 without a compositing manager. Such a window is
// cut to what it paints (`setMask`). False off X11.
bool seeThroughShowsBlack();

// Asks the compositing manager to blur what lies behind `region` (device pixels, in the top-level window's own
// coordinates) of `window`, through _KDE_NET_WM_BLUR_BEHIND_REGION, which KWin honours; an empty region takes
// the request back. Nothing off X11.
void setBlurBehind(std::uint32_t window, const QRegion& region);

// The region a window asks to have blurred behind it, as the compositing manager reads it; none when it asks for
// nothing. For checks.
std::optional<QRegion> blurBehind(std::uint32_t window);

}  // namespace pictavo::x11
