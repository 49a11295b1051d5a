#pragma once

#include "foundation/raw_value.h"

#include <QString>

namespace pictavo {

// Corner of the screen where the quick overlay of recent captures is shown.
enum class OverlayCorner { bottomRight, bottomLeft, topRight, topLeft };

template <>
struct RawValues<OverlayCorner> {
  static constexpr auto entries = rawValueTable<OverlayCorner, std::string_view>({
      {OverlayCorner::bottomRight, "bottomRight"},
      {OverlayCorner::bottomLeft, "bottomLeft"},
      {OverlayCorner::topRight, "topRight"},
      {OverlayCorner::topLeft, "topLeft"},
  });
};

QString title(OverlayCorner corner);
constexpr bool isRight(OverlayCorner corner) {
  return corner == OverlayCorner::bottomRight || corner == OverlayCorner::topRight;
}

}  // namespace pictavo
