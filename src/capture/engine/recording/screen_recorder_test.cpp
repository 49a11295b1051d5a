#include "capture/engine/recording/screen_recorder.h"

#include "platform/testing/event_loop.h"
#include "platform/testing/read_only_folder.h"
#include "capture/engine/recording/recording_folder_info.h"
#include "capture/engine/recording/recording_test_support.h"
#include "capture/engine/recording/screen_recorder_registry.h"

#include "platform/dispatch/dispatch_queue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

class FakeRecordingSource : public RecordingCaptureSource {
 public:
  std::map<std::uint32_t, DisplayGeometry> displays{{1, {QRectF(0, 0, 1280, 800), 1}}};
  int maximumRate = 120;
  std::optional<RecordingCaptureRequest> request;
  DispatchQueue* queue = nullptr;
  Output output;
  Completion completion;
  int stops = 0;
  std::vector<QRectF> updates;

  std::optional<DisplayGeometry> displayGeometry(std::uint32_t id) override {
    auto it = displays.find(id);
    return it == displays.end() ? std::nullopt : std::optional(it->second);
  }
  int maximumFrameRate(std::uint32_t) override { return maximumRate; }
  bool supportsHDR(std::uint32_t) override { return false; }
  bool canRecordMicrophone(const RecordingOptions& o) override { return microphone && o.microphoneID; }
  bool canRecordSystemAudio() override { return systemAudio; }
  double cursorScale() override { return 1.5; }
  std::optional<QRectF> primaryDisplayFrame() override { return QRectF(0, 0, 1280, 800); }
  bool microphone = false;
  bool systemAudio = false;
  void start(const RecordingCaptureRequest& r, DispatchQueue* q, Output o, Failure, Completion c) override {
    request = r;
    queue = q;
    output = std::move(o);
    completion = std::move(c);
  }
  void updateSourceRect(const QRectF& rect) override { updates.push_back(rect); }
  void stop() override { ++stops; }

  void report(std::optional<ScreenRecorderError> error = std::nullopt) { std::exchange(completion, nullptr)(error); }
  void frame(MediaTime at) {
    QImage image(request->pixelSize, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(int(at.ns() / 10'000'000) % 360, 200, 200));
    queue->async([o = output, image, at] { o(VideoSample{image, at}); });
  }
};

// Input the test plays by hand, on the main thread.
class FakeRecordingInput : public RecordingInputSource {
 public:
  Handler handler;
  int starts = 0;
  int stops = 0;
  void start(Handler h) override {
    handler = std::move(h);
    ++starts;
  }
  void stop() override { ++stops; }
  void send(RecordingInputEvent::Move move) { handler(RecordingInputEvent{move}); }
};

class ScreenRecorderTest : public ::testing::Test {
 protected:
  fs::path directory = fs::temp_directory_path() / "Recordings-in-progress";
  std::shared_ptr<FakeRecordingSource> source = std::make_shared<FakeRecordingSource>();
  std::shared_ptr<FakeRecordingInput> input = std::make_shared<FakeRecordingInput>();
  std::shared_ptr<MediaTime> now = std::make_shared<MediaTime>(MediaTime::seconds(50));
  std::shared_ptr<ScreenRecorder> engine;
  std::optional<ScreenRecorder::Outcome> outcome;

  void SetUp() override { engine = makeEngine(); }
  // The recordings a test leaves in progress or finished go with it.
  void TearDown() override {
    engine.reset();
    fs::remove_all(directory);
  }
  std::shared_ptr<ScreenRecorder> makeEngine() {
    auto e = ScreenRecorder::make(source, input, [n = now] { return *n; }, directory, false, false);
    e->freeSpace = [](const fs::path&) { return std::optional<std::int64_t>(); };
    e->onFinish = [this](ScreenRecorder::Outcome o) { outcome = std::move(o); };
    return e;
  }
  static RecordingTarget target(QRectF rect = {100, 100, 320, 200}) { return {1, rect, std::nullopt, "Area", {}}; }
  static RecordingOptions plain() {
    RecordingOptions o;
    o.showsCursor = o.showsClicks = o.showsKeystrokes = false;
    o.recordsSystemAudio = false;
    return o;
  }
  std::optional<ScreenRecorderError> startAndWait(const RecordingOptions& o = plain()) {
    std::optional<std::optional<ScreenRecorderError>> answer;
    engine->start(target(), o, {}, [&](std::optional<ScreenRecorderError> e) { answer = e; });
    if (!answer) {
      source->report();
      EXPECT_TRUE(processEventsUntil([&] { return answer.has_value(); }));
    }
    return answer.value_or(ScreenRecorderError::cancelled());
  }
  void advance(double seconds) { *now = *now + MediaTime::seconds(seconds); }
  static bool folderEmpty(const fs::path& dir) {
    std::error_code ec;
    return !fs::exists(dir, ec) || fs::is_empty(dir, ec);
  }
};

