#include "capture/session/model/toolbar_placement.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(ToolbarPlacementTest, BelowAboveOrInside) {
  const QRectF screen(0, 0, 1440, 900);
  const QSizeF toolbar(500, 82);
  struct Row {
    const char* what;
    QRectF selection;
    std::optional<QRectF> chip;
    QPointF origin;
    bool styleBarAbove;
  };
  const Row rows[] = {
      {"room below", {300, 300, 600, 300}, std::nullopt, {500, 210}, false},
      {"little room below, more above", {300, 60, 600, 300}, std::nullopt, {500, 368}, true},
      {"48 below beats less above", {300, 56, 600, 790}, std::nullopt, {500, 8}, false},
      {"above, clear of the size chip", {300, 60, 600, 300}, QRectF(780, 364, 120, 26), {500, 396}, true},
      {"no room: inside near the bottom", {0, 20, 1440, 860}, std::nullopt, {932, 28}, true},
      {"kept 8 points from the left", {10, 300, 100, 100}, std::nullopt, {8, 210}, false},
      {"kept 8 points from the right", {1000, 300, 430, 100}, std::nullopt, {932, 210}, false},
  };
  for (const auto& row : rows) {
    const auto placement = ToolbarPlacement::place(screen, row.selection, toolbar, 400, row.chip);
    EXPECT_EQ(placement.origin, row.origin) << row.what;
    EXPECT_EQ(placement.styleBarAbove, row.styleBarAbove) << row.what;
  }
}

TEST(ToolbarPlacementTest, TooltipsStayInsideAndFlipAtTheEdges) {
  const QRectF screen(0, 0, 1440, 900);
  const QSizeF tip(120, 24);
  const QRectF mainBar(500, 300, 400, 40);
  EXPECT_EQ(ToolbarPlacement::tooltipOrigin(screen, mainBar, 600, tip, false), QPointF(600, 350));
  EXPECT_EQ(ToolbarPlacement::tooltipOrigin(screen, mainBar, 600, tip, true), QPointF(600, 266));
  EXPECT_EQ(ToolbarPlacement::tooltipOrigin(screen, mainBar, 1400, tip, false), QPointF(1316, 350));
  EXPECT_EQ(ToolbarPlacement::tooltipOrigin(screen, mainBar, -20, tip, false), QPointF(4, 350));
  // Near the bottom of the screen it flips to the other side of the main bar.
  EXPECT_EQ(ToolbarPlacement::tooltipOrigin(screen, QRectF(500, 10, 400, 40), 600, tip, true), QPointF(600, 60));
  EXPECT_EQ(ToolbarPlacement::tooltipOrigin(screen, QRectF(500, 850, 400, 40), 600, tip, false), QPointF(600, 816));
}

}  // namespace
}  // namespace pictavo
