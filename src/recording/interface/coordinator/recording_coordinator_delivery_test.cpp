#include "recording/interface/coordinator/recording_coordinator.h"

#include "recording/interface/coordinator/recording_coordinator_fixture.h"
#include "recording/session/recording_recovery.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace pictavo {
namespace {

using Kind = RecordingState::Kind;
using StopKind = RecordingStopReason::Kind;
using testing::CoordinatorTest;
using std::chrono::milliseconds;

std::vector<std::string> after(const std::vector<std::string>& log, const std::string& mark) {
  auto from = std::find(log.begin(), log.end(), mark);
  return from == log.end() ? std::vector<std::string>{} : std::vector<std::string>(std::next(from), log.end());
}

TEST_F(CoordinatorTest, AfterRecordingChoices) {
  struct Case {
    bool quickOverlay, opensEditor, saves, copies;
    std::vector<std::string> done;
  };
  const Case cases[] = {
      {true, false, true, false, {"save", "card"}},
      {false, false, true, false, {"save", "completed"}},
      {true, true, false, true, {"copy", "completed", "editor"}},
      {false, true, false, false, {"completed", "editor"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.quickOverlay << c.opensEditor << c.saves << c.copies);
    settings_.setRecordingShowsQuickOverlay(c.quickOverlay);
    settings_.setRecordingOpensEditor(c.opensEditor);
    settings_.setRecordingSavesToFolder(c.saves);
    settings_.setRecordingCopiesToClipboard(c.copies);
    record();
    coordinator->stop();
    log.push_back("stopped");
    engine().finishWith(result(4));
    auto done = after(log, "stopped");
    done.erase(std::remove(done.begin(), done.end(), "teardown"), done.end());
    EXPECT_EQ(done, c.done);
    log.clear();
  }
  EXPECT_EQ(library.filed.size(), 4u);
  // Filing moves and syncs files: never on the interface thread.
  EXPECT_EQ(library.filedOnMain, std::vector<bool>(4, false));
  EXPECT_EQ(library.titles.front(), QStringLiteral("Area"));
  EXPECT_EQ(std::count(spoken.begin(), spoken.end(), "Recording saved"), 4);
  EXPECT_TRUE(notices.empty());
}

// The launch scan hands its batch to the main thread while a recording's filing thread still works: the filing
// thread deletes the in-progress folder and leaves the waiting list to the main thread.
TEST_F(CoordinatorTest, FilingBesideALaunchBatchLeavesTheWaitingListToTheMainThread) {
  struct HeldLibrary : testing::MemoryLibrary {
    std::mutex lock;
    std::condition_variable released;
    bool held = true;
    std::atomic<bool> entered = false;
    std::expected<CaptureEntry, StoreError> addRecording(const Recording& recording, const QString& title,
                                                         const std::optional<QString>& app) override {
      entered = true;
      std::unique_lock guard(lock);
      released.wait(guard, [this] { return !held; });
      return testing::MemoryLibrary::addRecording(recording, title, app);
    }
  } held;
  coordinator->library = &held;
  const auto folder = RecordingRecovery::directory() / "F1";
  std::filesystem::create_directories(folder);
  QFile(QString::fromStdString((folder / "recording.mp4").string())).open(QIODevice::WriteOnly);
  record();
  coordinator->stop();
  RecordingResult recorded = result(3);
  recorded.fileURL = folder / "recording.mp4";
  engine().onFinish(recorded);
  ASSERT_TRUE(processEventsUntil([&] { return held.entered.load(); }));

  const auto other = RecordingRecovery::directory() / "F0";
  RecordingRecovery::pending().push_back({{}, {}, {}, {}, RecordingFormat::video, folder});
  RecordingRecovery::pending().push_back({{}, {}, {}, {}, RecordingFormat::video, other});
  {
    std::lock_guard guard(held.lock);
    held.held = false;
  }
  held.released.notify_all();
  testing::ScriptedEngine::letFilingFinish();
  ASSERT_EQ(held.filed.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(folder));
  ASSERT_EQ(RecordingRecovery::pending().size(), 1u);
  EXPECT_EQ(RecordingRecovery::pending().front().folder, other);
  RecordingRecovery::pending().clear();
}

TEST_F(CoordinatorTest, WithAQuitWaitingTheRecordingIsFiledAndNothingElseRuns) {
  settings_.setRecordingCopiesToClipboard(true);
  record();
  std::vector<bool> replies;
  coordinator->prepareForQuit([&](bool value) { replies.push_back(value); });
  EXPECT_TRUE(coordinator->state().is(Kind::finishing));
  engine().finishWith(result(4, StopKind::lowDiskSpace));
  EXPECT_EQ(replies, std::vector<bool>{true});
  EXPECT_EQ(library.filed.size(), 1u);
  for (const char* action : {"save", "copy", "card", "completed", "editor"})
    EXPECT_TRUE(std::find(log.begin(), log.end(), action) == log.end()) << action;
  ASSERT_EQ(notices.size(), 1u);  // the stop notice still shows
}

TEST_F(CoordinatorTest, AHistoryThatRefusesKeepsTheFileAndAnswersFalse) {
  library.refuses = true;
  record();
  std::optional<bool> reply;
  coordinator->prepareForQuit([&](bool value) { reply = value; });
  engine().finishWith(result(4));
  EXPECT_EQ(reply, false);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].title.toStdString(), "The recording couldn't be added to history");
  EXPECT_EQ(notices[0].message.toStdString(), "It is saved as a file: recording.mp4");
  EXPECT_EQ(notices[0].key, QStringLiteral("recording.failed"));
  EXPECT_TRUE(coordinator->state().is(Kind::idle));
}

