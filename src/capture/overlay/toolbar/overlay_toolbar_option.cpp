#include "capture/overlay/toolbar/overlay_toolbar_option.h"

namespace pictavo {

namespace {
template <typename E>
std::vector<OverlayToolbarOption> optionsOf(OverlayToolbarOption::Kind kind) {
  std::vector<OverlayToolbarOption> options;
  for (E value : allCases<E>()) options.push_back({kind, int(rawValue(value))});
  return options;
}
}  // namespace

std::vector<OverlayToolbarOption> OverlayToolbarOption::all(Kind kind) {
  switch (kind) {
    case Kind::fill: return optionsOf<FillStyle>(kind);
    case Kind::arrow: return optionsOf<ArrowStyle>(kind);
    case Kind::text: return optionsOf<TextStyle>(kind);
    case Kind::step: return optionsOf<StepStyle>(kind);
    case Kind::mosaic: return optionsOf<MosaicShape>(kind);
    case Kind::spotlight: return optionsOf<SpotlightShape>(kind);
    case Kind::snapToText: return {snapToText()};
    case Kind::strength: return optionsOf<RedactionStrength>(kind);
  }
  return {};
}

}  // namespace pictavo
