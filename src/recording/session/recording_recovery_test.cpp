#include "recording/session/recording_recovery.h"

#include "capture/engine/recording/events/recording_events.h"
#include "capture/engine/recording/recording_test_support.h"
#include "capture/engine/recording/screen_recorder_registry.h"
#include "capture/store/capture_store.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/notifications/notification_center.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/source_path.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

namespace pictavo {
namespace {

namespace fs = std::filesystem;
using recording_test::number;

// Movies made by ffmpeg, fragmented the way the recorder writes them.
bool makeMovie(const fs::path& file, double seconds, int audioTracks, bool fragmented = true, bool video = true) {
  QStringList args{"-v", "error", "-y"};
  if (video) args << "-f" << "lavfi" << "-i" << "testsrc2=size=320x240:rate=30";
  for (int i = 0; i < audioTracks; ++i) {
    args << "-f" << "lavfi" << "-i" << QStringLiteral("sine=frequency=%1:sample_rate=48000").arg(440 * (i + 1));
  }
  for (int i = 0; i < (video ? 1 : 0) + audioTracks; ++i) args << "-map" << QString::number(i);
  args << "-t" << QString::number(seconds);
  if (video) args << "-c:v" << "libx264" << "-preset" << "ultrafast" << "-g" << "15" << "-pix_fmt" << "yuv420p";
  if (audioTracks) args << "-c:a" << "aac";
  if (fragmented) args << "-movflags" << "empty_moov+default_base_moof+frag_keyframe" << "-frag_duration" << "500000";
  args << "-f" << "mp4" << QString::fromStdString(file.string());
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), args);
  return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

void cutTo(const fs::path& file, double fraction) {
  fs::resize_file(file, std::uintmax_t(double(fs::file_size(file)) * fraction));
}

void writeText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

RecordingFolderInfo info(bool microphone, bool systemAudio, double startedAt = 100) {
  return {QStringLiteral("Terminal"), QStringLiteral("xterm"), json::dateFromReferenceSeconds(startedAt),
          RecordingFormat::video, microphone, systemAudio};
}

void writeInfo(const fs::path& folder, const RecordingFolderInfo& i) {
  writeText(folder / "recording.json", i.toJsonData().toStdString());
}

fs::path journalFixture() {
  return testsupport::sourceFolder(__FILE__).parent_path().parent_path() /
         "capture/engine/recording/events/testdata/journal_cut_off.partial";
}

class RecordingRecoveryTest : public ::testing::Test {
 protected:
  fs::path folder(const char* name) {
    const fs::path f = root / name;
    fs::create_directories(f);
    return f;
  }
  QTemporaryDir temporary;
  fs::path root = fs::path(temporary.path().toStdString()) / "Orbeni" / "Recordings-in-progress";
};

TEST_F(RecordingRecoveryTest, ACutFragmentedMovieBecomesAPlayableFastStartMovie) {
  const fs::path f = folder("A");
  ASSERT_TRUE(makeMovie(f / "recording.mp4", 3, 2));
  cutTo(f / "recording.mp4", 0.6);
  writeInfo(f, info(true, true));

  const auto recovered = RecordingRecovery::recover(f);
  ASSERT_TRUE(recovered);
  const RecordingResult& r = recovered->result;
  EXPECT_EQ(r.fileURL, f / "recording.mp4");
  EXPECT_FALSE(fs::exists(f / "recovered.mp4"));
  EXPECT_EQ(r.pixelSize, QSizeF(320, 240));
  EXPECT_TRUE(r.hasMicrophone && r.hasSystemAudio);
  EXPECT_EQ(r.stopReason, RecordingStopReason::failed(QStringLiteral("Pictavo quit before the recording was finished.")));
  EXPECT_EQ(recovered->title, QStringLiteral("Terminal"));
  EXPECT_EQ(recovered->sourceApp, QStringLiteral("xterm"));
  EXPECT_EQ(recovered->startedAt, json::dateFromReferenceSeconds(100));
  EXPECT_GT(r.duration, 0.5);
  EXPECT_LT(r.duration, 2.5);

  // The peer agrees: an ordinary movie, index first, with every stream and the duration the repair reported.
  const auto probe = recording_test::probe(r.fileURL);
  ASSERT_FALSE(probe.is_discarded());
  const auto boxes = recording_test::topLevelBoxes(r.fileURL);
  const auto moov = std::ranges::find(boxes, "moov");
  const auto mdat = std::ranges::find(boxes, "mdat");
  ASSERT_TRUE(moov != boxes.end() && mdat != boxes.end());
  EXPECT_LT(moov, mdat);
  EXPECT_EQ(std::ranges::find(boxes, "moof"), boxes.end());
  ASSERT_EQ(probe["streams"].size(), 3u);
  EXPECT_EQ(probe["streams"][0]["codec_type"], "video");
  EXPECT_EQ(probe["streams"][1]["codec_type"], "audio");
  EXPECT_EQ(probe["streams"][2]["codec_type"], "audio");
  EXPECT_NEAR(number(probe["format"]["duration"]), r.duration, 1.0 / 30 + 0.001);
}

TEST_F(RecordingRecoveryTest, AudioFlagsNeedTheInfoAndEnoughTracks) {
  struct Row {
    std::optional<RecordingFolderInfo> stored;
    int tracks;
    bool microphone, systemAudio;
  };
  const Row rows[] = {
      {info(true, true), 1, true, false},   {info(false, true), 1, false, true}, {info(true, true), 2, true, true},
      {info(true, false), 0, false, false}, {std::nullopt, 2, false, false},
  };
  int n = 0;
  for (const Row& row : rows) {
    const fs::path f = folder(std::to_string(n++).c_str());
    ASSERT_TRUE(makeMovie(f / "recording.mp4", 1, row.tracks));
    if (row.stored) writeInfo(f, *row.stored);
    const auto recovered = RecordingRecovery::recover(f);
    ASSERT_TRUE(recovered);
    EXPECT_EQ(recovered->result.hasMicrophone, row.microphone) << n;
    EXPECT_EQ(recovered->result.hasSystemAudio, row.systemAudio) << n;
  }
}

TEST_F(RecordingRecoveryTest, WithoutItsDescriptionARecordingIsFiledUnderDefaults) {
  const fs::path f = folder("B");
  ASSERT_TRUE(makeMovie(f / "recording.mp4", 1, 1));
  writeText(f / "recording.json", R"({"title":"A","format":"mov"})");
  const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-120);
  const auto recovered = RecordingRecovery::recover(f);
  ASSERT_TRUE(recovered);
  EXPECT_EQ(recovered->title, QStringLiteral("Recovered Recording"));
  EXPECT_FALSE(recovered->sourceApp);
  EXPECT_EQ(recovered->format, RecordingFormat::video);
  EXPECT_GE(recovered->startedAt, before);
  EXPECT_LE(recovered->startedAt, QDateTime::currentDateTimeUtc());
  EXPECT_FALSE(recovered->result.eventsURL || recovered->result.edit || recovered->result.cameraURL);
}

