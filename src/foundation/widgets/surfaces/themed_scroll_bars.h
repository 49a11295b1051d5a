#pragma once

class QAbstractScrollArea;

namespace pictavo {

// Gives a scroll area's scroll bars and their corner the theme's colours for the appearance they are drawn in,
// which the platform style's palette does not follow. The bars stay the area's own, with their connections.
void useThemedScrollBars(QAbstractScrollArea* area);

}  // namespace pictavo
