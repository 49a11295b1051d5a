#include "recognition/capture_recognition.h"

#include "capture/store/store_test_support.h"
#include "platform/defaults/user_defaults.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/source_path.h"
#include "platform/testing/removed_paths.h"
#include "recognition/in_process_recognition.h"
#include "recognition/recognition_cancellation.h"
#include "recognition/recognition_helper_client.h"
#include "recognition/recognition_helper_pool.h"
#include "recognition/testing/scripted_vision_engine.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSet>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include <sys/stat.h>
#include <utime.h>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

// History indexing with a scripted recogniser, recognising in this process.
class CaptureRecognitionIndexing : public ::testing::Test {
 protected:
  void SetUp() override {
    RecognitionHelper::stopUsingHelpers(QStringLiteral("the tests recognise in process"));
    pictavo::testing::ScriptedVisionEngine::install(
        [](const QImage&, const VisionRequests&, VisionMonitor&) -> std::expected<VisionResults, QString> {
          return VisionResults{{{QStringLiteral("found text"), QRectF(0.1, 0.5, 0.5, 0.1), {}}},
                               {{QStringLiteral("code"), QRectF(0, 0, 0.1, 0.1)}}};
        });
    ASSERT_TRUE(store.ensureDirectory());
  }
  // Helpers given up here would be given up for the next test too.
  void TearDown() override { RecognitionHelper::resetForTesting(); }
  QUuid saved() {
    const CaptureDocument document = testsupport::documentWith(QSize(40, 30), QSizeF(40, 30));
    auto result = testsupport::writeNow(store, document);
    EXPECT_TRUE(result);
    return result->id;
  }
  pictavo::testing::KeptVisionEngine engine;
  // A capture an earlier test left unread would be read again by this one's history pass.
  pictavo::testing::RemovedPaths history{{testsupport::historyFolder()}};
  CaptureStore store{testsupport::historyFolder()};
};

TEST_F(CaptureRecognitionIndexing, StillWanted) {
  const QUuid id = saved();
  const auto file = store.imageURL(id);
  const QDateTime modified = *CaptureRecognition::modificationDate(file);
  EXPECT_TRUE(CaptureRecognition::stillWanted(file, modified, false, store, id));
  EXPECT_TRUE(CaptureRecognition::stillWanted(file, modified, true, store, id));
  EXPECT_FALSE(CaptureRecognition::stillWanted(file, modified.addSecs(-5), false, store, id));
  ASSERT_TRUE(store.setRecognizedText(QStringLiteral("old"), 0, id, [] { return true; }));
  // Scanned meanwhile: a history pass leaves it, a single indexing overwrites it.
  EXPECT_FALSE(CaptureRecognition::stillWanted(file, *CaptureRecognition::modificationDate(file), true, store, id));
  EXPECT_TRUE(CaptureRecognition::stillWanted(file, *CaptureRecognition::modificationDate(file), false, store, id));
  std::filesystem::remove(file);
  EXPECT_FALSE(CaptureRecognition::stillWanted(file, modified, false, store, id));
}

TEST_F(CaptureRecognitionIndexing, AHistoryPassIndexesUnscannedCapturesOnly) {
  const QUuid waiting = saved();
  const QUuid scanned = saved();
  ASSERT_TRUE(store.setRecognizedText(QStringLiteral("kept"), 0, scanned, [] { return true; }));
  bool finished = false;
  CaptureRecognition::indexHistory(store, 0ms, [&] { finished = true; });
  bool second = false;
  CaptureRecognition::indexHistory(store, 0ms, [&] { second = true; });
  EXPECT_TRUE(second);  // a pass is running: answered at once
  ASSERT_TRUE(processEventsUntil([&] { return finished; }));
  ASSERT_TRUE(processEventsUntil([&] { return store.entry(waiting)->qrCount.has_value(); }));
  EXPECT_EQ(store.entry(waiting)->recognizedText, QStringLiteral("found text\ncode"));
  EXPECT_EQ(store.entry(waiting)->qrCount, 1);
  EXPECT_EQ(store.entry(scanned)->recognizedText, QStringLiteral("kept"));
}

TEST_F(CaptureRecognitionIndexing, AReadingTheRecogniserFailsIsAnErrorAndLeavesTheCaptureUnread) {
  VisionEngine::setShared(VisionEngine::tesseract([] { return -1; }));
  QImage page(200, 80, QImage::Format_RGB32);
  page.fill(Qt::white);
  const auto read = CaptureRecognition::recognize(page);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, RecognitionError::Kind::failed);

  const QUuid id = saved();
  bool finished = false;
  CaptureRecognition::indexHistory(store, 0ms, [&] { finished = true; });
  ASSERT_TRUE(processEventsUntil([&] { return finished; }));
  EXPECT_FALSE(store.entry(id)->qrCount.has_value());
  EXPECT_EQ(store.entriesNeedingRecognition(), std::vector<QUuid>{id});
  VisionEngine::setShared(VisionEngine::tesseract());
}

