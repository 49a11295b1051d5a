// Leaves build/test/scrolling-hud.png: the panel while scrolling, paused, at the end, warning of a low overlap
// and at the size limit, then the mask over the screen with its hatched sticky bands.
#include "app/test_pictures.h"
#include "capture/overlay/testing/rendered_view.h"
#include "capture/scrolling/scroll_controller_fixture.h"
#include "foundation/widgets/layout/accessibility_audit.h"

namespace pictavo {
namespace {

using ScrollHUDPictures = testsupport::ScrollControllerFixture;

QImage panelPicture(ScrollCaptureController& controller) {
  QWidget* panel = controller.panel();
  // Lets fades and the warning's rise finish.
  processEventsUntil([] { return false; }, std::chrono::milliseconds(450));
  EXPECT_EQ(accessibilityProblems(panel).join(u'\n').toStdString(), "");
  return testing::renderedView(*panel, QColor(90, 110, 140));
}

TEST_F(ScrollHUDPictures, States) {
  std::vector<QImage> shots;
  fake.stickyHeader = 60;
  start();
  controller.startAutoScroll();
  ASSERT_TRUE(runUntil([&] { return controller.stitched()->frameCount >= 3; }));
  EXPECT_TRUE(controller.automatic());
  shots.push_back(panelPicture(controller));

  // The mask over the screen, its sticky header found.
  QImage screen = fake.shown();
  {
    QPainter painter(&screen);
    processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
    ScrollMaskView* mask = controller.maskView();
    ASSERT_GE(mask->headerHeight, 60);
    mask->resize(screen.size());
    mask->render(&painter, {}, {}, QWidget::DrawChildren);
  }

  controller.toggleAuto();
  EXPECT_FALSE(controller.automatic());
  shots.push_back(panelPicture(controller));

  controller.startAutoScroll();
  ASSERT_TRUE(runUntil([&] { return !controller.automatic(); }));
  EXPECT_TRUE(controller.note());
  shots.push_back(panelPicture(controller));
  controller.cancel();

  fake.offset = 0;
  start();
  fake.offset = 410;
  controller.addFrame();
  ASSERT_TRUE(runUntil([&] { return !controller.busy(); }));
  ASSERT_TRUE(controller.problem());
  EXPECT_EQ(controller.problem()->kind, ScrollCaptureController::ProblemKind::lowOverlap);
  shots.push_back(panelPicture(controller));
  controller.cancel();

  // A narrow page long enough to reach the 60,000-pixel limit, seen through a tall area: each frame brings close
  // to two thirds of it, so the limit comes in some thirty frames.
  fake.stickyHeader = 0;
  fake.page = testsupport::scrollPage(40, 61'000);
  fake.place(QSize(800, 3100), QRect(100, 50, 40, 3000));
  fake.offset = 0;
  fake.pixelsPerClick = 1980;
  start();
  controller.startAutoScroll();
  ASSERT_TRUE(runUntil([&] { return controller.problem().has_value(); }, 4000));
  EXPECT_EQ(controller.problem()->kind, ScrollCaptureController::ProblemKind::limit);
  EXPECT_LE(controller.stitched()->frameBottoms.back(), 60'000);
  shots.push_back(panelPicture(controller));
  controller.cancel();

  shots.push_back(screen);
  const QString path = testing::picturePath(QStringLiteral("scrolling-hud.png"));
  ASSERT_TRUE(testing::sideBySide(shots).save(path)) << path.toStdString();
}

}  // namespace
}  // namespace pictavo
