#pragma once

namespace pictavo {

// Makes Qt describe every timeline (a `TimelineAccessibilityHost` widget) as one group of its elements; called once
// by the first timeline.
void installTimelineAccessibility();

}  // namespace pictavo