TEST_F(CaptureRecognitionIndexing, TheHistoryPassReadsACapturesOwnPixelsNotTheEditsOverThem) {
  std::vector<QSize> read;
  std::mutex lock;
  pictavo::testing::ScriptedVisionEngine::install(
      [&](const QImage& image, const VisionRequests&, VisionMonitor&) -> std::expected<VisionResults, QString> {
        std::lock_guard guard(lock);
        read.push_back(image.size());
        return VisionResults{{{QStringLiteral("Invoice"), QRectF(0.1, 0.5, 0.5, 0.1), {}}}, {}};
      });
  CaptureDocument document = testsupport::documentWith(QSize(40, 30), QSizeF(40, 30));
  document.crop = QRectF(5, 5, 20, 10);
  ASSERT_TRUE(testsupport::writeNow(store, document));
  bool finished = false;
  CaptureRecognition::indexHistory(store, 0ms, [&] { finished = true; });
  ASSERT_TRUE(processEventsUntil([&] { return finished; }));
  ASSERT_TRUE(processEventsUntil([&] { return store.entry(document.id)->qrCount.has_value(); }));
  EXPECT_EQ(store.entry(document.id)->recognizedText, QStringLiteral("Invoice"));
  std::lock_guard guard(lock);
  EXPECT_EQ(read, std::vector<QSize>{QSize(40, 30)});
}

// As the application ends, the capture being read is given up and the one queued behind it never starts: neither
// gets text, so the next launch's history pass reads both.
TEST_F(CaptureRecognitionIndexing, TheEndCancelsTheReadingInFlightAndLeavesTheCapturesToTheNextPass) {
  std::atomic<int> started = 0;
  pictavo::testing::ScriptedVisionEngine::install(
      [&](const QImage&, const VisionRequests&, VisionMonitor& monitor) -> std::expected<VisionResults, QString> {
        ++started;
        pictavo::testing::ScriptedVisionEngine::blockUntilCancelled(monitor);
        return VisionResults{{{QStringLiteral("late text"), QRectF(0.1, 0.5, 0.5, 0.1), {}}}, {}};
      });
  const QUuid reading = saved(), queued = saved();
  CaptureRecognition::indexText(reading, store);
  CaptureRecognition::indexText(queued, store);
  ASSERT_TRUE(processEventsUntil([&] { return started > 0; }));
  struct Restart {
    ~Restart() {
      CaptureRecognition::resetForTesting();
      RecognitionHelper::resetClientForTesting();
    }
  } restart;
  CaptureRecognition::stopBackgroundWork();
  EXPECT_TRUE(CaptureRecognition::skipsBackgroundWork());
  std::atomic<bool> drained = false;
  CaptureRecognition::queue().async([&] { drained = true; });
  ASSERT_TRUE(processEventsUntil([&] { return drained.load(); }));
  EXPECT_EQ(started, 1) << "the queued capture is not read";
  for (const QUuid& id : {reading, queued}) EXPECT_FALSE(store.entry(id)->qrCount.has_value());

  CaptureRecognition::resetForTesting();
  pictavo::testing::ScriptedVisionEngine::install(
      [](const QImage&, const VisionRequests&, VisionMonitor&) -> std::expected<VisionResults, QString> {
        return VisionResults{{{QStringLiteral("read next time"), QRectF(0.1, 0.5, 0.5, 0.1), {}}}, {}};
      });
  bool finished = false;
  CaptureRecognition::indexHistory(store, 0ms, [&] { finished = true; });
  ASSERT_TRUE(processEventsUntil([&] { return finished; }));
  for (const QUuid& id : {reading, queued})
    EXPECT_EQ(store.entry(id)->recognizedText, QStringLiteral("read next time"));
}

TEST_F(CaptureRecognitionIndexing, TheModelKeyIsWrittenOnlyAfterAFullWarmUp) {
  UserDefaults defaults(std::filesystem::path(QDir::tempPath().toStdString()) / "defaults.json");
  std::function<void()> finish;
  const auto run = [&](std::function<void()> completion) { finish = std::move(completion); };
  EXPECT_FALSE(CaptureRecognition::prepareTextModels(false, QStringLiteral("7"), defaults, 0ms, run));
  EXPECT_FALSE(CaptureRecognition::prepareTextModels(true, std::nullopt, defaults, 0ms, run));
  EXPECT_TRUE(CaptureRecognition::prepareTextModels(true, QStringLiteral("7"), defaults, 0ms, run));
  ASSERT_TRUE(processEventsUntil([&] { return bool(finish); }));
  EXPECT_FALSE(defaults.value(CaptureRecognition::preparedVersionKey));
  finish();
  EXPECT_TRUE(processEventsUntil([&] {
    return defaults.value(CaptureRecognition::preparedVersionKey) == UserDefaults::Value(QStringLiteral("7"));
  }));
  EXPECT_FALSE(CaptureRecognition::prepareTextModels(true, QStringLiteral("7"), defaults, 0ms, run));
  // The value shows before the reading queue's write has returned (it syncs the file after): the store on this
  // stack outlives that write, or the queue writes into the frames that follow.
  std::atomic<bool> drained = false;
  CaptureRecognition::queue().async([&] { drained = true; });
  ASSERT_TRUE(processEventsUntil([&] { return drained.load(); }));
}