TEST_F(CoordinatorTest, StopNoticesByReason) {
  struct Case {
    StopKind reason;
    double duration;
    std::string title;
    std::string message;
    bool toast;
  };
  const Case cases[] = {
      {StopKind::lowDiskSpace, 65, "The disk is almost full, so recording stopped",
       "The 01:05 recorded before it stopped is saved and can be edited and exported as usual.", false},
      {StopKind::displayDisconnected, 3723, "The display was disconnected, so recording stopped",
       "The 1:02:03 recorded before it stopped is saved and can be edited and exported as usual.", false},
      {StopKind::windowClosed, 5, "The window was closed, so recording stopped",
       "The 00:05 recorded before it stopped is saved and can be edited and exported as usual.", false},
      {StopKind::gifLimit, 30, "GIF stopped at 30 seconds", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    notices.clear();
    toasts.clear();
    spoken.clear();
    record();
    coordinator->stop(RecordingStopReason::of(c.reason));
    engine().finishWith(result(c.duration, c.reason));
    EXPECT_TRUE(std::find(spoken.begin(), spoken.end(), "Recording saved") == spoken.end());
    if (c.toast) {
      EXPECT_EQ(toasts, std::vector<std::string>{c.title});
      EXPECT_TRUE(notices.empty());
      continue;
    }
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].title.toStdString(), c.title);
    EXPECT_EQ(notices[0].message.toStdString(), c.message);
    // What an assistant's stop is told as well.
    EXPECT_EQ(coordinator->lastStopReason().toStdString(), c.title);
    EXPECT_EQ(notices[0].key, QStringLiteral("recording.stopped"));
    EXPECT_EQ(notices[0].style, Notice::Style::warning);
    ASSERT_EQ(notices[0].actions.size(), 2u);
    EXPECT_EQ(notices[0].actions[0].title.toStdString(), "Show in Folder");
    EXPECT_TRUE(notices[0].actions[1].isPrimary);
    notices[0].actions[1].handler();
    EXPECT_EQ(log.back(), "editor");
  }
}

// The GIF is made smaller than the screen: the history gets its own size.
TEST_F(CoordinatorTest, AGIFReplacesTheMovieInTheHistoryWithItsOwnSize) {
  const auto movie = std::filesystem::path(folder_.path().toStdString()) / "recording.mp4";
  const auto gif = std::filesystem::path(folder_.path().toStdString()) / "recording.gif";
  QFile(QString::fromStdString(movie.string())).open(QIODevice::WriteOnly);
  ASSERT_EQ(QProcess::execute(QStringLiteral("ffmpeg"),
                              {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                               QStringLiteral("lavfi"), QStringLiteral("-i"),
                               QStringLiteral("testsrc2=size=128x72:rate=5:duration=0.4"),
                               QString::fromStdString(gif.string())}),
            0);
  std::vector<double> shown;
  std::function<void(RecordingCoordinator::GIFResult)> complete;
  coordinator->hooks.convertToGIF = [&](const std::filesystem::path& from, int, std::function<void(double)> progress,
                                        std::function<void(RecordingCoordinator::GIFResult)> done) {
    EXPECT_EQ(from, movie);
    progress(0.25);
    complete = std::move(done);
  };
  RecordingOptions options;
  options.format = RecordingFormat::gif;
  record(options);
  coordinator->stop();
  RecordingResult recorded = result(6);
  recorded.pixelSize = QSizeF(1920, 1080);
  engine().finishWith(recorded);
  ASSERT_TRUE(complete);
  // The conversion is slow: the card shows, with the percentage so far.
  timers.advance(milliseconds(300));
  EXPECT_EQ(std::count(log.begin(), log.end(), "finishing card"), 1);
  EXPECT_EQ(chrome->finishingProgress, 0.25);
  complete(gif);
  testing::ScriptedEngine::letFilingFinish();
  ASSERT_EQ(library.filed.size(), 1u);
  EXPECT_EQ(library.filed[0].fileURL, gif);
  EXPECT_EQ(library.filed[0].pixelSize, QSizeF(128, 72));
  EXPECT_FALSE(std::filesystem::exists(movie));
  EXPECT_EQ(std::count(log.begin(), log.end(), "finishing hidden"), 1);
  EXPECT_TRUE(notices.empty());
}

