#include "recognition/recognition_helper_client.h"

#include "capture/store/store_test_support.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/kept_environment.h"
#include "recognition/capture_recognition.h"

#include "platform/log/log.h"
#include "recognition/recognition_cancellation.h"
#include "recognition/recognition_helper_pool.h"
#include "recognition/recognition_helper_request.h"
#include "recognition/recognition_wire.h"
#include "recognition/test_executables.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

QStringList clientLog;
void keepClientLine(const QString& line) { clientLog << line; }

// The client against the test child: the same server code with a scripted engine.
class RecognitionHelperClient : public ::testing::Test {
 protected:
  void SetUp() override {
    // Whatever an earlier test in this process left: helpers given up, the client's counters.
    RecognitionHelper::resetForTesting();
    RecognitionHelper::resetClientForTesting();
    RecognitionHelper::setExecutableForTesting(pictavo::testing::recognitionTestChild);
    ::setenv("PICTAVO_TEST_CHILD_BUILD", RecognitionHelper::build().toUtf8().constData(), 1);
    script("echo");
    clientLog.clear();
    Log::setTestSink(keepClientLine);
  }
  void TearDown() override {
    Log::setTestSink(nullptr);
    RecognitionHelper::resetForTesting();
    RecognitionHelper::resetClientForTesting();
    RecognitionHelper::setExecutableForTesting(std::nullopt);
  }
  const pictavo::testing::KeptEnvironment keptScript{"PICTAVO_TEST_CHILD_BUILD", "PICTAVO_TEST_CHILD_SCRIPT"};
  static void script(const std::string& name) { ::setenv("PICTAVO_TEST_CHILD_SCRIPT", name.c_str(), 1); }
  static QImage image(int w = 30, int h = 20) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(1, 2, 3));
    return image;
  }
  static std::optional<Recognized<CaptureRecognitionResult>> recognize(const QImage& image) {
    RecognitionCancellation token;
    return RecognitionHelper::recognize(image, {QStringLiteral("en-US")}, false, token);
  }
  // The pid a test child wrote in its at-work marker; 0 while there is none.
  static pid_t markedChild(const QString& marker) {
    QFile file(marker);
    return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().toInt()) : 0;
  }
  static bool pixelFolderIsEmpty() {
    std::error_code error;
    return std::filesystem::is_empty(RecognitionHelper::pixelFolder(), error) || error;
  }
};

TEST_F(RecognitionHelperClient, ReadsInAChildAndReusesIt) {
  const auto first = recognize(image());
  ASSERT_TRUE(first && *first);
  EXPECT_EQ((*first)->plainText(), QStringLiteral("30x20 ff010203"));
  const auto second = recognize(image(7, 5));
  ASSERT_TRUE(second && *second);
  EXPECT_EQ((*second)->plainText(), QStringLiteral("7x5 ff010203"));
  EXPECT_EQ(RecognitionHelper::lastIDForTesting(), 2u);
  auto pooled = RecognitionHelper::acquireHelper();
  EXPECT_EQ(pooled->readings, 2);
}

TEST_F(RecognitionHelperClient, LargeImagesTravelAsAPixelFileThatIsRemoved) {
  // 17,640,000 bytes, with a light dot on every row: no row is empty, so the child reads it whole, in one piece.
  QImage large = image(2100, 2100);
  for (int y = 0; y < large.height(); ++y) large.setPixel(large.width() - 1, y, qRgb(255, 255, 255));
  const auto answer = recognize(large);
  ASSERT_TRUE(answer && *answer);
  EXPECT_EQ((*answer)->plainText(), QStringLiteral("2100x2100 ff010203"));
  EXPECT_TRUE(pixelFolderIsEmpty());
  script("fail");
  RecognitionHelper::resetForTesting();
  const auto failed = recognize(large);
  ASSERT_TRUE(failed && !*failed);
  EXPECT_EQ(failed->error(), RecognitionError::failed(QStringLiteral("the scripted recogniser failed")));
  EXPECT_TRUE(pixelFolderIsEmpty());
}

