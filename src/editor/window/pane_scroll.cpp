#include "editor/window/pane_scroll.h"

#include "foundation/widgets/surfaces/themed_scroll_bars.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace pictavo {

QScrollArea* fillPaneWithScrollingBody(QWidget* pane, QWidget* body) {
  auto* scroll = new QScrollArea;
  useThemedScrollBars(scroll);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->setWidget(body);
  // setWidget turns the body's background on.
  body->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  auto* fill = new QVBoxLayout(pane);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(scroll);
  return scroll;
}

}  // namespace pictavo
