#include "recording/session/recording_recovery.h"

#include "capture/engine/capture_platform.h"
#include "capture/engine/recording/recording_test_support.h"
#include "capture/store/capture_store.h"
#include "platform/display/desktop_coordinates.h"
#include "platform/testing/event_loop.h"
#include "recording/session/recording_library_calls.h"
#include "recording/session/recording_services.h"
#include "recording/session/screen_recorder_engine.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

namespace pictavo {
namespace {

namespace fs = std::filesystem;
constexpr const char* childMarkerVariable = "PICTAVO_RECOVERY_CHILD_MARKER";

void movePointerOnDisplay(int x, int y) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, std::int16_t(x), std::int16_t(y), 0);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  xcb_disconnect(c);
}

// Run only as the child of the test below: records through the application's engine until it is killed.
TEST(RecordingRecoveryX11Test, ChildRecorderForTheKillTest) {
  const char* marker = std::getenv(childMarkerVariable);
  if (!marker) GTEST_SKIP() << "runs only as the child of the kill test";
  // The parent's display, not one of the child's own: the parent moves the pointer there.
  ::setenv("DISPLAY", std::getenv("PICTAVO_RECOVERY_CHILD_DISPLAY"), 1);
  auto engine = std::dynamic_pointer_cast<ScreenRecorderEngine>(RecordingServices::engine()());
  ASSERT_TRUE(engine);
  engine->recorder()->freeSpace = [](const fs::path&) { return std::optional<std::int64_t>(); };
  display::DisplayServer* display = CapturePlatform::displayServer();
  ASSERT_TRUE(display);
  const QRectF area = display::DesktopCoordinates::current(*display).toPoints(QRect(0, 0, 320, 240));
  RecordingOptions options = recording_test::plainLiveOptions();
  options.showsCursor = true;
  std::optional<std::optional<RecordingEngineError>> started;
  engine->start({display->monitors().front().id, area, std::nullopt, QStringLiteral("Killed"), std::nullopt}, options,
                {}, [&](auto error) { started = error; });
  ASSERT_TRUE(processEventsUntil([&] { return started.has_value(); }));
  ASSERT_FALSE(*started);
  // The child runs with private folders of its own: it tells where it records.
  std::ofstream(marker) << engine->recorder()->folder()->string();
  recording_test::runEventsFor(60000);
}

// A real recording in another process, ended by SIGKILL: nothing is finished, yet the movie and the pointer
// it recorded reach the history at the next launch.
TEST(RecordingRecoveryX11Test, ARecordingKilledMidwayIsRepairedAndFiledWithItsPointer) {
  if (std::getenv(childMarkerVariable)) GTEST_SKIP();
  QTemporaryDir scratch;
  const fs::path marker = fs::path(scratch.path().toStdString()) / "started";
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(childMarkerVariable), QString::fromStdString(marker.string()));
  environment.insert(QStringLiteral("PICTAVO_RECOVERY_CHILD_DISPLAY"), environment.value(QStringLiteral("DISPLAY")));
  environment.insert(QStringLiteral("PICTAVO_TEST_DISPLAY"), QStringLiteral("offscreen"));
  child.setProcessEnvironment(environment);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=RecordingRecoveryX11Test.ChildRecorderForTheKillTest")});
  ASSERT_TRUE(child.waitForStarted());
  ASSERT_TRUE(processEventsUntil([&] { return fs::exists(marker) && fs::file_size(marker) > 0; }, std::chrono::seconds(30)));
  std::string recordedInto;
  std::getline(std::ifstream(marker), recordedInto);
  const fs::path root = fs::path(recordedInto).parent_path();
  ASSERT_EQ(root.filename(), "Recordings-in-progress");

  movePointerOnDisplay(70, 50);
  recording_test::runEventsFor(500);
  movePointerOnDisplay(150, 110);
  // Past one journal flush and one movie fragment, both every 2 s.
  recording_test::runEventsFor(3500);
  ::kill(pid_t(child.processId()), SIGKILL);
  ASSERT_TRUE(child.waitForFinished());

  std::vector<RecoveredRecording> recovered = RecordingRecovery::recoverAll(root);
  ASSERT_EQ(recovered.size(), 1u);
  const RecordingResult& result = recovered[0].result;
  EXPECT_EQ(recovered[0].title, QStringLiteral("Killed"));
  EXPECT_GT(result.duration, 1.0);
  ASSERT_TRUE(result.eventsURL);
  const auto probe = recording_test::probe(result.fileURL);
  ASSERT_FALSE(probe.is_discarded());
  EXPECT_NEAR(recording_test::number(probe["format"]["duration"]), result.duration, 1.0 / 30 + 0.001);

  RecordingRecovery::pending() = recovered;
  std::optional<CaptureEntry> filed;
  RecordingRecovery::hooks().announceRecovered = [&](const CaptureEntry& entry, auto, double) { filed = entry; };
  RecordingRecovery::fileRecovered();
  ASSERT_TRUE(processEventsUntil([&] { return filed.has_value(); }));
  RecordingRecovery::hooks() = {};
  EXPECT_FALSE(fs::exists(result.fileURL));  // moved into the history
  fs::remove_all(root);
  const auto events = RecordingLibraryCalls::recordingEvents(RecordingServices::library(), filed->id);
  ASSERT_TRUE(events);
  EXPECT_TRUE(std::ranges::any_of(events->cursor, [](const auto& s) { return s.x == 150 && s.y == 110; }))
      << events->cursor.size() << " samples";
  EXPECT_TRUE(RecordingLibraryCalls::videoEdit(RecordingServices::library(), filed->id).cursor);
}

}  // namespace
}  // namespace pictavo
