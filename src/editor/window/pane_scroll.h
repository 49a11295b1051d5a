#pragma once

class QScrollArea;
class QWidget;

namespace pictavo {

// Fills `pane` with a borderless scroll area around `body` that scrolls up and down only, with the pane's own
// background showing through. Returns the scroll area.
QScrollArea* fillPaneWithScrollingBody(QWidget* pane, QWidget* body);

}  // namespace pictavo
