#pragma once

// The events document of a recording ("events.json") and the element records its journal shares.

#include "foundation/raw_value.h"

namespace pictavo {

struct RecordingEvents {
  enum class MouseButton { left, right, other };
  enum class CursorKind {
    arrow,
    iBeam,
    iBeamVertical,
    pointingHand,
    openHand,
    closedHand,
    crosshair,
    operationNotAllowed,
    dragCopy,
    dragLink,
    contextualMenu,
    disappearingItem,
    resizeLeft,
    resizeRight,
    resizeLeftRight,
    resizeUp,
    resizeDown,
    resizeUpDown,
  };
};

template <>
struct RawValues<RecordingEvents::MouseButton> {
  static constexpr auto entries = rawValueTable<RecordingEvents::MouseButton, std::string_view>(
      {{RecordingEvents::MouseButton::left, "left"},
       {RecordingEvents::MouseButton::right, "right"},
       {RecordingEvents::MouseButton::other, "other"}});
};

template <>
struct RawValues<RecordingEvents::CursorKind> {
  using K = RecordingEvents::CursorKind;
  static constexpr auto entries = rawValueTable<K, std::string_view>({
      {K::arrow, "arrow"},
      {K::iBeam, "iBeam"},
      {K::iBeamVertical, "iBeamVertical"},
      {K::pointingHand, "pointingHand"},
      {K::openHand, "openHand"},
      {K::closedHand, "closedHand"},
      {K::crosshair, "crosshair"},
      {K::operationNotAllowed, "operationNotAllowed"},
      {K::dragCopy, "dragCopy"},
      {K::dragLink, "dragLink"},
      {K::contextualMenu, "contextualMenu"},
      {K::disappearingItem, "disappearingItem"},
      {K::resizeLeft, "resizeLeft"},
      {K::resizeRight, "resizeRight"},
      {K::resizeLeftRight, "resizeLeftRight"},
      {K::resizeUp, "resizeUp"},
      {K::resizeDown, "resizeDown"},
      {K::resizeUpDown, "resizeUpDown"},
  });
};

}  // namespace pictavo
