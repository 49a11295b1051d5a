#pragma once

#include <QColor>

namespace pictavo {

// Surface fills of heads-up bars and menus: translucent, fully opaque under Reduce Transparency.
namespace RecSurfaceStyle {
QColor background();
QColor raisedBackground();
}  // namespace RecSurfaceStyle

}  // namespace pictavo
