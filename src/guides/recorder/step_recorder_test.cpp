#include "guides/recorder/step_recorder.h"

#include "foundation/presentation/capture_ui.h"
#include "guides/guide_test_support.h"
#include "guides/tutorial_library.h"
#include "platform/dispatch/dispatch_queue.h"
#include "guides/recorder/step_recorder_hud.h"
#include "guides/editor/tutorial_thumb_view.h"
#include "capture/overlay/hud/rec_pill_button.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "platform/display/desktop_coordinates.h"
#include "platform/display/fake_display_server.h"
#include "platform/testing/event_loop.h"

#include <gtest/gtest.h>

#include <future>

namespace pictavo {
namespace {

class StepRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_.setMonitors({{1, QStringLiteral("screen"), QRect(0, 0, 800, 600), true}});
    display::TopLevelWindow window;
    window.id = 5;
    window.frame = 6;
    window.pid = 999'999;
    window.className = QStringLiteral("Files");
    window.title = QStringLiteral("Home");
    window.geometry = window.frameGeometry = QRect(100, 100, 300, 200);
    window.viewable = true;
    display_.setWindows({{window, QColor(Qt::darkGreen)}});
    recorder_.hooks.display = [this] { return &display_; };
    recorder_.hooks.watchClicks = [this](std::function<void(const StepMouseEvent&)> handler) {
      clicks_ = std::move(handler);
      return std::make_shared<int>(0);
    };
    recorder_.hooks.saveGuide = [this](const TutorialDocument& guide) -> std::expected<void, StoreError> {
      ++saves_;
      return {};
    };
    recorder_.hooks.openGuide = [this](const TutorialDocument& guide) { opened_ = guide; };
  }

  void click(QPoint pixel, std::uint32_t button = 1, Qt::KeyboardModifiers modifiers = {}) {
    time_ += 1000;
    clicks_({true, button, pixel, false, time_, modifiers});
    clicks_({false, button, pixel, false, time_ + 50, modifiers});
  }

  bool settled() {
    return processEventsUntil([&] { return recorder_.pending() == 0; });
  }

  display::FakeDisplayServer display_{QSize(800, 600)};
  StepRecorder recorder_;
  std::function<void(const StepMouseEvent&)> clicks_;
  std::uint32_t time_ = 0;
  std::atomic<int> saves_ = 0;
  std::optional<TutorialDocument> opened_;
};

TEST_F(StepRecorderTest, StepPicturesShowThePointerAsTheShowCursorSettingSays) {
  for (const bool shows : {true, false}) {
    recorder_.hooks.showsCursor = [shows] { return shows; };
    recorder_.start();
    click(QPoint(150, 250));
    ASSERT_TRUE(settled());
    EXPECT_EQ(display_.lastShowsCursor(), shows);
    recorder_.stop();
  }
}

TEST_F(StepRecorderTest, EachClickBecomesAStepCroppedToTheClickedWindow) {
  recorder_.start();
  ASSERT_TRUE(recorder_.isRecording());
  EXPECT_TRUE(std::holds_alternative<CaptureActivity::Recording>(ActivityMonitor::shared().current().value));
  click(QPoint(150, 250));
  click(QPoint(700, 20), 3);
  click(QPoint(120, 120), 1, Qt::AltModifier | Qt::ShiftModifier);
  ASSERT_TRUE(settled());
  const auto& steps = recorder_.guide().steps;
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].sequence, 0);
  EXPECT_EQ(steps[0].logicalSize, QSizeF(300, 200));
  EXPECT_EQ(steps[0].clickPoint, QPointF(50, 50)) << "from the picture's bottom-left corner";
  EXPECT_EQ(steps[0].screenPoint, QPointF(150, 250));
  EXPECT_EQ(steps[0].appName, QStringLiteral("Files"));
  EXPECT_EQ(steps[0].title, QStringLiteral("Click in Files"));
  EXPECT_EQ(steps[0].pixelSize(), QSize(300, 200));
  EXPECT_EQ(QImage::fromData(steps[0].imagePNG).pixelColor(10, 10), QColor(Qt::darkGreen));
  EXPECT_EQ(steps[1].logicalSize, QSizeF(800, 600)) << "no window: the whole screen";
  EXPECT_EQ(steps[1].title, QStringLiteral("Right-click at (700, 20)"));
  EXPECT_TRUE(steps[1].isRightClick);
  EXPECT_EQ(steps[2].modifiers, QStringLiteral("⌥⇧"));
  EXPECT_TRUE(steps[2].title.startsWith(QStringLiteral("Alt+Shift-click"))) << steps[2].title.toStdString();
  EXPECT_TRUE(steps[0].isValid());

  recorder_.stop();
  ASSERT_TRUE(processEventsUntil([&] { return opened_.has_value(); }));
  EXPECT_EQ(opened_->steps.size(), 3u);
  EXPECT_GE(saves_, 1);
  EXPECT_FALSE(recorder_.activity());
  EXPECT_TRUE(std::holds_alternative<CaptureActivity::Idle>(ActivityMonitor::shared().current().value));
}

