#pragma once

#include <QColor>

namespace pictavo {

// The shared colours of the overlay's heads-up look. HUD surfaces are always dark.
namespace OverlayStyle {
// Default fill of heads-up bars: 0x212121 at 0.96, opaque under Reduce Transparency.
QColor barFill();
const QColor& tooltipFill();
const QColor& divider();
const QColor& hintText();
const QColor& separatorDot();
const QColor& disabledTint();
// Icon tint of the tool bar's cancel button.
const QColor& cancelTint();
const QColor& keyCapFill();
}  // namespace OverlayStyle

}  // namespace pictavo
