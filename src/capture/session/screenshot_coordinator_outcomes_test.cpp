#include "capture/session/model/capture_options.h"
#include "capture/session/session_test_support.h"
#include "capture/store/capture_work.h"
#include "foundation/files/disk_space.h"
#include "foundation/presentation/capture_ui.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

class OutcomesTest : public SessionFixture {
 protected:
  CaptureSelection areaSelection(QColor colour = Qt::magenta) {
    CaptureSelection selection;
    selection.image = picture({40, 30}, colour);
    selection.logicalSize = QSizeF(40, 30);
    selection.title = QStringLiteral("Screenshot");
    return selection;
  }
  CaptureDocument document() { return *CaptureDocument::make(picture({8, 8}), QSizeF(8, 8), {}, "t", CaptureKind::area, {}); }

  // Runs capture work and the main queue until `done`.
  void settle(const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
      drain();
      std::this_thread::sleep_for(1ms);
    }
  }
};

TEST_F(OutcomesTest, EachOutcomeReachesItsServiceAndAMissingOneSaysNotAvailable) {
  const ScreenInfo screen{1, QRectF(0, 0, 1920, 1080), 1, "A"};
  std::vector<QString> scrolls;
  services_.startScrolling = [&](const ScreenInfo&, const QRectF&, const QImage&, std::optional<AfterCapture>) {
    scrolls.push_back("started");
  };
  coordinator_->dispatch(SessionOutcome::Delivered{document(), AfterCapture::pin, ClipboardRequest::begin()}, false);
  coordinator_->dispatch(SessionOutcome::Recorded{document()}, false);
  coordinator_->dispatch(SessionOutcome::Pinned{picture({8, 8}), QRectF(0, 0, 8, 8), QUuid::createUuid()}, false);
  coordinator_->dispatch(SessionOutcome::Recognized{picture({8, 8}), ClipboardRequest::begin()}, false);
  coordinator_->dispatch(SessionOutcome::Recognized{picture({8, 8}), std::nullopt}, false);
  coordinator_->dispatch(SessionOutcome::Beautified{document()}, false);
  coordinator_->dispatch(SessionOutcome::Scrolling{screen, QRectF(0, 0, 10, 10), QImage(), std::nullopt}, false);
  ASSERT_EQ(delivered_.size(), 1u);
  EXPECT_EQ(delivered_[0].then, AfterCapture::pin);
  EXPECT_FALSE(delivered_[0].autoBeautify);
  EXPECT_EQ(recorded_.size(), 1u);
  EXPECT_EQ(pinned_.size(), 1u);
  EXPECT_EQ(textCopies_, 1);
  EXPECT_EQ(textWindows_, 1);
  EXPECT_EQ(beautified_.size(), 1u);
  EXPECT_EQ(scrolls.size(), 1u);
  EXPECT_TRUE(unavailable_.empty());

  services_.startScrolling = {};
  services_.openBeautify = {};
  coordinator_->dispatch(SessionOutcome::Scrolling{screen, QRectF(0, 0, 10, 10), QImage(), std::nullopt}, false);
  coordinator_->dispatch(SessionOutcome::Beautified{document()}, false);
  EXPECT_EQ(unavailable_, (std::vector<QString>{"Scrolling capture", "Image editor"}));
}

TEST_F(OutcomesTest, AHistoryFailureIsShown) {
  services_.record = [](const CaptureDocument&, std::function<void(std::optional<PlatformError>)> done) {
    done(PlatformError::fileWriteOutOfSpace("/history"));
  };
  coordinator_->dispatch(SessionOutcome::Recorded{document()}, false);
  EXPECT_EQ(errors_, std::vector<QString>{PlatformError::fileWriteOutOfSpace("/history").message()});
}