// On a screen of two pixels a point, steps are measured in points as the screen shows them, and the clicked
// window is one that is listed and shows at least 20 × 20 points on the screen; the picture keeps its pixels.
TEST_F(StepRecorderTest, StepsAreMeasuredInPointsAtTwoPixelsAPoint) {
  recorder_.hooks.coordinates = [](display::DisplayServer& server) {
    return display::DesktopCoordinates({{server.monitors().front(), 2.0}});
  };
  display::TopLevelWindow files;
  files.id = 5;
  files.frame = 6;
  files.pid = 999'999;
  files.className = QStringLiteral("Files");
  files.geometry = files.frameGeometry = QRect(100, 100, 300, 200);
  files.viewable = true;
  display::TopLevelWindow tiny = files;  // 15 × 15 points
  tiny.id = 9;
  tiny.frame = 10;
  tiny.className = QStringLiteral("Tiny");
  tiny.geometry = tiny.frameGeometry = QRect(500, 400, 30, 30);
  display::TopLevelWindow edge = files;  // 50 × 50 points, but only 16 of them across on the screen
  edge.id = 11;
  edge.frame = 12;
  edge.className = QStringLiteral("Edge");
  edge.geometry = edge.frameGeometry = QRect(768, 300, 100, 100);
  display_.setWindows({{tiny, QColor(Qt::blue)}, {edge, QColor(Qt::yellow)}, {files, QColor(Qt::darkGreen)}});
  recorder_.start();
  click(QPoint(150, 250));
  click(QPoint(510, 410));
  click(QPoint(780, 320));
  ASSERT_TRUE(settled());
  const auto& steps = recorder_.guide().steps;
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].logicalSize, QSizeF(150, 100));
  EXPECT_EQ(steps[0].clickPoint, QPointF(25, 25)) << "from the picture's bottom-left corner";
  EXPECT_EQ(steps[0].screenPoint, QPointF(75, 125));
  EXPECT_EQ(steps[0].pixelSize(), QSize(300, 200));
  EXPECT_EQ(steps[0].appName, QStringLiteral("Files"));
  for (const std::size_t i : {std::size_t(1), std::size_t(2)}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(steps[i].logicalSize, QSizeF(400, 300)) << "too little of it: the whole screen";
    EXPECT_EQ(steps[i].pixelSize(), QSize(800, 600));
    EXPECT_FALSE(steps[i].appName);
  }
}

// The screen as it was at the click: a window that comes up over it afterwards, such as the ripple of the next
// click while this picture waits its turn to be encoded, is not in it.
TEST_F(StepRecorderTest, AStepPictureShowsTheScreenAsItWasAtTheClick) {
  recorder_.start();
  click(QPoint(150, 250));
  display::TopLevelWindow later;
  later.id = 7;
  later.frame = 8;
  later.geometry = later.frameGeometry = QRect(100, 100, 300, 200);
  later.viewable = true;
  display_.setWindows({{later, QColor(Qt::red)}});
  ASSERT_TRUE(settled());
  ASSERT_EQ(recorder_.guide().steps.size(), 1u);
  EXPECT_EQ(QImage::fromData(recorder_.guide().steps[0].imagePNG).pixelColor(10, 10), QColor(Qt::darkGreen));
}

TEST_F(StepRecorderTest, DoubleClicksOwnWindowsAndLoneReleasesMakeNoStep) {
  recorder_.start();
  clicks_({false, 1, QPoint(150, 150), false, 10, {}});  // its press came before the recording
  clicks_({true, 1, QPoint(150, 150), true, 20, {}});
  clicks_({false, 1, QPoint(150, 150), true, 30, {}});
  clicks_({true, 1, QPoint(150, 150), false, 5000, {}});
  clicks_({false, 1, QPoint(150, 150), false, 5050, {}});
  clicks_({true, 1, QPoint(151, 150), false, 5100, {}});
  clicks_({false, 1, QPoint(151, 150), false, 5150, {}});
  ASSERT_TRUE(settled());
  EXPECT_EQ(recorder_.guide().steps.size(), 1u) << "the double click's first click only";
}