// A GIF keeps a slow recording's own rate; anything from 30 frames a second on is made at 15.
TEST_F(CoordinatorTest, AGIFIsMadeAtTheRecordedRateBelowThirtyElseFifteen) {
  struct Row {
    int recorded;
    int made;
  };
  for (const Row row : {Row{10, 10}, Row{24, 24}, Row{30, 15}, Row{60, 15}}) {
    SCOPED_TRACE(row.recorded);
    std::optional<int> handed;
    coordinator->hooks.convertToGIF = [&](const std::filesystem::path&, int framesPerSecond, auto,
                                          std::function<void(RecordingCoordinator::GIFResult)> done) {
      handed = framesPerSecond;
      done(std::unexpected(QStringLiteral("not needed")));
    };
    RecordingOptions options;
    options.format = RecordingFormat::gif;
    options.framesPerSecond = row.recorded;
    record(options);
    coordinator->stop();
    engine().finishWith(result(2));
    EXPECT_EQ(handed, row.made);
  }
}

// A failed conversion must not lose the recording, nor pass silently.
TEST_F(CoordinatorTest, AFailedOrMissingGIFConversionFilesTheMovieWithANotice) {
  struct Case {
    const char* name;
    bool converter;
  };
  for (const Case& c : {Case{"conversion failed", true}, Case{"no converter in this build", false}}) {
    SCOPED_TRACE(c.name);
    notices.clear();
    library.filed.clear();
    coordinator->hooks.convertToGIF = nullptr;
    if (c.converter) {
      coordinator->hooks.convertToGIF = [](const std::filesystem::path&, int, std::function<void(double)>,
                                           std::function<void(RecordingCoordinator::GIFResult)> done) {
        done(std::unexpected(QStringLiteral("encoder failed")));
      };
    }
    RecordingOptions options;
    options.format = RecordingFormat::gif;
    record(options);
    coordinator->stop();
    engine().finishWith(result(6));
    ASSERT_EQ(library.filed.size(), 1u);
    EXPECT_EQ(library.filed[0].fileURL.filename(), "recording.mp4");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].title.toStdString(), "The GIF couldn't be made");
    EXPECT_TRUE(coordinator->state().is(Kind::idle));
  }
}

TEST_F(CoordinatorTest, AQuickFinishShowsNoFinishingCard) {
  chrome->pillCard = QRectF(300, 40, 200, 44);
  record();
  coordinator->stop();
  timers.advance(milliseconds(299));
  engine().finishWith(result(2));
  timers.advance(milliseconds(1000));
  EXPECT_EQ(std::count(log.begin(), log.end(), "finishing card"), 0);
}

TEST_F(CoordinatorTest, TheRecoveredPromptOffersDeleteAndOpen) {
  int deleted = 0;
  coordinator->showRecoveredPrompt(QUuid::createUuid(), 65, [&] { ++deleted; });
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].message.toStdString(),
            "Pictavo was recording when it last quit. The 01:05 recorded was repaired into a playable video and "
            "added to your history.");
  EXPECT_EQ(notices[0].key, QStringLiteral("recording.recovered"));
  notices[0].actions[0].handler();
  EXPECT_EQ(deleted, 1);
  notices[0].actions[1].handler();
  EXPECT_EQ(log.back(), "editor");
}

}  // namespace
}  // namespace pictavo