TEST_F(RecordingRecoveryTest, TheJournalBecomesTheEventsUnlessTheyWereWritten) {
  const fs::path f = folder("C");
  ASSERT_TRUE(makeMovie(f / "recording.mp4", 1, 0));
  fs::copy_file(journalFixture(), f / "events.partial");
  const auto recovered = RecordingRecovery::recover(f);
  ASSERT_TRUE(recovered && recovered->result.eventsURL);
  const auto events = RecordingEvents::load(*recovered->result.eventsURL);
  ASSERT_TRUE(events);
  EXPECT_FALSE(events->cursor.empty());
  EXPECT_NEAR(events->duration, recovered->result.duration, 1e-9);
  // The pointer was not in the picture: the first edit draws it.
  EXPECT_TRUE(recovered->result.edit);

  const fs::path g = folder("D");
  ASSERT_TRUE(makeMovie(g / "recording.mp4", 1, 0));
  fs::copy_file(journalFixture(), g / "events.partial");
  const RecordingEvents written(7, 30, {}, {}, std::nullopt);
  ASSERT_TRUE(written.write(g / "events.json"));
  const auto before = fs::last_write_time(g / "events.json");
  ASSERT_TRUE(RecordingRecovery::recover(g));
  EXPECT_EQ(RecordingEvents::load(g / "events.json"), written);
  EXPECT_EQ(fs::last_write_time(g / "events.json"), before);
}