TEST_F(ScreenRecorderTest, LaunchChecks) {
  struct Row {
    const char* name;
    QRectF rect;
    std::optional<std::int64_t> free;
    std::optional<ScreenRecorderError> expected;
  };
  const Row rows[] = {
      {"wholly off its display", {2000, 100, 100, 100}, std::nullopt, ScreenRecorderError::displayUnavailable()},
      {"less than a point on it", {1279.5, 100, 100, 100}, std::nullopt, ScreenRecorderError::displayUnavailable()},
      {"999,999,999 free bytes", {0, 0, 100, 100}, 999'999'999, ScreenRecorderError::lowDiskSpace()},
      {"exactly 1,000,000,000", {0, 0, 100, 100}, 1'000'000'000, std::nullopt},
      {"unknown free space", {0, 0, 100, 100}, std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto e = makeEngine();
    e->freeSpace = [free = row.free](const fs::path&) { return free; };
    const auto result = e->prepare(target(row.rect), plain(), {});
    if (row.expected) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), *row.expected);
      EXPECT_EQ(e->state(), ScreenRecorder::State::idle);
      EXPECT_TRUE(folderEmpty(directory));
    } else {
      ASSERT_TRUE(result);
      EXPECT_TRUE(ScreenRecorder::isWriting(*e->folder()));
      e->cancel();
    }
  }
}

// A recordings folder on a disk that can't be written to: the start is refused in the user's words, not the
// system's.
TEST_F(ScreenRecorderTest, AFolderOnADiskThatCannotBeWrittenIsSaidInTheUsersWords) {
  const auto readOnly = testing::readOnlyFolder();
  if (!readOnly) return;
  auto e = ScreenRecorder::make(source, input, [n = now] { return *n; }, *readOnly / "Recordings-in-progress", false,
                                false);
  e->freeSpace = [](const fs::path&) { return std::optional<std::int64_t>(); };
  const auto result = e->prepare(target(), plain(), {});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), ScreenRecorderError::writer(
                                QStringLiteral("The disk can't be written to. Choose another place, then try again.")));
}

TEST_F(ScreenRecorderTest, FrameRateDecision) {
  struct Row {
    int fps;
    double width, height;
    RecordingFormat format;
    int expected;
  };
  source->displays[1] = {QRectF(0, 0, 2560, 1600), 1};
  for (const Row& row : {Row{120, 2560, 1440, RecordingFormat::video, 120}, Row{120, 2560, 1456, RecordingFormat::video, 60},
                         Row{120, 640, 480, RecordingFormat::gif, 60}, Row{60, 2560, 1456, RecordingFormat::video, 60}}) {
    auto e = makeEngine();
    RecordingOptions o = plain();
    o.framesPerSecond = row.fps;
    o.format = row.format;
    o.codec = VideoCodec::hevc;
    ASSERT_TRUE(e->prepare(target({0, 0, row.width, row.height}), o, {}));
    EXPECT_EQ(e->options().framesPerSecond, row.expected) << row.width << "x" << row.height;
    e->cancel();
  }
}