TEST_F(StepRecorderTest, NineFastClicksPauseTheRecordingAndLateStepsKeepClickOrder) {
  recorder_.start();
  for (int i = 0; i < 9; ++i) click(QPoint(150 + i, 250));
  EXPECT_TRUE(recorder_.isPaused());
  EXPECT_EQ(recorder_.pending(), 8);
  click(QPoint(10, 10));  // paused: ignored
  ASSERT_TRUE(settled());
  const auto& steps = recorder_.guide().steps;
  ASSERT_EQ(steps.size(), 8u);
  for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i].screenPoint, QPointF(150 + double(i), 250));
  recorder_.togglePause();
  EXPECT_FALSE(recorder_.isPaused());
}

TEST_F(StepRecorderTest, AContinuedGuideContinuesItsSequenceAndAFullOneStartsFull) {
  TutorialDocument guide = guidetest::guide(QStringLiteral("Continued"), 5);
  recorder_.start(guide);
  click(QPoint(150, 250));
  ASSERT_TRUE(settled());
  EXPECT_EQ(recorder_.guide().steps.back().sequence, 5);
  recorder_.stop();

  recorder_.start(guidetest::guide(QStringLiteral("Full"), TutorialDocument::maxSteps));
  EXPECT_TRUE(recorder_.isFull());
  EXPECT_TRUE(recorder_.isPaused());
  recorder_.togglePause();
  EXPECT_TRUE(recorder_.isPaused()) << "a full guide only shows its notice again";
  recorder_.stop();
}

// A large guide still being written: stopping and discarding go on at once, and the editor opens once it is.
TEST_F(StepRecorderTest, StoppingAndDiscardingDoNotWaitForTheSaveQueue) {
  for (const bool discarding : {false, true}) {
    opened_.reset();
    const TutorialDocument original = guidetest::guide(QStringLiteral("Continued"), 1);
    recorder_.start(original);
    click(QPoint(150, 250));
    ASSERT_TRUE(settled());
    CaptureUI::Presenter presenter;
    presenter.confirm = [](const QString&, const QString&, const QString&, const QString&) { return true; };
    CaptureUI::setPresenter(presenter);
    std::promise<void> written;
    TutorialLibrary::saveQueue().async([finished = written.get_future().share()] { finished.wait(); });
    if (discarding) recorder_.discard();
    else recorder_.stop();
    EXPECT_FALSE(recorder_.isRecording());
    EXPECT_FALSE(opened_) << "opened before the queued write was done";
    written.set_value();
    EXPECT_TRUE(processEventsUntil([&] { return opened_.has_value(); }));
    CaptureUI::setPresenter({});
  }
}

TEST_F(StepRecorderTest, AFailedGrabPausesWithAProblem) {
  recorder_.start();
  display_.failGrabs(1);
  click(QPoint(150, 250));
  ASSERT_TRUE(settled());
  EXPECT_TRUE(recorder_.guide().steps.empty());
  EXPECT_TRUE(recorder_.isPaused());
  recorder_.stop();
  EXPECT_FALSE(opened_) << "no steps: nothing opens";
}

TEST_F(StepRecorderTest, QuittingWaitsForPendingStepsAndSavesOnce) {
  recorder_.start();
  click(QPoint(150, 250));
  click(QPoint(160, 250));
  std::vector<bool> replies;
  recorder_.prepareForQuit([&](bool saved) { replies.push_back(saved); });
  recorder_.prepareForQuit([&](bool saved) { replies.push_back(saved); });
  EXPECT_FALSE(recorder_.isRecording());
  ASSERT_TRUE(processEventsUntil([&] { return replies.size() == 2; }));
  EXPECT_EQ(replies, (std::vector<bool>{true, true}));
  EXPECT_FALSE(opened_) << "quitting opens no editor";
  std::optional<bool> idle;
  recorder_.prepareForQuit([&](bool saved) { idle = saved; });
  EXPECT_EQ(idle, true);
}