TEST_F(RecordingRecoveryTest, APlayableCameraTrackIsDescribedAndABrokenOneDeleted) {
  const fs::path f = folder("E");
  ASSERT_TRUE(makeMovie(f / "recording.mp4", 1, 0));
  ASSERT_TRUE(makeMovie(f / "camera.mp4", 1, 0, false));
  ASSERT_TRUE(RecordingEvents(1, 30, {}, {}, std::nullopt).write(f / "events.json"));
  const auto recovered = RecordingRecovery::recover(f);
  ASSERT_TRUE(recovered);
  EXPECT_EQ(recovered->result.cameraURL, f / "camera.mp4");
  const auto events = RecordingEvents::load(f / "events.json");
  ASSERT_TRUE(events && events->camera);
  EXPECT_EQ(events->camera->file, QStringLiteral("camera.mp4"));
  EXPECT_EQ(events->camera->size, (RecordingEvents::Size{320, 240}));
  EXPECT_TRUE(events->camera->mirrored);
  EXPECT_FALSE(events->camera->shape || events->camera->frame || events->camera->cornerRadius);

  // Sound only, or no events at all: the camera stays only when it has a picture.
  const fs::path g = folder("F");
  ASSERT_TRUE(makeMovie(g / "recording.mp4", 1, 0));
  ASSERT_TRUE(makeMovie(g / "camera.mp4", 1, 1, false, false));
  EXPECT_FALSE(RecordingRecovery::recover(g)->result.cameraURL);
  EXPECT_FALSE(fs::exists(g / "camera.mp4"));
  const fs::path h = folder("G");
  ASSERT_TRUE(makeMovie(h / "recording.mp4", 1, 0));
  ASSERT_TRUE(makeMovie(h / "camera.mp4", 1, 0, false));
  EXPECT_EQ(RecordingRecovery::recover(h)->result.cameraURL, h / "camera.mp4");
}

TEST_F(RecordingRecoveryTest, TheScanDeletesOnlyFoldersWithoutAMovieAndKeepsDamagedOnesAside) {
  const fs::path journalOnly = folder("1-journal-only");
  writeInfo(journalOnly, info(false, false));
  fs::copy_file(journalFixture(), journalOnly / "events.partial");
  const fs::path empty = folder("2-empty-movie");
  writeText(empty / "recording.mp4", "");
  const fs::path damaged = folder("3-damaged");
  writeText(damaged / "recording.mp4", std::string(4096, 'x'));
  writeText(damaged / "events.partial", "{}\n");
  const fs::path writing = folder("4-writing");
  RecordingFolders::insert(writing);
  const fs::path later = folder("5-later");
  ASSERT_TRUE(makeMovie(later / "recording.mp4", 1, 0));
  writeInfo(later, info(false, false, 500));
  const fs::path earlier = folder("6-earlier");
  ASSERT_TRUE(makeMovie(earlier / "recording.mp4", 1, 0));
  writeInfo(earlier, info(false, false, 200));
  writeText(root / "stray-file", "x");

  const auto recovered = RecordingRecovery::recoverAll(root);
  RecordingFolders::remove(writing);
  ASSERT_EQ(recovered.size(), 2u);
  EXPECT_EQ(recovered[0].folder, earlier);
  EXPECT_EQ(recovered[1].folder, later);
  EXPECT_FALSE(fs::exists(journalOnly));
  EXPECT_FALSE(fs::exists(empty));
  EXPECT_FALSE(fs::exists(damaged));
  const fs::path aside = root.parent_path() / "Recordings-damaged" / "3-damaged";
  EXPECT_TRUE(fs::exists(aside / "recording.mp4"));
  EXPECT_TRUE(fs::exists(aside / "events.partial"));
  EXPECT_TRUE(fs::exists(writing));
  EXPECT_TRUE(fs::exists(later) && fs::exists(earlier));
  EXPECT_TRUE(fs::exists(root / "stray-file"));
  EXPECT_TRUE(RecordingRecovery::recoverAll(root.parent_path() / "missing").empty());
}

