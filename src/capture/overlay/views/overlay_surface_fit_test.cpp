#include "capture/overlay/toolbar/overlay_toolbar_view.h"
#include "capture/overlay/views/overlay_delay_menu.h"
#include "capture/overlay/views/overlay_hint_bar.h"
#include "capture/overlay/views/overlay_mode_bar.h"
#include "foundation/widgets/layout/layout_audit.h"
#include "platform/testing/event_loop.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// Lets running cross-fades end: their snapshot overlays lie over the controls on purpose until their fade has
// run (0.18 s at most) and they are deleted. What showing and setting posted (layouts, the fades they start) runs
// first.
QStringList settledProblems(const QWidget* surface, const QStringList& mayOverlap = {}) {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_TRUE(processEventsUntilAnimationsEnd(*surface));
  for (int round = 0; round < 3; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return layoutProblems(surface, mayOverlap);
}

// Each surface laid out shown, with its longest real texts: no two controls cover each other.
TEST(OverlaySurfaceFitTest, ModeBarWithEveryButtonAndTheLongestDelay) {
  QWidget canvas;
  canvas.resize(1600, 200);
  auto* bar = new OverlayModeBar(&canvas);
  bar->setOnPhone([] {});
  bar->setOnLastArea([] {});
  bar->setOnSize([](OverlayHUDButton*) {});
  bar->setSizePreset(SelectionPreset::size(1200, 630));
  bar->setDelay(10);
  canvas.show();
  EXPECT_EQ(settledProblems(bar, {"overlay.modeBar.highlight"}).join("\n").toStdString(), "");
  bar->setMaximumWidth(600);
  EXPECT_EQ(settledProblems(bar, {"overlay.modeBar.highlight"}).join("\n").toStdString(), "");
}

TEST(OverlaySurfaceFitTest, ToolBarWithEveryGroup) {
  for (AnnotationTool tool : {AnnotationTool::rectangle, AnnotationTool::text, AnnotationTool::mosaic,
                              AnnotationTool::highlighter, AnnotationTool::arrow}) {
    for (bool above : {false, true}) {
      QWidget canvas;
      canvas.resize(1200, 300);
      auto* bar = new OverlayToolbarView(&canvas);
      bar->setSpokenLabels(SpokenLabelAvailability::microphoneDenied);
      bar->setSelectedTool(tool);
      bar->setStyleBarAbove(above);
      canvas.show();
      EXPECT_EQ(settledProblems(bar).join("\n").toStdString(), "") << int(tool);
    }
  }
}

TEST(OverlaySurfaceFitTest, DelayMenuAndHintBar) {
  QWidget canvas;
  canvas.resize(1200, 300);
  auto* menu = new OverlayDelayMenu(10, &canvas);
  auto* hints = new OverlayHintBar(&canvas);
  hints->setItems({OverlayHintBar::Item::text("Drag to select an area"), OverlayHintBar::Item::separator(),
                   OverlayHintBar::Item::key("Space", "Move selection")});
  hints->move(0, 200);
  canvas.show();
  EXPECT_EQ(settledProblems(menu).join("\n").toStdString(), "");
  EXPECT_EQ(settledProblems(hints).join("\n").toStdString(), "");
}

}  // namespace
}  // namespace pictavo