TEST_F(RecognitionHelperClient, TwoStallsGiveUpAndOneStallRetries) {
  RecognitionHelper::setStallWaitForTesting(0.5);
  script("deaf");
  const auto answer = recognize(image());
  ASSERT_TRUE(answer && !*answer);
  EXPECT_EQ(answer->error(), RecognitionError::notResponding());
  EXPECT_TRUE(RecognitionHelper::isStalling());
  EXPECT_EQ(clientLog.filter(QStringLiteral("image; trying a new one")).size(), 1);
  EXPECT_EQ(clientLog.filter(QStringLiteral("image; giving up")).size(), 1);
  EXPECT_EQ(RecognitionHelper::lastIDForTesting(), 2u);

  RecognitionHelper::resetForTesting();
  RecognitionHelper::resetClientForTesting();
  RecognitionHelper::setStallWaitForTesting(0.5);
  QTemporaryDir markers;
  script("stall-first:" + markers.path().toStdString());
  const auto retried = recognize(image());
  ASSERT_TRUE(retried && *retried);
  EXPECT_EQ(RecognitionHelper::lastIDForTesting(), 2u);
  EXPECT_FALSE(RecognitionHelper::isStalling());
  ASSERT_TRUE(recognize(image()));
  EXPECT_EQ(RecognitionHelper::lastIDForTesting(), 3u);
}

// A child that waits for a processor is slow, not stalled: its limit counts only the time it could run (a quarter
// second of its 1.5 s here, under the half second allowed).
TEST_F(RecognitionHelperClient, AChildWaitingForAProcessorIsNotTakenForStalled) {
  RecognitionHelper::setStallWaitForTesting(0.5);
  script("crowded");
  const auto answer = recognize(image());
  ASSERT_TRUE(answer && *answer);
  EXPECT_EQ((*answer)->plainText(), QStringLiteral("30x20 ff010203"));
  EXPECT_EQ(clientLog.filter(QStringLiteral("stalled")), QStringList{});
  EXPECT_FALSE(RecognitionHelper::isStalling());
}

TEST_F(RecognitionHelperClient, ACancelKeepsAChildThatAnswersAndKillsASilentOne) {
  for (const bool answers : {true, false}) {
    RecognitionHelper::resetForTesting();
    script(answers ? "hang" : "deaf");
    RecognitionCancellation token;
    RecognitionHelper::resetClientForTesting();
    QTemporaryDir markers;
    const std::string atWork = markers.filePath(QStringLiteral("at-work")).toStdString();
    ::setenv("PICTAVO_TEST_CHILD_AT_WORK", atWork.c_str(), 1);
    std::thread canceller([&] {
      // Once the read is sent and the child is at work.
      while (RecognitionHelper::lastIDForTesting() == 0 || !std::filesystem::exists(atWork))
        std::this_thread::sleep_for(10ms);
      token.cancel();
    });
    const auto answer = RecognitionHelper::recognize(image(2100, 2100), {}, false, token);
    canceller.join();
    ::unsetenv("PICTAVO_TEST_CHILD_AT_WORK");
    ASSERT_TRUE(answer && !*answer);
    EXPECT_TRUE(answer->error().isCancellation());
    EXPECT_TRUE(pixelFolderIsEmpty());
    // A kept child comes back from the pool; a killed one is replaced by a fresh child.
    EXPECT_EQ(RecognitionHelper::acquireHelper()->readings, answers ? 1 : 0) << answers;
  }
}

// As the application ends a cancelled reading gives its child up rather than wait for its answer: the child
// that would answer the cancel is not kept.
TEST_F(RecognitionHelperClient, AtTheEndACancelledReadingEndsItsChildWithoutWaitingForItsAnswer) {
  script("hang");
  struct Restore {
    ~Restore() { RecognitionHelper::resetClientForTesting(); }
  } restore;
  RecognitionHelper::endCancelledReadingsAtOnce();
  QTemporaryDir markers;
  const std::string atWork = markers.filePath(QStringLiteral("at-work")).toStdString();
  ::setenv("PICTAVO_TEST_CHILD_AT_WORK", atWork.c_str(), 1);
  RecognitionCancellation token;
  std::thread canceller([&] {
    while (RecognitionHelper::lastIDForTesting() == 0 || !std::filesystem::exists(atWork))
      std::this_thread::sleep_for(10ms);
    token.cancel();
  });
  const auto answer = RecognitionHelper::recognize(image(), {}, false, token);
  canceller.join();
  ::unsetenv("PICTAVO_TEST_CHILD_AT_WORK");
  ASSERT_TRUE(answer && !*answer);
  EXPECT_TRUE(answer->error().isCancellation());
  EXPECT_EQ(RecognitionHelper::acquireHelper()->readings, 0);
}

