#include "editor/window/editor_scroll_view.h"

#include <gtest/gtest.h>

#include <QScrollBar>

namespace pictavo {
namespace {

TEST(EditorScrollView, ASmallCanvasStaysCentredAtEveryMagnification) {
  EditorScrollView scroll;
  QWidget canvas;
  scroll.setDocumentView(&canvas, [](double) {});
  scroll.resize(900, 600);
  scroll.setDocumentSize({200, 100});
  for (const double magnification : {0.5, 1.0, 2.0, 4.0}) {
    scroll.setMagnification(magnification);
    const QRect frame = canvas.geometry();
    EXPECT_NEAR(frame.center().x(), scroll.viewport()->width() / 2, 1) << magnification;
    EXPECT_NEAR(frame.center().y(), scroll.viewport()->height() / 2, 1) << magnification;
  }
}

TEST(EditorScrollView, MagnifyingKeepsTheVisibleCentreInPlace) {
  EditorScrollView scroll;
  QWidget canvas;
  double told = 0;
  scroll.setDocumentView(&canvas, [&](double magnification) { told = magnification; });
  scroll.resize(900, 600);
  scroll.setDocumentSize({4000, 3000});
  scroll.setMagnification(1);
  scroll.horizontalScrollBar()->setValue(1000);
  scroll.verticalScrollBar()->setValue(700);
  const QPointF centre = scroll.visibleCentre();
  scroll.setMagnification(2);
  EXPECT_EQ(told, 2);
  EXPECT_NEAR(scroll.visibleCentre().x(), centre.x(), 1);
  EXPECT_NEAR(scroll.visibleCentre().y(), centre.y(), 1);
  scroll.setMagnification(20);
  EXPECT_EQ(scroll.magnification(), EditorScrollView::maximumMagnification);
}

}  // namespace
}  // namespace pictavo