TEST_F(OutcomesTest, AHistoryOnlyCaptureOnAFullDiskShowsTheDiskCard) {
  std::vector<CaptureNotice> notices;
  CaptureUI::setPresenter({.showNotice = [&](const CaptureNotice& notice) { notices.push_back(notice); }});
  DiskSpace::setCapacityProvider(
      [](const std::filesystem::path&, std::int64_t) { return std::optional<std::int64_t>(0); });
  const SessionServices live = SessionServices::defaults();
  services_.record = live.record;
  services_.presentError = live.presentError;
  coordinator_->dispatch(SessionOutcome::Recorded{document()}, false);
  settle([&] { return !notices.empty(); });
  DiskSpace::setCapacityProvider({});
  CaptureUI::setPresenter({});
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].title, QStringLiteral("Not enough disk space"));
  EXPECT_EQ(notices[0].key, QStringLiteral("disk.full"));
  EXPECT_EQ(notices[0].autoDismiss, 12);
}

TEST_F(OutcomesTest, DoneDeliversWithTheActionTheSessionWasStartedWith) {
  coordinator_->start(CaptureMode::area, AfterCapture::save, 0);
  completeGrab(0);
  CaptureSelection selection = areaSelection();
  selection.skipsAutoBeautify = true;
  coordinator_->canvasDidFinish(selection);
  EXPECT_TRUE(coordinator_->panels().empty());  // the overlay goes before any slow work
  settle([&] { return !delivered_.empty(); });
  ASSERT_EQ(delivered_.size(), 1u);
  EXPECT_EQ(delivered_[0].then, AfterCapture::save);
  EXPECT_FALSE(delivered_[0].autoBeautify);
  EXPECT_EQ(delivered_[0].document.renderImage().value().pixelColor(3, 3), QColor(Qt::magenta));
}

TEST_F(OutcomesTest, InsertionTakesTheDocumentAndNothingElseSeesIt) {
  std::optional<CaptureDocument> inserted;
  ASSERT_TRUE(coordinator_->captureForInsertion([&](auto result) { inserted = result.value(); }));
  completeGrab(0);
  coordinator_->canvasDidFinish(areaSelection());
  settle([&] { return inserted.has_value(); });
  ASSERT_TRUE(inserted);
  EXPECT_TRUE(delivered_.empty());
  EXPECT_TRUE(recorded_.empty());
}

TEST_F(OutcomesTest, PinAndItsHistoryEntryShareTheDocument) {
  openSession();
  coordinator_->canvasDidRequestPin(areaSelection(), QRectF(10, 10, 40, 30));
  settle([&] { return !pinned_.empty() && !recorded_.empty(); });
  ASSERT_EQ(pinned_.size(), 1u);
  ASSERT_EQ(recorded_.size(), 1u);
  EXPECT_EQ(pinned_[0], recorded_[0].id);
}

TEST_F(OutcomesTest, TextModeCopiesAtOnceWithoutHistoryTheToolbarButtonKeepsIt) {
  CaptureOptions(settings_).setCopyTextAtOnce(true);
  openSession(CaptureMode::text);
  coordinator_->canvasDidRequestText(areaSelection());
  settle([&] { return textCopies_ > 0; });
  EXPECT_EQ(textCopies_, 1);
  EXPECT_TRUE(recorded_.empty());

  openSession(CaptureMode::area);
  coordinator_->canvasDidRequestText(areaSelection());
  settle([&] { return textWindows_ > 0 && !recorded_.empty(); });
  EXPECT_EQ(textWindows_, 1);
  EXPECT_EQ(recorded_.size(), 1u);
}

TEST_F(OutcomesTest, BeautifyFilesThenOpensTheEditorWithTheSavedStyle) {
  openSession();
  coordinator_->canvasDidRequestBeautify(areaSelection());
  settle([&] { return !beautified_.empty(); });
  ASSERT_EQ(recorded_.size(), 1u);
  ASSERT_EQ(beautified_.size(), 1u);
  EXPECT_TRUE(beautified_[0].beautify.has_value());
  EXPECT_EQ(recorded_[0].id, beautified_[0].id);
}

