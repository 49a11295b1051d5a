#pragma once

#include "foundation/theme/theme_color.h"

#include <QPalette>

namespace pictavo {

// `colors` with the theme's fill, text and highlight of `appearance`: for Qt's own widgets that draw with the
// palette (menus, drop-down lists, the standard dialogs), whose platform palette follows no appearance.
QPalette themedPalette(QPalette colors, const Appearance& appearance);

}  // namespace pictavo
