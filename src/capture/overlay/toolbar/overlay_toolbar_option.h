#pragma once

#include "annotate/annotation_tool.h"

#include <compare>
#include <vector>

namespace pictavo {

// One choice of the tool bar's style bar: a case and the raw value of its payload (none for snapToText).
struct OverlayToolbarOption {
  enum class Kind { fill, arrow, text, step, mosaic, spotlight, snapToText, strength };

  Kind kind = Kind::fill;
  int value = 0;

  static OverlayToolbarOption fill(FillStyle style) { return {Kind::fill, rawValue(style)}; }
  static OverlayToolbarOption arrow(ArrowStyle style) { return {Kind::arrow, rawValue(style)}; }
  static OverlayToolbarOption text(TextStyle style) { return {Kind::text, rawValue(style)}; }
  static OverlayToolbarOption step(StepStyle style) { return {Kind::step, rawValue(style)}; }
  static OverlayToolbarOption mosaic(MosaicShape shape) { return {Kind::mosaic, rawValue(shape)}; }
  static OverlayToolbarOption spotlight(SpotlightShape shape) { return {Kind::spotlight, rawValue(shape)}; }
  static OverlayToolbarOption snapToText() { return {Kind::snapToText, 0}; }
  static OverlayToolbarOption strength(RedactionStrength level) { return {Kind::strength, rawValue(level)}; }

  // Every option of a kind, in its enumeration's order.
  static std::vector<OverlayToolbarOption> all(Kind kind);

  auto operator<=>(const OverlayToolbarOption&) const = default;
};

}  // namespace pictavo