TEST_F(OutcomesTest, BeautifyOpensTheEditorOnlyOnceTheHistorySaveHasLanded) {
  struct Case {
    std::optional<PlatformError> saveError;
    std::vector<QString> errors;
  };
  const PlatformError full = PlatformError::fileWriteOutOfSpace("/history");
  for (const Case& c : {Case{std::nullopt, {}}, Case{full, {full.message()}}}) {
    errors_.clear();
    beautified_.clear();
    std::vector<std::function<void(std::optional<PlatformError>)>> saves;
    services_.record = [&](const CaptureDocument&, std::function<void(std::optional<PlatformError>)> done) {
      saves.push_back(std::move(done));
    };
    openSession();
    coordinator_->canvasDidRequestBeautify(areaSelection());
    settle([&] { return !saves.empty(); });
    ASSERT_EQ(saves.size(), 1u);
    drain();
    EXPECT_TRUE(beautified_.empty()) << "the editor opened before the save landed";
    saves[0](c.saveError);
    ASSERT_EQ(beautified_.size(), 1u);  // a failed save still opens the capture, unsaved
    EXPECT_EQ(errors_, c.errors);
  }
}

TEST_F(OutcomesTest, AWindowWhoseLiveGrabFailsIsDeliveredFromTheFrozenPicture) {
  openSession(CaptureMode::window);
  const DetectedWindow window{42, QStringLiteral("Files"), QString(), QRectF(100, 100, 300, 200)};
  coordinator_->canvasDidPickWindow(window);
  EXPECT_TRUE(coordinator_->isCapturing());  // held until the window grab returns
  ASSERT_EQ(windowGrabs_.size(), 1u);
  windowGrabs_[0]({});
  settle([&] { return !delivered_.empty(); });
  ASSERT_EQ(delivered_.size(), 1u);
  EXPECT_EQ(delivered_[0].document.renderImage().value().size(), QSize(300, 200));
  EXPECT_FALSE(coordinator_->isCapturing());
}

TEST_F(OutcomesTest, AWindowGrabNamesTheOwnerWhenTheTitleIsEmpty) {
  openSession(CaptureMode::window);
  coordinator_->start(CaptureMode::window, AfterCapture::copy, 0);  // ignored: a session runs
  const DetectedWindow window{42, QStringLiteral("Files"), QString(), QRectF(100, 100, 300, 200)};
  coordinator_->canvasDidPickWindow(window);
  windowGrabs_.at(0)({picture({600, 400}), 2.0, std::nullopt});
  ASSERT_EQ(delivered_.size(), 1u);
  EXPECT_EQ(delivered_[0].document.title, QStringLiteral("Files"));
  EXPECT_EQ(delivered_[0].document.sourceApp, QStringLiteral("Files"));
  EXPECT_EQ(delivered_[0].document.logicalSize, QSizeF(300, 200));
  EXPECT_EQ(delivered_[0].document.kind, CaptureKind::window);
}

// The frozen picture showed the window with the focus it had; the overlay took the focus, and the window drew
// itself grey meanwhile. It gets the focus back, and its grab is taken once it looks as the picture showed it.
TEST_F(OutcomesTest, APickedWindowIsGrabbedOnceItLooksAsTheFrozenPictureShowedIt) {
  const ScreenCaptureManager::WindowImage grey{picture({300, 200}, Qt::lightGray), 1.0, std::nullopt};
  const ScreenCaptureManager::WindowImage seen{picture({300, 200}), 1.0, std::nullopt};
  const DetectedWindow window{42, QStringLiteral("Files"), QStringLiteral("x"), QRectF(100, 100, 300, 200)};
  focused_ = 77;
  openSession(CaptureMode::window);
  focused_ = 9;  // the overlay's own panel
  coordinator_->canvasDidPickWindow(window);
  EXPECT_EQ(focusedBack_, (std::vector<std::pair<std::uint32_t, std::size_t>>{{77, 0}}));
  ASSERT_EQ(windowGrabs_.size(), 1u);
  windowGrabs_[0](grey);
  EXPECT_TRUE(delivered_.empty());
  timers_.advance(30ms);
  ASSERT_EQ(windowGrabs_.size(), 2u);
  windowGrabs_[1](seen);
  settle([&] { return !delivered_.empty(); });
  ASSERT_EQ(delivered_.size(), 1u);
  EXPECT_EQ(delivered_[0].document.renderImage().value().pixelColor(150, 100), QColor(Qt::darkCyan));
  EXPECT_EQ(windowGrabs_.size(), 2u);
  EXPECT_FALSE(coordinator_->isCapturing());
}

