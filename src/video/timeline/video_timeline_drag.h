#pragma once

#include <QUuid>

#include <cstdint>
#include <optional>

namespace pictavo {

// The pointer gesture in progress on the timeline. Payload fields a case does not use stay at their defaults, so
// two drags are equal when they are the same case with equal payloads.
struct TimelineDrag {
  enum class Kind {
    zoomMove, zoomStart, zoomEnd,
    cutMove, cutStart, cutEnd,
    speedMove, speedStart, speedEnd,
    hideMove, hideStart, hideEnd,
    maskMove, maskStart, maskEnd,
    captionMove, captionStart, captionEnd,
    cutRange,
    start, end, scrub,
  };

  Kind kind = Kind::scrub;
  QUuid id;                 // the segment of a segment case
  std::int64_t index = 0;   // the caption line of a caption case
  double grab = 0;          // seconds from the segment's start to the pointer at the press (moves)
  double from = 0;          // the anchor of a cut range

  static TimelineDrag segment(Kind kind, const QUuid& id, double grab = 0) { return {kind, id, 0, grab, 0}; }
  static TimelineDrag caption(Kind kind, std::int64_t index, double grab = 0) { return {kind, {}, index, grab, 0}; }
  static TimelineDrag cutRangeFrom(double from) { return {Kind::cutRange, {}, 0, 0, from}; }
  static TimelineDrag plain(Kind kind) { return {kind, {}, 0, 0, 0}; }

  bool operator==(const TimelineDrag&) const = default;

  // The caption line a caption case carries; none for every other case and for no drag.
  static std::optional<std::int64_t> captionIndex(const std::optional<TimelineDrag>& drag) {
    if (!drag) return std::nullopt;
    switch (drag->kind) {
      case Kind::captionMove:
      case Kind::captionStart:
      case Kind::captionEnd:
        return drag->index;
      default:
        return std::nullopt;
    }
  }
};

}  // namespace pictavo