TEST_F(ScreenRecorderTest, RecordingWithAPauseGivesAMovieWithoutIt) {
  ASSERT_EQ(startAndWait(), std::nullopt);
  ASSERT_EQ(engine->state(), ScreenRecorder::State::recording);
  const fs::path folder = *engine->folder();
  EXPECT_TRUE(ScreenRecorder::isWriting(folder));
  EXPECT_TRUE(fs::exists(folder / "recording.json"));
  EXPECT_EQ(source->request->sourceRect, QRectF(100, 500, 320, 200));  // display-local, y down

  const MediaTime t0 = *now;
  for (int i = 0; i < 30; ++i) source->frame(t0 + MediaTime::seconds(i / 30.0));
  advance(1);
  engine->pause();
  engine->pause();  // the first pause stays
  advance(2);
  EXPECT_DOUBLE_EQ(engine->elapsed(), 1.0);
  engine->resume();
  for (int i = 0; i < 15; ++i) source->frame(*now + MediaTime::seconds(i / 30.0));
  advance(0.5);
  engine->stop();
  engine->stop();  // finishing: nothing more
  EXPECT_DOUBLE_EQ(engine->elapsed(), 1.5);
  ASSERT_TRUE(processEventsUntil([&] { return outcome.has_value(); }));
  ASSERT_TRUE(outcome->has_value()) << outcome->error().message().toStdString();
  EXPECT_NEAR((*outcome)->duration, 1.5, 1e-6);
  EXPECT_EQ((*outcome)->stopReason, RecordingStopReason::of(RecordingStopReason::Kind::user));
  EXPECT_EQ(engine->state(), ScreenRecorder::State::done);
  EXPECT_FALSE(ScreenRecorder::isWriting(folder));
  const auto info = recording_test::probe((*outcome)->fileURL);
  ASSERT_FALSE(info.is_discarded());
  EXPECT_NEAR(recording_test::number(info["format"]["duration"]), 1.5, 0.02);
  EXPECT_EQ(source->stops, 1);
}

// A frame-repeat firing that a busy sample queue reaches late repeats only up to when it was due: the pictures
// grabbed meanwhile wait behind it and keep their slots instead of being dropped as older than the repeats.
TEST_F(ScreenRecorderTest, LateFrameRepeatLeavesTheSlotsOfWaitingPicturesToThem) {
  engine = ScreenRecorder::make(source, input, [n = now] { return *n; }, directory, false, true);
  engine->freeSpace = [](const fs::path&) { return std::optional<std::int64_t>(); };
  engine->onFinish = [this](ScreenRecorder::Outcome o) { outcome = std::move(o); };
  RecordingOptions o = plain();
  o.showsClicks = true;  // an intermediate: it keeps its frame rate by repeating
  ASSERT_EQ(startAndWait(o), std::nullopt);
  QElapsedTimer begun;
  begun.start();
  const MediaTime t0 = *now;
  source->frame(t0);

  std::mutex m;
  std::condition_variable cv;
  bool releaseFirst = false, secondRunning = false, releaseSecond = false;
  const auto blockUntil = [&](bool& flag, bool* running = nullptr) {
    return [&, running] {
      std::unique_lock lock(m);
      if (running) {
        *running = true;
        cv.notify_all();
      }
      cv.wait(lock, [&] { return flag; });
    };
  };
  const auto set = [&](bool& flag) {
    std::lock_guard lock(m);
    flag = true;
    cv.notify_all();
  };
  source->queue->async(blockUntil(releaseFirst));
  // Past the first firing's due time (two frame intervals): it is queued as soon as the queue looks again.
  ASSERT_TRUE(processEventsUntil([&] { return begun.elapsed() > 200; }));
  source->queue->async(blockUntil(releaseSecond, &secondRunning));
  set(releaseFirst);
  {
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return secondRunning; }));
  }
  // The firing now waits behind the second block; a second passes and eight pictures queue up behind it.
  advance(1);
  for (int i = 1; i <= 8; ++i) source->frame(t0 + MediaTime::seconds(i / 10.0));
  set(releaseSecond);
  engine->stop();
  ASSERT_TRUE(processEventsUntil([&] { return outcome.has_value(); }));
  ASSERT_TRUE(outcome->has_value()) << outcome->error().message().toStdString();

  QProcess sums;
  sums.start(QStringLiteral("ffmpeg"), {"-nostdin", "-v", "error", "-i", QString::fromStdString((*outcome)->fileURL.string()),
                                        "-map", "0:v:0", "-f", "framemd5", "-"});
  ASSERT_TRUE(sums.waitForFinished(60000));
  std::set<QByteArray> pictures;
  for (const QByteArray& line : sums.readAllStandardOutput().split('\n')) {
    if (!line.isEmpty() && !line.startsWith('#')) pictures.insert(line.split(',').last().trimmed());
  }
  EXPECT_EQ(pictures.size(), 9u);
}