TEST_F(RecordingRecoveryTest, ARemuxPastItsDeadlineKeepsTheMovieAndItsFirstProbe) {
  const fs::path f = folder("H");
  ASSERT_TRUE(makeMovie(f / "recording.mp4", 1, 0));
  EXPECT_FALSE(RecordingRecovery::remux(f / "recording.mp4", f / "recovered.mp4", std::chrono::milliseconds(0)));
  EXPECT_FALSE(RecordingRecovery::probe(f / "recording.mp4", std::chrono::milliseconds(0)));
  EXPECT_TRUE(RecordingRecovery::probe(f / "recording.mp4"));
}

TEST_F(RecordingRecoveryTest, DiscardingTouchesOnlyDirectChildrenOfTheRoot) {
  const fs::path inside = folder("I");
  writeText(inside / "recording.mp4", "x");
  const fs::path elsewhere = fs::path(temporary.path().toStdString()) / "Movies" / "J";
  fs::create_directories(elsewhere);
  writeText(elsewhere / "clip.mp4", "x");
  const fs::path nested = folder("K") / "deeper";
  fs::create_directories(nested);
  const fs::path writing = folder("L");
  RecordingFolders::insert(writing);

  for (const fs::path& file : {elsewhere / "clip.mp4", nested / "x.mp4", root / "I" / ".." / ".." / "x.mp4",
                               root / "x.mp4", writing / "recording.mp4"}) {
    EXPECT_FALSE(RecordingRecovery::discardFolder(file, root)) << file;
  }
  RecordingFolders::remove(writing);
  EXPECT_TRUE(fs::exists(elsewhere / "clip.mp4"));
  EXPECT_TRUE(fs::exists(nested));
  EXPECT_TRUE(fs::exists(root));
  EXPECT_TRUE(fs::exists(writing));

  RecordingRecovery::pending().push_back({{}, {}, {}, {}, RecordingFormat::video, root / "I" / "." });
  const auto discarded = RecordingRecovery::discardFolder(root / "I" / "recording.mp4", root / "." );
  ASSERT_TRUE(discarded);
  EXPECT_FALSE(fs::exists(inside));
  // The list of waiting recordings is the main thread's: deleting, which filing threads do, leaves it alone.
  EXPECT_EQ(RecordingRecovery::pending().size(), 1u);
  RecordingRecovery::forgetPending(*discarded);
  EXPECT_TRUE(RecordingRecovery::pending().empty());
}

TEST_F(RecordingRecoveryTest, TheWaitingListIsTouchedOnTheMainThreadOnly) {
  EXPECT_DEATH(std::thread([] { RecordingRecovery::pending(); }).join(), "off the main thread");
}

// Quitting stops a scan in the middle of a probe: nothing is filed, and the folder is neither deleted nor put
// aside as damaged, so the next launch repairs it.
TEST_F(RecordingRecoveryTest, AStoppedScanLeavesTheFolderForTheNextLaunch) {
  const fs::path f = folder("P");
  ASSERT_TRUE(makeMovie(f / "recording.mp4", 1, 0));
  const RecordingRecovery::Prober saved = RecordingRecovery::prober();
  RecordingRecovery::StopFlag stop = false;
  RecordingRecovery::prober() = [&](const fs::path&, const RecordingRecovery::StopFlag* asked) {
    stop = true;
    return asked && asked->load() ? std::nullopt : std::optional(RecordingRecovery::Media{1, QSizeF(320, 240), 0});
  };
  EXPECT_TRUE(RecordingRecovery::recoverAll(root, &stop).empty());
  RecordingRecovery::prober() = saved;
  EXPECT_TRUE(fs::exists(f / "recording.mp4"));
  EXPECT_FALSE(fs::exists(RecordingRecovery::damagedDirectory(root)));
}

