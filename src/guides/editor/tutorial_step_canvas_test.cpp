// Editing a step on its canvas: fitting, the marker, redactions and the keys.
#include "guides/editor/tutorial_step_canvas.h"

#include "app/test_pictures.h"
#include "guides/tutorial_style.h"

#include "guides/guide_test_support.h"
#include "guides/tutorial_thumbnails.h"
#include "platform/testing/event_loop.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <limits>
#include <memory>

namespace pictavo {
namespace {

using Mode = TutorialStepCanvas::Mode;

class TutorialStepCanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    canvas_.resize(600, 400);
    TutorialStep step = guidetest::step(QStringLiteral("Click “Save”"), QSize(400, 200), QSizeF(200, 100));
    step.clickPoint = QPointF(50, 50);
    canvas_.show(step, 3, Qt::red);
    canvas_.onCommit = [this](const TutorialStep& committed) { commits_.push_back(committed); };
    canvas_.onModeChange = [this](Mode mode) { modes_.push_back(mode); };
  }

  // A point of the picture (y up) in the view.
  QPointF at(double x, double y) const { return canvas_.viewRect(QRectF(x, y, 0, 0)).topLeft(); }

  void mouse(QEvent::Type type, QPointF point) {
    QMouseEvent event(type, point, canvas_.mapToGlobal(point), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas_, &event);
  }
  void drag(QPointF from, QPointF to) {
    mouse(QEvent::MouseButtonPress, from);
    mouse(QEvent::MouseMove, to);
    mouse(QEvent::MouseButtonRelease, to);
  }
  void key(int code) {
    QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier);
    QApplication::sendEvent(&canvas_, &event);
  }

  TutorialStepCanvas canvas_;
  std::vector<TutorialStep> commits_;
  std::vector<Mode> modes_;
};

// The guides' decoding pool kept busy by two pictures still being decoded, so that new requests wait in line.
// Both decoding threads busy until let(): held only once both blocking jobs run, since a thread still busy with
// an earlier decode would otherwise take a queued request (they outrank these jobs) before the second one.
struct HeldPool {
  std::promise<void> release;
  std::shared_ptr<std::atomic<int>> running = std::make_shared<std::atomic<int>>(0);
  HeldPool() {
    std::shared_future<void> released = release.get_future().share();
    for (int i = 0; i < 2; ++i)
      TutorialThumbnails::decodePool().start(
          [released, running = running] {
            ++*running;
            released.wait();
          },
          std::numeric_limits<int>::max());
    EXPECT_TRUE(processEventsUntil([this] { return running->load() == 2; }));
  }
  void let() {
    release.set_value();
    TutorialThumbnails::decodePool().waitForDone();
  }
};

// Whether the step's picture was decoded at any of the sizes the canvas asks for.
bool decodedAtSomeSize(const TutorialStep& step) {
  for (int pixels = 256; pixels <= 8192; pixels += 256)
    if (!TutorialThumbnails::cachedImage(step, pixels).isNull()) return true;
  return false;
}

TEST_F(TutorialStepCanvasTest, ANewStepShowsItsThumbnailUntilItsPictureIsDecoded) {
  const TutorialStep next = guidetest::step(QStringLiteral("Next"), QSize(1600, 800), QSizeF(800, 400));
  // The step list has drawn its row.
  const QImage thumbnail = TutorialThumbnails::decodedImage(next, TutorialThumbnails::maxPixels);
  HeldPool held;
  canvas_.show(next, 4, Qt::red);
  EXPECT_EQ(canvas_.picture().size(), thumbnail.size()) << "never blank while the picture is decoded";
  held.let();
  ASSERT_TRUE(processEventsUntil([&] { return canvas_.picture().width() > thumbnail.width(); }));
}

TEST_F(TutorialStepCanvasTest, PicturesNoLongerWantedAreNotDecoded) {
  std::vector<TutorialStep> steps;
  for (int i = 0; i < 6; ++i)
    steps.push_back(guidetest::step(QStringLiteral("Step %1").arg(i), QSize(1200 + i, 600), QSizeF(600, 300)));
  HeldPool held;
  canvas_.setNearbySteps({steps[0], steps[1]});
  canvas_.show(steps[2], 3, Qt::red);
  // Moved on before any of them was decoded.
  canvas_.setNearbySteps({steps[3], steps[4]});
  canvas_.show(steps[5], 6, Qt::red);
  held.let();
  QCoreApplication::processEvents();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(decodedAtSomeSize(steps[std::size_t(i)])) << "left behind: " << i;
  for (int i = 3; i < 6; ++i) EXPECT_TRUE(decodedAtSomeSize(steps[std::size_t(i)])) << "wanted: " << i;
  EXPECT_TRUE(processEventsUntil([&] { return !canvas_.picture().isNull(); })) << "the step shown gets its picture";
}

TEST_F(TutorialStepCanvasTest, ThePictureFitsAtMostTwiceItsSize) {
  TutorialStep wide = guidetest::step(QStringLiteral("Wide"), QSize(100, 60), QSizeF(1000, 600));
  canvas_.show(wide, 1, Qt::red);
  const QRect fitted = canvas_.imageRect();
  EXPECT_NEAR(fitted.width(), 552, 1);
  EXPECT_NEAR(fitted.height(), 331.2, 1);
  EXPECT_NEAR(fitted.center().x(), 300, 1);
  EXPECT_NEAR(fitted.center().y(), 200, 1);
  canvas_.show(guidetest::step(QStringLiteral("Small"), QSize(100, 60), QSizeF(100, 60)), 1, Qt::red);
  EXPECT_EQ(canvas_.imageRect().size(), QSize(200, 120)) << "never more than twice";
}