// Only a track the source can feed is asked of the writer: no silent sound track in the movie.
TEST_F(ScreenRecorderTest, AudioTracksFollowWhatTheSourceCanRecord) {
  struct Row {
    const char* name;
    bool optionSystem, sourceSystem;
    bool microphoneChosen, sourceMicrophone;
    std::vector<std::string> titles;
  };
  const Row rows[] = {
      {"system audio asked, none available", true, false, false, false, {}},
      {"system audio asked and available", true, true, false, false, {"Pictavo System Audio"}},
      {"system audio available, not asked", false, true, false, false, {}},
      {"microphone chosen, not available", false, false, true, false, {}},
      {"both", true, true, true, true, {"Pictavo Microphone", "Pictavo System Audio"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    source->systemAudio = row.sourceSystem;
    source->microphone = row.sourceMicrophone;
    outcome.reset();
    engine = makeEngine();
    RecordingOptions o = plain();
    o.recordsSystemAudio = row.optionSystem;
    if (row.microphoneChosen) o.microphoneID = QStringLiteral("mic");
    ASSERT_EQ(startAndWait(o), std::nullopt);
    EXPECT_EQ(source->request->recordsSystemAudio, row.optionSystem && row.sourceSystem);
    EXPECT_EQ(source->request->recordsMicrophone, row.microphoneChosen && row.sourceMicrophone);
    const MediaTime t0 = *now;
    for (int i = 0; i < 10; ++i) source->frame(t0 + MediaTime::seconds(i / 30.0));
    advance(0.5);
    engine->stop();
    ASSERT_TRUE(processEventsUntil([&] { return outcome.has_value(); }));
    ASSERT_TRUE(outcome->has_value()) << outcome->error().message().toStdString();
    const auto info = recording_test::probe((*outcome)->fileURL);
    ASSERT_FALSE(info.is_discarded());
    std::vector<std::string> titles;
    for (const auto& stream : info["streams"]) {
      if (stream["codec_type"] == "audio") titles.push_back(stream["tags"].value("handler_name", ""));
    }
    EXPECT_EQ(titles, row.titles) << info.dump();
    fs::remove_all((*outcome)->fileURL.parent_path());
  }
}

TEST_F(ScreenRecorderTest, PreparedEngineWhoseStreamFailsReportsThroughOnFinishAndLaterStart) {
  ASSERT_TRUE(engine->prepare(target(), plain(), {}));
  const fs::path folder = *engine->folder();
  source->report(ScreenRecorderError::displayUnavailable());
  ASSERT_TRUE(processEventsUntil([&] { return outcome.has_value(); }));
  ASSERT_FALSE(outcome->has_value());
  EXPECT_EQ(outcome->error(), ScreenRecorderError::displayUnavailable());
  EXPECT_FALSE(ScreenRecorder::isWriting(folder));
  std::optional<std::optional<ScreenRecorderError>> answer;
  engine->start(target(), plain(), {}, [&](auto e) { answer = e; });
  EXPECT_EQ(answer, std::optional(std::optional(ScreenRecorderError::displayUnavailable())));
  engine.reset();  // the queued deletion runs before the queue goes
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(ScreenRecorderTest, ReadyEngineIgnoresStopCancelsWithoutOnFinishAndBeginsOnStart) {
  ASSERT_TRUE(engine->prepare(target(), plain(), {}));
  source->report();
  ASSERT_TRUE(processEventsUntil([&] { return engine->state() == ScreenRecorder::State::ready; }));
  engine->stop();
  engine->pause();
  EXPECT_EQ(engine->state(), ScreenRecorder::State::ready);
  EXPECT_FALSE(engine->isPaused());

  auto second = makeEngine();
  ASSERT_TRUE(second->prepare(target(), plain(), {}));
  source->report();
  ASSERT_TRUE(processEventsUntil([&] { return second->state() == ScreenRecorder::State::ready; }));
  bool called = false;
  second->start(target(), plain(), {}, [&](auto e) { called = !e; });
  EXPECT_TRUE(called);  // before start returns
  EXPECT_EQ(second->state(), ScreenRecorder::State::recording);
  std::optional<ScreenRecorderError> again;
  second->start(target(), plain(), {}, [&](auto e) { again = e; });
  EXPECT_EQ(again, ScreenRecorderError::cancelled());
  second->cancel();

  const fs::path folder = *engine->folder();
  engine->cancel();
  EXPECT_EQ(engine->state(), ScreenRecorder::State::done);
  engine.reset();
  EXPECT_FALSE(fs::exists(folder));
  QCoreApplication::processEvents();
  EXPECT_FALSE(outcome.has_value());
}

// A disk that fills during the recording leaves the room kept at the start for the movie's end, its events
// and the history's record: kept while the recording runs, given back as it stops.
TEST_F(ScreenRecorderTest, TheFolderKeepsRoomOnTheDiskUntilTheRecordingStops) {
  ASSERT_EQ(startAndWait(), std::nullopt);
  const fs::path folder = *engine->folder();
  const fs::path room = folder / RecordingFolderRoom::fileName;
  struct stat kept {};
  ASSERT_EQ(::stat(room.c_str(), &kept), 0);
  EXPECT_GE(std::int64_t(kept.st_blocks) * 512, RecordingFolderRoom::bytes);
  source->frame(*now);
  advance(0.5);
  engine->stop();
  ASSERT_TRUE(processEventsUntil([&] { return outcome.has_value(); }));
  ASSERT_TRUE(outcome->has_value());
  EXPECT_TRUE(fs::exists(folder / "recording.mp4"));
  EXPECT_FALSE(fs::exists(room));
}

TEST_F(ScreenRecorderTest, RecordingIsHandedOnWhenTheEngineIsReleasedBeforeDelivery) {
  ASSERT_EQ(startAndWait(), std::nullopt);
  const fs::path folder = *engine->folder();
  source->frame(*now);
  advance(0.5);
  engine->stop();
  engine.reset();
  ASSERT_TRUE(processEventsUntil([&] { return outcome.has_value(); }));
  ASSERT_TRUE(outcome->has_value());
  EXPECT_FALSE(ScreenRecorder::isWriting(folder));
  EXPECT_TRUE(fs::exists(folder / "recording.mp4"));
}

TEST_F(ScreenRecorderTest, NothingRecordedFailsAndRemovesTheFolderUnlessRepaired) {
  ASSERT_EQ(startAndWait(), std::nullopt);
  const fs::path folder = *engine->folder();
  engine->stop();
  ASSERT_TRUE(processEventsUntil([&] { return outcome.has_value(); }));
  ASSERT_FALSE(outcome->has_value());
  EXPECT_EQ(outcome->error(), ScreenRecorderError::noFrames());
  engine.reset();
  EXPECT_FALSE(fs::exists(folder));

  outcome.reset();
  engine = makeEngine();
  engine->repair = [](const fs::path& f) {
    RecordingResult r;
    r.fileURL = f / "recording.mp4";
    r.duration = 2;
    return std::optional(r);
  };
  ASSERT_EQ(startAndWait(), std::nullopt);
  engine->stop(RecordingStopReason::of(RecordingStopReason::Kind::gifLimit));
  ASSERT_TRUE(processEventsUntil([&] { return outcome.has_value(); }));
  ASSERT_TRUE(outcome->has_value());
  EXPECT_EQ((*outcome)->stopReason, RecordingStopReason::of(RecordingStopReason::Kind::gifLimit));
}

TEST_F(ScreenRecorderTest, TickStopsAGifAtItsLimitNotCountingPauses) {
  RecordingOptions gif = plain();
  gif.format = RecordingFormat::gif;
  ASSERT_EQ(startAndWait(gif), std::nullopt);
  source->frame(*now);
  advance(20);
  engine->pause();
  advance(15);
  engine->resume();
  engine->tickNow();
  EXPECT_EQ(engine->state(), ScreenRecorder::State::recording);
  advance(10);
  engine->tickNow();
  EXPECT_EQ(engine->state(), ScreenRecorder::State::finishing);
  ASSERT_TRUE(processEventsUntil([&] { return outcome.has_value(); }));
  ASSERT_TRUE(outcome->has_value());
  EXPECT_EQ((*outcome)->stopReason, RecordingStopReason::of(RecordingStopReason::Kind::gifLimit));
}

TEST_F(ScreenRecorderTest, MoveAreaStaysOnTheDisplay) {
  ASSERT_EQ(startAndWait(), std::nullopt);
  engine->moveArea({100, 100});  // where it is: no update
  EXPECT_TRUE(source->updates.empty());
  engine->moveArea({5000, -20});
  EXPECT_EQ(engine->area(), QRectF(960, 0, 320, 200));
  ASSERT_EQ(source->updates.size(), 1u);
  EXPECT_EQ(source->updates[0], QRectF(960, 600, 320, 200));
  engine->cancel();
}

// Lines of a journal file once its queue has written at least `count` of them.
std::vector<std::string> journalLines(const fs::path& file, std::size_t count) {
  std::vector<std::string> lines;
  processEventsUntil([&] {
    lines.clear();
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines.size() >= count;
  });
  return lines;
}

TEST_F(ScreenRecorderTest, InputIsJournaledWhileRecordingAndWrittenAsTheEventsFileAtTheEnd) {
  RecordingOptions o = plain();
  o.showsClicks = o.showsKeystrokes = true;
  o.clickColor = QStringLiteral("#FFCB30");
  ASSERT_EQ(startAndWait(o), std::nullopt);
  EXPECT_EQ(input->starts, 1);
  const fs::path folder = *engine->folder();
  const MediaTime t0 = *now;
  source->frame(t0);
  input->send({QPointF(150, 250)});  // global, y up: 50 right of and 50 below the area's top-left
  advance(0.5);
  engine->recordKey(QStringLiteral("⌘K"));
  advance(0.5);
  engine->pause();
  engine->recordKey(QStringLiteral("while paused"));
  engine->addMarker();
  advance(2);
  engine->resume();
  advance(0.5);
  engine->addMarker();
  engine->recordTyping();
  for (int i = 0; i < 20; ++i) engine->tickNow();  // the twentieth tick journals what came so far
  const auto lines = journalLines(folder / "events.partial", 2);
  ASSERT_EQ(lines.size(), 2u);
  const auto chunk = RecordingEventJournal::Chunk::decode(lines[1]);
  ASSERT_TRUE(chunk);
  EXPECT_EQ(chunk->keys.size(), 1u);
  EXPECT_EQ(chunk->marks.size(), 1u);
  ASSERT_TRUE(chunk->timeline && chunk->timeline->start);

  for (int i = 0; i < 15; ++i) source->frame(*now + MediaTime::seconds(i / 30.0));
  advance(0.5);
  engine->stop();
  EXPECT_EQ(input->stops, 1);
  ASSERT_TRUE(processEventsUntil([&] { return outcome.has_value(); }));
  ASSERT_TRUE(outcome->has_value()) << outcome->error().message().toStdString();
  ASSERT_EQ((*outcome)->eventsURL, folder / "events.json");
  EXPECT_FALSE(fs::exists(folder / "events.partial"));
  const auto events = RecordingEvents::load(*(*outcome)->eventsURL);
  ASSERT_TRUE(events);
  EXPECT_EQ(events->framesPerSecond, 30);
  EXPECT_EQ(events->source.kind, RecordingEvents::SourceKind::area);
  EXPECT_EQ(events->source.frame, (RecordingEvents::Rect{100, 500, 320, 200}));  // top-left origin, y down
  EXPECT_EQ(events->source.cursorScale, 1.5);
  EXPECT_EQ(events->inVideo, (RecordingEvents::InVideo{false, false, false, false}));
  EXPECT_EQ(events->shows, (RecordingEvents::InVideo{false, true, true, false}));
  EXPECT_EQ(events->clickColor, QStringLiteral("#FFCB30"));
  ASSERT_EQ(events->cursor.size(), 1u);
  EXPECT_EQ(events->cursor[0], (RecordingEvents::CursorSample{0, 50, 50}));
  EXPECT_EQ(events->keys, (std::vector<RecordingEvents::Key>{{0.5, QStringLiteral("⌘K")}}));
  EXPECT_EQ(events->markers, (std::vector<RecordingEvents::Marker>{{1.5}}));  // the pause is cut out
  EXPECT_EQ(events->typing.size(), 1u);
  EXPECT_FALSE(events->camera);
}

TEST_F(ScreenRecorderTest, AnEventsFileThatCannotBeWrittenLeavesTheJournalInPlace) {
  ASSERT_EQ(startAndWait(), std::nullopt);
  const fs::path folder = *engine->folder();
  fs::create_directory(folder / "events.json");  // nothing can replace a folder
  source->frame(*now);
  advance(0.5);
  engine->stop();
  ASSERT_TRUE(processEventsUntil([&] { return outcome.has_value(); }));
  ASSERT_TRUE(outcome->has_value());
  EXPECT_FALSE((*outcome)->eventsURL);
  EXPECT_FALSE(journalLines(folder / "events.partial", 2).empty());
}

TEST_F(ScreenRecorderTest, CameraFrameIsRelativeToTheAreaAndClearedOutsideIt) {
  engine->setCameraFrame({0, 0, 50, 50});  // no area yet
  EXPECT_FALSE(engine->cameraFrame());
  ASSERT_EQ(startAndWait(), std::nullopt);  // area (100, 100, 320, 200), y up
  struct Row {
    const char* name;
    QRectF bubble;
    std::optional<RecordingEvents::Rect> expected;
  };
  const Row rows[] = {
      {"inside", {200, 150, 80, 80}, RecordingEvents::Rect{100, 70, 80, 80}},
      {"over the left edge, not clipped", {80, 250, 60, 60}, RecordingEvents::Rect{-20, -10, 60, 60}},
      {"wholly outside", {1000, 600, 80, 80}, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    engine->setCameraFrame(row.bubble);
    EXPECT_EQ(engine->cameraFrame(), row.expected);
  }
  engine->cancel();
}

TEST_F(ScreenRecorderTest, CameraTrackSharesTheScreenMoviesTimeAndIsNamedInTheEvents) {
  EXPECT_EQ(startAndWait(), std::nullopt);
  EXPECT_FALSE(engine->cameraFrameSink());  // no camera asked for
  engine->cancel();

  engine = makeEngine();
  RecordingOptions o = plain();
  o.showsCamera = true;
  o.cameraShape = CameraShape::roundedRect;
  ASSERT_EQ(startAndWait(o), std::nullopt);
  const auto sink = engine->cameraFrameSink();
  ASSERT_TRUE(sink);
  engine->setCameraFrame({200, 150, 80, 80});
  const fs::path folder = *engine->folder();
  QImage picture(640, 480, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  const MediaTime t0 = *now;
  sink(picture, t0 - MediaTime::seconds(0.1));  // before the screen movie: dropped
  source->frame(t0);
  for (int i = 0; i < 30; ++i) sink(picture, t0 + MediaTime::seconds(i / 30.0));
  for (int i = 1; i < 30; ++i) source->frame(t0 + MediaTime::seconds(i / 30.0));
  advance(1);
  engine->stop();
  ASSERT_TRUE(processEventsUntil([&] { return outcome.has_value(); }));
  ASSERT_TRUE(outcome->has_value()) << outcome->error().message().toStdString();
  ASSERT_EQ((*outcome)->cameraURL, folder / "camera.mp4");
  const auto events = RecordingEvents::load(*(*outcome)->eventsURL);
  ASSERT_TRUE(events);
  EXPECT_EQ(events->camera, (RecordingEvents::Camera{QStringLiteral("camera.mp4"), {640, 480}, true,
                                                     CameraShape::roundedRect, RecordingEvents::Rect{100, 70, 80, 80},
                                                     0.16}));
  EXPECT_FALSE(events->inVideo.camera);
  ASSERT_TRUE(events->shows);
  EXPECT_TRUE(events->shows->camera);

  const auto camera = recording_test::probe(*(*outcome)->cameraURL, true);
  ASSERT_FALSE(camera.is_discarded());
  ASSERT_EQ(camera["streams"].size(), 1u);
  EXPECT_EQ(camera["streams"][0]["codec_name"], "h264");
  EXPECT_EQ(camera["streams"][0]["width"], 640);
  EXPECT_EQ(recording_test::number(camera["streams"][0]["nb_read_frames"]), 30);
  // Both movies start at time zero and end together.
  const auto screen = recording_test::probe((*outcome)->fileURL);
  EXPECT_NEAR(recording_test::number(camera["format"]["duration"]), recording_test::number(screen["format"]["duration"]),
              0.05);
}

}  // namespace
}  // namespace pictavo