TEST_F(CaptureRecognitionIndexing, WarmUpRunsOnceAMinuteWithItsSamples) {
  int completions = 0;
  CaptureRecognition::warm(false, [&] { ++completions; });
  CaptureRecognition::warm(false, [&] { completions += 10; });
  ASSERT_TRUE(processEventsUntil([&] { return completions > 0; }));
  processEventsUntil([] { return false; }, 200ms);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(CaptureRecognition::warmSampleTexts({"ja-JP", "en-US", "ko-KR"}),
            (QStringList{"Screenshots, arrows and text", "截图后可以添加箭头和文字", "スクリーンショットに文字を追加"}));
}

// The queue the samples are drawn on lives as long as the application: the faces their text needed (a CJK one
// maps megabytes) are closed when the drawing is done.
TEST_F(CaptureRecognitionIndexing, SampleTextsLeaveNoFontFileOpenOnTheirQueue) {
  const auto mappedFonts = [] {
    QFile maps(QStringLiteral("/proc/self/maps"));
    EXPECT_TRUE(maps.open(QIODevice::ReadOnly));
    QSet<QString> fonts;
    for (const QByteArray& line : maps.readAll().split('\n'))
      if (line.contains("/fonts/")) fonts.insert(QString::fromUtf8(line.mid(line.indexOf('/'))));
    return fonts;
  };
  QSet<QString> before, after;
  std::vector<QImage> images;
  CaptureRecognition::queue().sync([&] {
    before = mappedFonts();
    images = CaptureRecognition::warmSampleImages(CaptureRecognition::warmSampleTexts({"ja-JP", "ko-KR"}));
    after = mappedFonts();
  });
  ASSERT_EQ(images.size(), 4u);
  QImage blank(800, 80, QImage::Format_RGBA8888_Premultiplied);
  blank.fill(Qt::white);
  for (const QImage& image : images) EXPECT_NE(image, blank);
  EXPECT_EQ(QStringList((after - before).values()), QStringList{});
}

// The warm-up loads every engine a screenshot is read on: its page is read in as many pieces as a full-HD
// screenshot, and each piece holds the whole sample; no more for a terminal's bands, whose engines would hold their
// memory while the application idles.
TEST_F(CaptureRecognitionIndexing, TheWarmPageIsReadInAsManyPiecesAsAScreenshot) {
  // Per piece read, its rows holding ink.
  std::vector<int> read;
  std::mutex lock;
  pictavo::testing::ScriptedVisionEngine::install(
      [&](const QImage& image, const VisionRequests&, VisionMonitor&) -> std::expected<VisionResults, QString> {
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
          for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
              ++inked;
              break;
            }
        std::lock_guard guard(lock);
        read.push_back(inked);
        return VisionResults{};
      });
  const auto pieces = [&](const QImage& image) {
    {
      std::lock_guard guard(lock);
      read.clear();
    }
    RecognitionCancellation token;
    EXPECT_TRUE(CaptureRecognition::recognizeInProcess(image, {QStringLiteral("en-US")}, false, token));
    std::lock_guard guard(lock);
    return read;
  };
  QImage screenshot(1920, 1080, QImage::Format_RGB32);
  screenshot.fill(Qt::white);
  QImage sample(800, 80, QImage::Format_RGB32);
  sample.fill(Qt::white);
  for (int x = 0; x < 800; x += 6) sample.setPixel(x, 40, qRgb(0, 0, 0));
  // Forty-four lines of xterm's default font.
  const QImage grab(QString::fromStdString((testsupport::sourceFolder(__FILE__) / "testdata" / "xterm-6x13.png").string()));
  ASSERT_FALSE(grab.isNull());
  QImage terminal(grab.width(), 4 * grab.height(), QImage::Format_RGB32);
  QPainter painter(&terminal);
  for (int k = 0; k < 4; ++k) painter.drawImage(0, k * grab.height(), grab);
  painter.end();
  const std::vector<int> page = pieces(CaptureRecognition::warmPage(sample));
  EXPECT_EQ(page.size(), pieces(screenshot).size());
  EXPECT_GE(pieces(terminal).size(), page.size());
  EXPECT_EQ(page, std::vector<int>(page.size(), 1));
  VisionEngine::setShared(VisionEngine::tesseract());
}

}  // namespace
}  // namespace pictavo