// A child still starting when its reading is cancelled (the application ending) is ended at once, not waited
// for; the reading is cancelled, not moved into the application, and helpers are not given up.
TEST_F(RecognitionHelperClient, ACancelEndsTheWaitForAStartingChild) {
  script("mute");
  QTemporaryDir markers;
  const QString started = markers.filePath(QStringLiteral("started"));
  ::setenv("PICTAVO_TEST_CHILD_AT_WORK", started.toUtf8().constData(), 1);
  RecognitionCancellation token;
  pid_t child = 0;
  std::thread canceller([&] {
    waitUntil([&] { return (child = markedChild(started)) > 0; }, std::chrono::seconds(120));
    token.cancel();
  });
  const auto answer = RecognitionHelper::recognize(image(), {}, false, token, RecognitionHelper::HelperPriority::background);
  canceller.join();
  ::unsetenv("PICTAVO_TEST_CHILD_AT_WORK");
  ASSERT_TRUE(answer && !*answer);
  EXPECT_TRUE(answer->error().isCancellation());
  EXPECT_EQ(RecognitionHelper::fallbackReason(), std::nullopt);
  EXPECT_TRUE(pixelFolderIsEmpty());
  // Killed and reaped by its reply reader.
  EXPECT_TRUE(processEventsUntil([&] { return ::kill(child, 0) != 0; }, 10s)) << child;
}

// The application's end ends every child, idle, at work or still starting, and has reaped each when it returns;
// a reading after it starts none and is cancelled, not moved into the application.
TEST_F(RecognitionHelperClient, EndingAllReapsEveryChildAndStartsNoMore) {
  RecognitionCancellation first;
  const auto read =
      RecognitionHelper::recognize(image(), {}, false, first, RecognitionHelper::HelperPriority::background);
  ASSERT_TRUE(read && *read);
  std::shared_ptr<RecognitionHelper::Helper> pooled =
      RecognitionHelper::acquireHelper(RecognitionHelper::HelperPriority::background);
  const pid_t idle = pooled->pid();
  RecognitionHelper::putBack(std::move(pooled));

  // Two readings on threads of their own: one whose child is at work, one whose child never says hello.
  QTemporaryDir markers;
  std::vector<std::thread> readings;
  std::vector<pid_t> busy;
  std::vector<std::optional<Recognized<CaptureRecognitionResult>>> answers(2);
  for (const std::string mode : {"hang", "mute"}) {
    const QString marker = markers.filePath(QString::fromStdString(mode));
    script(mode);
    ::setenv("PICTAVO_TEST_CHILD_AT_WORK", marker.toUtf8().constData(), 1);
    readings.emplace_back([&answer = answers[busy.size()]] {
      RecognitionCancellation token;
      answer = RecognitionHelper::recognize(image(), {}, false, token);
    });
    ASSERT_TRUE(processEventsUntil([&] { return markedChild(marker) > 0; }, 60s)) << mode;
    busy.push_back(markedChild(marker));
  }
  ::unsetenv("PICTAVO_TEST_CHILD_AT_WORK");

  EXPECT_TRUE(RecognitionHelper::Helper::endAll(30s));
  for (std::thread& reading : readings) reading.join();
  for (const pid_t child : {idle, busy[0], busy[1]}) {
    // Reaped: not even a zombie is left.
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(child))) << child;
  }
  for (const auto& answer : answers) {
    ASSERT_TRUE(answer && !*answer);
    EXPECT_TRUE(answer->error().isCancellation());
  }
  script("echo");
  const auto after = recognize(image());
  ASSERT_TRUE(after && !*after);
  EXPECT_TRUE(after->error().isCancellation());
  EXPECT_EQ(RecognitionHelper::fallbackReason(), std::nullopt);
  EXPECT_TRUE(pixelFolderIsEmpty());
}

