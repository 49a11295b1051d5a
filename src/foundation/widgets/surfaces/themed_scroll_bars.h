#pragma once

class QAbstractScrollArea;
class QStyle;

namespace pictavo {

// Gives a scroll area's scroll bars and their corner the theme's colours for the appearance they are drawn in,
// which the platform style's palette does not follow. The bars stay the area's own, with their connections.
// Tall bars are drawn so that their painting does not wait for other threads.
void useThemedScrollBars(QAbstractScrollArea* area);

// The style those bars are drawn with: the platform style's bar, a tall one painted in bands on the painting
// thread where a point is a device pixel.
QStyle& bandedScrollBarStyle();

}  // namespace pictavo
