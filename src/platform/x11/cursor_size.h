#pragma once

#include <QByteArrayView>

#include <optional>

namespace pictavo::x11 {

// The pointer size cursor themes are asked for, as the cursor library reads it: $XCURSOR_SIZE first, then
// the "Xcursor.size" resource of the root window's resource database. None when neither sets a positive size.
std::optional<int> cursorSizeSetting(const char* environment, QByteArrayView resources);

}  // namespace pictavo::x11
