#pragma once

#include "foundation/raw_value.h"

#include <QString>

namespace pictavo {

// How a capture was taken; the raw value is its stored form in project and history files.
enum class CaptureKind { area, window, fullscreen, scrolling, imported, recording };

template <>
struct RawValues<CaptureKind> {
  static constexpr auto entries = rawValueTable<CaptureKind, std::string_view>({
      {CaptureKind::area, "area"},
      {CaptureKind::window, "window"},
      {CaptureKind::fullscreen, "fullscreen"},
      {CaptureKind::scrolling, "scrolling"},
      {CaptureKind::imported, "imported"},
      {CaptureKind::recording, "recording"},
  });
};

QString title(CaptureKind kind);

}  // namespace pictavo
