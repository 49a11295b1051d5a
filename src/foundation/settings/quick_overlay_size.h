#pragma once

#include "foundation/raw_value.h"

#include <QString>

namespace pictavo {

// Size of the quick overlay.
enum class QuickOverlaySize { standard, compact };

template <>
struct RawValues<QuickOverlaySize> {
  static constexpr auto entries = rawValueTable<QuickOverlaySize, std::string_view>({
      {QuickOverlaySize::standard, "standard"},
      {QuickOverlaySize::compact, "compact"},
  });
};

QString title(QuickOverlaySize size);

}  // namespace pictavo