TEST_F(OutcomesTest, APickedWindowThatNeverLooksAsSeenIsGrabbedAsItIsAfterAWhile) {
  const ScreenCaptureManager::WindowImage grey{picture({300, 200}, Qt::lightGray), 1.0, std::nullopt};
  openSession(CaptureMode::window);
  coordinator_->canvasDidPickWindow({42, QStringLiteral("Player"), QStringLiteral("x"), QRectF(100, 100, 300, 200)});
  // Nobody had the focus: none is given.
  EXPECT_TRUE(focusedBack_.empty());
  for (int look = 0; look < 100 && delivered_.empty(); ++look) {
    ASSERT_EQ(windowGrabs_.size(), std::size_t(look + 1));
    windowGrabs_.back()(grey);
    timers_.advance(30ms);
    settle([&] { return !delivered_.empty() || windowGrabs_.size() > std::size_t(look + 1); });
  }
  ASSERT_EQ(delivered_.size(), 1u);
  // Looked at for a while, not for ever.
  EXPECT_GT(windowGrabs_.size(), 5u);
  EXPECT_LE(windowGrabs_.size(), 30u);
  EXPECT_EQ(delivered_[0].document.renderImage().value().pixelColor(150, 100), QColor(Qt::lightGray));
}

// A window clicked in area mode and finished with Done waits for its looks as a picked window does.
TEST_F(OutcomesTest, AWindowSelectionFinishedInAreaModeIsGrabbedOnceItLooksAsSeen) {
  focused_ = 77;
  openSession(CaptureMode::area);
  CaptureSelection selection = areaSelection();
  selection.windowID = 42;
  selection.kind = CaptureKind::window;
  coordinator_->canvasDidFinish(selection);
  EXPECT_EQ(focusedBack_, (std::vector<std::pair<std::uint32_t, std::size_t>>{{77, 0}}));
  ASSERT_EQ(windowGrabs_.size(), 1u);
  windowGrabs_[0]({picture({40, 30}, Qt::lightGray), 1.0, std::nullopt});
  timers_.advance(30ms);
  ASSERT_EQ(windowGrabs_.size(), 2u);
  windowGrabs_[1]({picture({40, 30}, Qt::magenta), 1.0, std::nullopt});
  settle([&] { return !delivered_.empty(); });
  ASSERT_EQ(delivered_.size(), 1u);
  EXPECT_EQ(delivered_[0].document.renderImage().value().pixelColor(3, 3), QColor(Qt::magenta));
}

// A large window's looks are compared on the capture queue, not on the interface thread.
TEST_F(OutcomesTest, ALargeWindowsLooksAreComparedOnTheCaptureQueue) {
  openSession(CaptureMode::area);
  CaptureSelection selection = areaSelection();
  selection.image = picture({2100, 2000});
  selection.logicalSize = QSizeF(2100, 2000);
  selection.windowID = 42;
  selection.kind = CaptureKind::window;
  coordinator_->canvasDidFinish(selection);
  ASSERT_EQ(windowGrabs_.size(), 1u);
  const int pending = CaptureWork::pendingCount();
  windowGrabs_[0]({picture({2100, 2000}, Qt::lightGray), 1.0, std::nullopt});
  EXPECT_EQ(CaptureWork::pendingCount(), pending + 1);
  settle([&] { return CaptureWork::pendingCount() == pending; });
  timers_.advance(30ms);
  ASSERT_EQ(windowGrabs_.size(), 2u);
  windowGrabs_[1]({picture({2100, 2000}), 1.0, std::nullopt});
  EXPECT_TRUE(delivered_.empty());
  settle([&] { return !delivered_.empty(); });
  ASSERT_EQ(delivered_.size(), 1u);
  EXPECT_EQ(windowGrabs_.size(), 2u);
}

