#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>

#include <functional>
#include <optional>

namespace pictavo {

// The desktop has no colour sampler of its own: a frozen picture of every screen with a loupe under the
// pointer. The screens are grabbed off the interface thread and the picture shows once they are in. A click picks
// the colour under it, Escape cancels; the completion runs once, on the main thread, with the colour in sRGB or
// with none.
namespace ScreenColorPicker {

using Completion = std::function<void(std::optional<QColor>)>;

void pick(Completion completion);
// Whether a pick is under way (its pictures being taken, or on screen).
bool isActive();
// Ends the picker on screen as a cancel (tests, and a second pick replacing the first).
void cancel();

// The colour of `pixel` in `frozen`, converted to sRGB when the picture carries another colour space.
std::optional<QColor> colorAt(const QImage& frozen, QPoint pixel);

}  // namespace ScreenColorPicker
}  // namespace pictavo