TEST_F(StepRecorderTest, TitlesFromTheAccessibilityBusReplaceTheFirstTitleBeforeOrAfterTheStepIsStored) {
  using Done = std::function<void(std::optional<QString>, std::optional<QString>)>;
  std::vector<Done> lookups;
  recorder_.hooks.describeElement = [&](QPoint, std::optional<std::uint32_t> process, Done done) {
    EXPECT_EQ(process, 999'999u) << "the clicked window's process";
    lookups.push_back(std::move(done));
    return true;
  };
  recorder_.start();
  click(QPoint(150, 250));
  ASSERT_EQ(lookups.size(), 1u);
  lookups[0](QStringLiteral("Save"), QStringLiteral("push button"));
  ASSERT_TRUE(settled());
  EXPECT_EQ(recorder_.guide().steps[0].title, QStringLiteral("Click “Save”")) << "arrived while pending";

  click(QPoint(160, 250));
  ASSERT_TRUE(settled());
  EXPECT_EQ(recorder_.guide().steps[1].title, QStringLiteral("Click in Files"));
  const int savesBefore = saves_;
  lookups[1](std::nullopt, QStringLiteral("push button"));
  EXPECT_EQ(recorder_.guide().steps[1].title, QStringLiteral("Click the push button in Files")) << "arrived late";
  EXPECT_TRUE(processEventsUntil([&] { return saves_ > savesBefore; })) << "and saved once more";

  click(QPoint(170, 250));
  ASSERT_TRUE(settled());
  lookups[2](std::nullopt, std::nullopt);
  EXPECT_EQ(recorder_.guide().steps[2].title, QStringLiteral("Click in Files")) << "nothing found keeps the first";
  recorder_.stop();
  recorder_.start();
  click(QPoint(150, 250));
  ASSERT_TRUE(settled());
  lookups[2](QStringLiteral("Old"), std::nullopt);
  EXPECT_EQ(recorder_.guide().steps[0].title, QStringLiteral("Click in Files")) << "an earlier session's title is dropped";
  recorder_.stop();
}

TEST_F(StepRecorderTest, TheHUDFollowsTheRecordingAndItsButtonsDriveIt) {
  recorder_.start();
  StepRecorderHUD& hud = recorder_.hud();
  EXPECT_TRUE(hud.capsule()->isVisible());
  EXPECT_EQ(hud.cardTitleText(), QStringLiteral("Click anywhere to record a step"));
  click(QPoint(150, 250));
  ASSERT_TRUE(settled());
  EXPECT_EQ(hud.countText(), QStringLiteral("1 step"));
  EXPECT_EQ(hud.cardTitleText(), QStringLiteral("Step 1 · Click in Files"));
  EXPECT_FALSE(hud.thumbnail()->image().isNull());
  EXPECT_LE(std::max(hud.thumbnail()->image().width(), hud.thumbnail()->image().height()), 192);

  hud.pauseButton()->click();
  EXPECT_TRUE(recorder_.isPaused());
  EXPECT_EQ(hud.statusText(), QStringLiteral("Paused"));
  hud.pauseButton()->click();
  EXPECT_FALSE(recorder_.isPaused());
  hud.finishButton()->click();
  EXPECT_FALSE(hud.capsule()->isVisible());
  ASSERT_TRUE(processEventsUntil([&] { return opened_.has_value(); }));
  EXPECT_EQ(opened_->steps.size(), 1u);
}

TEST_F(StepRecorderTest, DiscardAsksThenThrowsTheSessionAwayAndRestoresAContinuedGuide) {
  int asked = 0;
  bool answer = false;
  CaptureUI::Presenter presenter;
  presenter.confirm = [&](const QString& title, const QString&, const QString& confirmTitle, const QString&) {
    ++asked;
    EXPECT_EQ(title, QStringLiteral("Discard this recording?"));
    EXPECT_EQ(confirmTitle, QStringLiteral("Discard"));
    return answer;
  };
  CaptureUI::setPresenter(presenter);
  const TutorialDocument original = guidetest::guide(QStringLiteral("Continued"), 2);
  std::vector<TutorialDocument> saved;
  recorder_.hooks.saveGuide = [&](const TutorialDocument& guide) -> std::expected<void, StoreError> {
    saved.push_back(guide);
    return {};
  };
  recorder_.start(original);
  recorder_.discard();
  EXPECT_EQ(asked, 0) << "nothing recorded yet: nothing to ask";
  EXPECT_FALSE(recorder_.isRecording());
  ASSERT_TRUE(processEventsUntil([&] { return opened_.has_value(); }));
  EXPECT_EQ(*opened_, original);

  opened_.reset();
  recorder_.start(original);
  click(QPoint(150, 250));
  ASSERT_TRUE(settled());
  recorder_.hud().discardButton()->click();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(recorder_.isRecording()) << "refused: the recording goes on";
  answer = true;
  recorder_.discard();
  EXPECT_FALSE(recorder_.isRecording());
  EXPECT_EQ(recorder_.guide(), original);
  ASSERT_TRUE(processEventsUntil([&] { return opened_.has_value(); }));
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(saved.back(), original) << "the guide is written back as it was";
  EXPECT_FALSE(recorder_.hud().capsule()->isVisible());
  CaptureUI::setPresenter({});
}

}  // namespace
}  // namespace pictavo