TEST_F(OutcomesTest, AWindowShownWithThePointerIsComparedWithoutItAndGrabbedWithIt) {
  settings_.setShowCursor(true);
  const ScreenCaptureManager::WindowImage seen{picture({300, 200}), 1.0, std::nullopt};
  const ScreenCaptureManager::WindowImage pointed{picture({300, 200}, Qt::yellow), 1.0, std::nullopt};
  openSession(CaptureMode::window);
  coordinator_->canvasDidPickWindow({42, QStringLiteral("Files"), QStringLiteral("x"), QRectF(100, 100, 300, 200)});
  ASSERT_EQ(windowGrabs_.size(), 1u);
  EXPECT_FALSE(windowGrabCursors_[0]);
  windowGrabs_[0](seen);
  ASSERT_EQ(windowGrabs_.size(), 2u);
  EXPECT_TRUE(windowGrabCursors_[1]);
  EXPECT_TRUE(delivered_.empty());
  windowGrabs_[1](pointed);
  settle([&] { return !delivered_.empty(); });
  ASSERT_EQ(delivered_.size(), 1u);
  EXPECT_EQ(delivered_[0].document.renderImage().value().pixelColor(150, 100), QColor(Qt::yellow));
}

TEST_F(OutcomesTest, AWindowWithNeitherGrabNorCropOffersANewWindowSession) {
  openSession(CaptureMode::window);
  const DetectedWindow offscreen{42, QStringLiteral("Files"), QStringLiteral("x"), QRectF(5000, 5000, 10, 10)};
  coordinator_->canvasDidPickWindow(offscreen);
  windowGrabs_.at(0)({});
  settle([&] { return !failures_.empty(); });
  ASSERT_EQ(failures_.size(), 1u);
  const std::size_t before = grabs_.size();
  failures_[0].retry();
  EXPECT_EQ(grabs_.size(), before + 1);
  EXPECT_EQ(coordinator_->mode(), CaptureMode::window);
}

TEST_F(OutcomesTest, DelayReArmsWithTheSameAfterCaptureAction) {
  coordinator_->start(CaptureMode::area, AfterCapture::pin, 0);
  completeGrab(0);
  coordinator_->canvasDidRequestDelay(CaptureMode::window, 3);
  EXPECT_TRUE(coordinator_->panels().empty());
  EXPECT_TRUE(coordinator_->isCountingDown());
  timers_.advance(3s);
  EXPECT_EQ(coordinator_->mode(), CaptureMode::window);
  EXPECT_EQ(coordinator_->pendingThen(), AfterCapture::pin);
  EXPECT_EQ(coordinator_->panels().size(), 1u);
}

TEST_F(OutcomesTest, StepRecordingWithoutARecorderSaysSo) {
  openSession();
  coordinator_->canvasDidRequestStepRecording();
  EXPECT_TRUE(coordinator_->panels().empty());
  EXPECT_EQ(unavailable_, std::vector<QString>{"Step recording"});
}

TEST_F(OutcomesTest, ThePhoneButtonEndsTheSessionBeforeThePhoneWindowOpens) {
  openSession();
  bool sessionOpen = true;
  services_.showPhoneCapture = [&] { sessionOpen = !coordinator_->panels().empty(); };
  coordinator_->canvasDidRequestPhone();
  EXPECT_FALSE(sessionOpen);
  EXPECT_FALSE(coordinator_->isActive());
}

TEST_F(OutcomesTest, PreviousAreaWithNothingStoredShowsTheToast) {
  coordinator_->capturePreviousArea(AfterCapture::copy, 0);
  EXPECT_EQ(toasts_, std::vector<QString>{"No previous area"});
  EXPECT_FALSE(coordinator_->isCapturing());
  EXPECT_FALSE(coordinator_->pendingThen());
}