TEST_F(TutorialStepCanvasTest, RingsOfAClickNearAnEdgeShowWhole) {
  std::vector<QImage> shots;
  for (const guidetest::EdgeClick& click : guidetest::edgeClicks) {
    TutorialStep step = guidetest::step(QString::fromUtf8(click.name), QSize(400, 200), QSizeF(200, 100));
    step.clickPoint = click.point;
    canvas_.show(step, 1, TutorialStyle::markerColors().front().color);
    ASSERT_TRUE(processEventsUntil([&] { return !canvas_.picture().isNull(); })) << click.name;
    const QImage shot = canvas_.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double radius = TutorialStyle::markerDiameter / 2 * canvas_.imageRect().width() / 200.0;
    const QPointF center = at(click.point.x(), click.point.y());
    EXPECT_FALSE(QRectF(canvas_.imageRect()).contains(QRectF(center - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius))))
        << click.name << ": the ring passes the picture's edge";
    EXPECT_EQ(guidetest::ringGaps(shot, center, radius), std::vector<int>{}) << click.name;
    shots.push_back(shot);
  }
  const QString path = testing::picturePath(QStringLiteral("guide-canvas-edge-rings.png"));
  EXPECT_TRUE(testing::sideBySide(shots).save(path)) << path.toStdString();
}

TEST_F(TutorialStepCanvasTest, PlacingTheMarkerCommitsOnlyInsideThePicture) {
  canvas_.setMode(Mode::placeMarker);
  mouse(QEvent::MouseButtonPress, QPointF(5, 5));
  mouse(QEvent::MouseButtonRelease, QPointF(5, 5));
  EXPECT_EQ(canvas_.mode(), Mode::normal);
  EXPECT_TRUE(commits_.empty()) << "outside the picture: placing is cancelled";

  canvas_.setMode(Mode::placeMarker);
  modes_.clear();
  mouse(QEvent::MouseButtonPress, at(150, 20));
  mouse(QEvent::MouseButtonRelease, at(150, 20));
  EXPECT_EQ(modes_, std::vector<Mode>{Mode::normal});
  ASSERT_EQ(commits_.size(), 1u);
  EXPECT_NEAR(commits_[0].clickPoint.x(), 150, 0.5);
  EXPECT_NEAR(commits_[0].clickPoint.y(), 20, 0.5);
}

TEST_F(TutorialStepCanvasTest, DraggingTheMarkerStopsAtTheEdgeAndAClickWithoutMovingCommitsNothing) {
  mouse(QEvent::MouseButtonPress, at(50, 50));
  mouse(QEvent::MouseButtonRelease, at(50, 50));
  EXPECT_TRUE(commits_.empty());
  drag(at(52, 48), at(500, -300));
  ASSERT_EQ(commits_.size(), 1u);
  EXPECT_EQ(commits_[0].clickPoint, QPointF(200, 0));
  EXPECT_EQ(canvas_.step()->clickPoint, QPointF(200, 0));
}

TEST_F(TutorialStepCanvasTest, RedactionsAreDrawnOutSelectedAndDeleted) {
  canvas_.setMode(Mode::redact);
  drag(at(120, 80), at(123, 70));
  EXPECT_TRUE(commits_.empty()) << "3 points wide: dropped";
  drag(at(120.2, 80.2), at(124.5, 75.5));
  ASSERT_EQ(commits_.size(), 1u);
  ASSERT_EQ(commits_[0].redactions.size(), 1);
  const QRectF added = commits_[0].redactions[0];
  EXPECT_EQ(added, added.toAlignedRect().toRectF()) << "on whole points";
  EXPECT_TRUE(added.contains(QRectF(120.2, 75.5, 4.3, 4.7)));
  EXPECT_EQ(canvas_.selectedRedaction(), 0);

  // A second one over the first: a click on the overlap picks the later.
  drag(at(110, 60), at(130, 90));
  canvas_.setMode(Mode::normal);
  mouse(QEvent::MouseButtonPress, at(122, 78));
  mouse(QEvent::MouseButtonRelease, at(122, 78));
  EXPECT_EQ(canvas_.selectedRedaction(), 1);
  key(Qt::Key_Delete);
  ASSERT_EQ(commits_.size(), 3u);
  EXPECT_EQ(commits_.back().redactions, QList<QRectF>{added});
  EXPECT_FALSE(canvas_.selectedRedaction());
}

TEST_F(TutorialStepCanvasTest, KeysNavigateAndEscapeLeavesTheMode) {
  std::vector<int> moves;
  canvas_.onNavigate = [&](int offset) { moves.push_back(offset); };
  key(Qt::Key_Left);
  key(Qt::Key_Right);
  EXPECT_EQ(moves, (std::vector<int>{-1, 1}));
  canvas_.setMode(Mode::redact);
  key(Qt::Key_Escape);
  EXPECT_EQ(canvas_.mode(), Mode::normal);
  EXPECT_EQ(modes_, (std::vector<Mode>{Mode::redact, Mode::normal}));
}

}  // namespace
}  // namespace pictavo