TEST_F(RecognitionHelperClient, AnotherBuildMeansRecognitionInProcess) {
  ::setenv("PICTAVO_TEST_CHILD_BUILD", "1 0.0 (0) OTHER", 1);
  EXPECT_FALSE(recognize(image()));
  EXPECT_EQ(RecognitionHelper::fallbackReason(), QStringLiteral("it's another build (1 0.0 (0) OTHER)"));
  EXPECT_EQ(clientLog.filter(QStringLiteral("Text recognition runs in Pictavo itself: a helper isn't used because it's "
                                         "another build (1 0.0 (0) OTHER)")).size(), 1);
  EXPECT_FALSE(RecognitionHelper::isAvailable());
}

// A text capture's warm-up leaves its child loaded for the reading to come; the model preparation, which no
// capture waits for, lets its child go.
TEST_F(RecognitionHelperClient, OnlyATextCapturesWarmUpKeepsItsChild) {
  for (const bool preparation : {false, true}) {
    RecognitionHelper::resetForTesting();
    CaptureRecognition::resetForTesting();
    bool warmed = false;
    CaptureRecognition::warm(preparation, [&] { warmed = true; });
    ASSERT_TRUE(processEventsUntil([&] { return warmed; }, 60s)) << preparation;
    EXPECT_EQ(RecognitionHelper::acquireHelper()->readings, preparation ? 0 : 1) << preparation;
  }
}

TEST_F(RecognitionHelperClient, TheHistoryPassLetsItsChildrenGoWhenItEnds) {
  CaptureStore store{testsupport::historyFolder()};
  ASSERT_TRUE(store.ensureDirectory());
  const auto saved = testsupport::writeNow(store, testsupport::documentWith(QSize(40, 30), QSizeF(40, 30)));
  ASSERT_TRUE(saved);
  bool finished = false;
  CaptureRecognition::indexHistory(store, 0ms, [&] { finished = true; });
  ASSERT_TRUE(processEventsUntil([&] { return finished; }, 60s));
  ASSERT_TRUE(processEventsUntil([&] { return store.entry(saved->id)->qrCount.has_value(); }));
  EXPECT_EQ(RecognitionHelper::acquireHelper(RecognitionHelper::HelperPriority::background)->readings, 0);
}

// The application's end gives up a history pass whose children are still starting: the pass ends at once, and
// the captures stay unread for the next start.
TEST_F(RecognitionHelperClient, TheApplicationsEndStopsAHistoryPassWhoseChildrenAreStillStarting) {
  CaptureStore store{testsupport::historyFolder()};
  ASSERT_TRUE(store.ensureDirectory());
  const auto saved = testsupport::writeNow(store, testsupport::documentWith(QSize(40, 30), QSizeF(40, 30)));
  ASSERT_TRUE(saved);
  struct Restore {
    ~Restore() {
      CaptureRecognition::resetForTesting();
      testsupport::removeHistoryFolder();
    }
  } restore;
  script("mute");
  QTemporaryDir markers;
  const QString started = markers.filePath(QStringLiteral("started"));
  ::setenv("PICTAVO_TEST_CHILD_AT_WORK", started.toUtf8().constData(), 1);
  bool finished = false;
  CaptureRecognition::indexHistory(store, 0ms, [&] { finished = true; });
  ASSERT_TRUE(processEventsUntil([&] { return QFileInfo::exists(started); }, 60s));
  CaptureRecognition::stopBackgroundWork();
  // Well inside the 15 s a starting child is given to say hello.
  EXPECT_TRUE(processEventsUntil([&] { return finished; }, 8s));
  ::unsetenv("PICTAVO_TEST_CHILD_AT_WORK");
  EXPECT_TRUE(processEventsUntil([&] { return finished; }, 60s));
  EXPECT_FALSE(store.entry(saved->id)->qrCount.has_value());
  EXPECT_EQ(RecognitionHelper::fallbackReason(), std::nullopt);
}

TEST_F(RecognitionHelperClient, AHelperProcessNeverUsesHelpers) {
  RecognitionHelper::setHelperProcess();
  EXPECT_FALSE(recognize(image()));
  EXPECT_EQ(RecognitionHelper::lastIDForTesting(), 0u);
}

}  // namespace
}  // namespace pictavo