TEST_F(RecordingRecoveryTest, FilingMovesTheRecordingIntoTheHistoryAndAnnouncesIt) {
  const fs::path f = RecordingRecovery::directory() / "M";
  fs::create_directories(f);
  ASSERT_TRUE(makeMovie(f / "recording.mp4", 1, 1));
  writeInfo(f, info(true, false));
  auto recovered = RecordingRecovery::recover(f);
  ASSERT_TRUE(recovered);
  std::optional<CaptureEntry> announced;
  double announcedDuration = 0;
  std::function<void()> remove;
  RecordingRecovery::hooks().announceRecovered = [&](const CaptureEntry& entry, std::function<void()> r, double d) {
    announced = entry;
    announcedDuration = d;
    remove = std::move(r);
  };
  RecordingRecovery::hooks().confirmDelete = [](const QUuid&, std::function<void()> confirmed) { confirmed(); };
  RecordingRecovery::pending().push_back(*recovered);
  std::atomic<int> changedOnMain = 0, changedElsewhere = 0;
  auto observation = NotificationCenter::defaultCenter().addObserver(
      CaptureStore::changedNotification,
      [&](const Notification&) { ++(MainQueue::isMainThread() ? changedOnMain : changedElsewhere); });
  RecordingRecovery::fileRecovered();
  EXPECT_TRUE(RecordingRecovery::pending().empty());
  ASSERT_TRUE(processEventsUntil([&] { return announced.has_value(); }));
  // Filing moves and syncs files: never on the interface thread.
  EXPECT_EQ(changedOnMain, 0);
  EXPECT_GT(changedElsewhere, 0);
  EXPECT_EQ(announced->title, QStringLiteral("Terminal"));
  // Dated when it was recorded, not when it was found.
  EXPECT_EQ(announced->createdAt, recovered->startedAt);
  EXPECT_TRUE(announced->hasMicrophone);
  EXPECT_DOUBLE_EQ(announcedDuration, recovered->result.duration);
  EXPECT_FALSE(fs::exists(f));
  const auto media = CaptureStore::shared().mediaURL(announced->id);
  ASSERT_TRUE(media && fs::exists(*media));
  remove();
  RecordingRecovery::hooks() = {};
  EXPECT_FALSE(fs::exists(*media));
}

TEST_F(RecordingRecoveryTest, AtLaunchLeftoversAreRepairedOffTheMainThreadThenFiled) {
  const fs::path f = RecordingRecovery::directory() / "N";
  fs::create_directories(f);
  ASSERT_TRUE(makeMovie(f / "recording.mp4", 1, 0));
  cutTo(f / "recording.mp4", 0.8);
  std::vector<double> announced;
  RecordingRecovery::hooks().announceRecovered = [&](const CaptureEntry&, auto, double d) { announced.push_back(d); };
  std::optional<QVariant> posted;
  auto observation = NotificationCenter::defaultCenter().addObserver(
      RecordingRecovery::recoveredNotification, [&](const Notification& n) { posted = n.object; });
  RecordingRecovery::recoverAtLaunch();
  EXPECT_TRUE(fs::exists(f));  // nothing happens on the main thread before the scan reports
  ASSERT_TRUE(processEventsUntil([&] { return !announced.empty(); }, std::chrono::seconds(60)));
  RecordingRecovery::hooks() = {};
  EXPECT_EQ(announced.size(), 1u);
  EXPECT_GT(announced[0], 0);
  EXPECT_FALSE(fs::exists(f));
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->value<std::vector<RecoveredRecording>>().size(), 1u);
  EXPECT_TRUE(RecordingRecovery::pending().empty());
}

}  // namespace
}  // namespace pictavo