TEST_F(OutcomesTest, PreviousAreaCropsTheStoredAreaAndItsRetryRunsWithoutDelay) {
  CaptureOptions(settings_).setLastCaptureArea(QRectF(100, 880, 200, 100));  // y up: 100 px from the top
  coordinator_->capturePreviousArea(AfterCapture::copy, 0);
  ASSERT_EQ(grabs_.size(), 1u);
  QImage screen = picture();
  screen.setPixelColor(100, 100, Qt::yellow);
  completeGrab(0, screen);
  ASSERT_EQ(delivered_.size(), 1u);
  EXPECT_EQ(delivered_[0].then, AfterCapture::copy);
  EXPECT_EQ(delivered_[0].document.renderImage().value().size(), QSize(200, 100));
  EXPECT_EQ(delivered_[0].document.renderImage().value().pixelColor(0, 0), QColor(Qt::yellow));

  coordinator_->capturePreviousArea(std::nullopt, 5);
  timers_.advance(5s);
  completeGrab(1, std::unexpected(ScreenCaptureFailure::unavailable));
  ASSERT_EQ(failures_.size(), 1u);
  failures_[0].retry();
  EXPECT_EQ(grabs_.size(), 3u);  // at once, no countdown
  completeGrab(2, std::unexpected(ScreenCaptureFailure::unavailable));  // lets its hold go
}

TEST_F(OutcomesTest, FullScreenGrabsTheScreenUnderThePointerWithoutOverlay) {
  twoMonitors();
  pointer_ = QPointF(2500, 500);
  coordinator_->start(CaptureMode::fullscreen, AfterCapture::copy, 0);
  EXPECT_TRUE(coordinator_->panels().empty());
  EXPECT_TRUE(coordinator_->isCapturing());
  ASSERT_EQ(grabs_.size(), 1u);
  EXPECT_EQ(grabs_[0].screen.displayNumber, 2u);
  completeGrab(0);
  EXPECT_FALSE(coordinator_->isCapturing());
  ASSERT_EQ(delivered_.size(), 1u);
  EXPECT_EQ(delivered_[0].document.kind, CaptureKind::fullscreen);
  EXPECT_EQ(delivered_[0].document.title, QStringLiteral("Full Screen"));
}

// A grab too large to encode at once is encoded on the capture work: the interface goes on at once, and the
// work counts in place of the grab's hold, so nothing waiting for capture work runs before it lands.
TEST_F(OutcomesTest, ALargeGrabIsEncodedOffTheInterfaceThreadAndStillCounts) {
  const QImage large = picture({2100, 2000});
  const struct {
    const char* name;
    CaptureKind kind;
    std::function<void()> grab;
  } cases[] = {
      {"full screen", CaptureKind::fullscreen,
       [&] {
         coordinator_->start(CaptureMode::fullscreen, AfterCapture::copy, 0);
         completeGrab(grabs_.size() - 1, large);
       }},
      {"window", CaptureKind::window,
       [&] {
         openSession(CaptureMode::window);
         coordinator_->canvasDidPickWindow({42, QStringLiteral("Files"), QString(), QRectF(100, 100, 300, 200)});
         windowGrabs_.back()({large, 1.0, std::nullopt});
       }},
  };
  for (const auto& c : cases) {
    delivered_.clear();
    const int pending = CaptureWork::pendingCount();
    c.grab();
    EXPECT_TRUE(delivered_.empty()) << c.name;
    EXPECT_EQ(CaptureWork::pendingCount(), pending + 1) << c.name;
    bool waited = false;
    CaptureWork::afterPending([&] { waited = true; });
    EXPECT_FALSE(waited) << c.name;
    settle([&] { return !delivered_.empty(); });
    ASSERT_EQ(delivered_.size(), 1u) << c.name;
    EXPECT_EQ(delivered_[0].document.kind, c.kind) << c.name;
    EXPECT_TRUE(waited) << c.name;
    EXPECT_FALSE(coordinator_->isCapturing()) << c.name;
  }
}

}  // namespace
}  // namespace pictavo
