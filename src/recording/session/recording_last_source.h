#pragma once

#include "foundation/raw_value.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QRectF>

#include <cstdint>
#include <optional>

namespace pictavo {

// The source the user chose last time, remembered across launches.
struct RecordingLastSource {
  enum class Kind { fullScreen, window, area };
  Kind kind = Kind::fullScreen;
  std::optional<QRectF> rect;  // global points, origin bottom-left of the primary display
  std::optional<std::uint32_t> windowID;

  QByteArray toJsonData() const;
  // Strict: a missing or unknown kind, a malformed rectangle or a window number outside 32 bits fails it.
  static std::optional<RecordingLastSource> fromJsonData(QByteArrayView data);

  bool operator==(const RecordingLastSource&) const = default;
};

template <>
struct RawValues<RecordingLastSource::Kind> {
  using Kind = RecordingLastSource::Kind;
  static constexpr auto entries = rawValueTable<Kind, std::string_view>(
      {{Kind::fullScreen, "fullScreen"}, {Kind::window, "window"}, {Kind::area, "area"}});
};

}  // namespace pictavo
