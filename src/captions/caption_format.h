#pragma once

#include "foundation/raw_value.h"

namespace pictavo {

// The subtitle formats captions are written in.
enum class CaptionFormat { srt, webVTT };

template <>
struct RawValues<CaptionFormat> {
  static constexpr auto entries =
      rawValueTable<CaptionFormat, std::string_view>({{CaptionFormat::srt, "srt"}, {CaptionFormat::webVTT, "webVTT"}});
};

inline QString fileExtension(CaptionFormat format) {
  return format == CaptionFormat::webVTT ? QStringLiteral("vtt") : QStringLiteral("srt");
}

}  // namespace pictavo
