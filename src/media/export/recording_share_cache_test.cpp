#include "media/export/recording_share_cache.h"

#include "capture/engine/recording/events/recording_events.h"
#include "media/export/movie_export_test_support.h"
#include "platform/testing/event_loop.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <thread>
#include <sys/stat.h>
#include <sys/time.h>

namespace pictavo {
namespace {

namespace fs = std::filesystem;
using Result = RecordingShareCache::Result;

std::string readAll(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void setAge(const fs::path& file, std::int64_t seconds) {
  const auto now = QDateTime::currentSecsSinceEpoch();
  const timeval times[2] = {{now - seconds, 0}, {now - seconds, 0}};
  ASSERT_EQ(::utimes(file.c_str(), times), 0);
}

// A render the test finishes by hand, writing the file it hands back.
struct ManualRender {
  int calls = 0;
  std::vector<std::function<void(Result)>> finishes;
  std::vector<std::shared_ptr<RecordingShareJob>> jobs;
  int stops = 0;
  fs::path output;

  RecordingShareCache::Render render() {
    return [this](const fs::path&, const VideoEdit&, std::function<void(Result)> finish) {
      ++calls;
      auto job = RecordingShareCache::currentJob();
      job->onStop([this] { ++stops; });
      jobs.push_back(job);
      finishes.push_back(std::move(finish));
    };
  }
  void finish(std::size_t i, const char* contents) {
    const fs::path file = output / ("render" + std::to_string(i) + ".mp4");
    std::ofstream(file) << contents;
    finishes.at(i)(file);
  }
};

struct ShareFixture : ::testing::Test {
  QTemporaryDir dir;
  fs::path history = fs::path(dir.path().toStdString()) / "History";
  fs::path folder = history / "A";
  fs::path recording = folder / "video.mp4";
  fs::path renders = fs::path(dir.path().toStdString()) / "renders";
  ManualRender manual;
  std::vector<Result> results;

  void SetUp() override {
    fs::create_directories(folder);
    fs::create_directories(renders);
    std::ofstream(recording) << "recording";
    manual.output = renders;
  }
  void prepare(const VideoEdit& edit, const QString& settings = QStringLiteral("h264 standard 30")) {
    RecordingShareCache::prepare(recording, edit, settings, manual.render(),
                                 [this](Result r) { results.push_back(std::move(r)); });
  }
};

VideoEdit trimmed(double start) {
  VideoEdit edit;
  edit.start = start;
  return edit;
}

TEST_F(ShareFixture, RequestsJoinARunningRenderAndLaterOnesReuseItsFile) {
  prepare(trimmed(1));
  prepare(trimmed(1));
  EXPECT_EQ(manual.calls, 1);
  manual.finish(0, "movie");
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0], Result(folder / "shared.mp4"));
  EXPECT_EQ(results[1], results[0]);
  EXPECT_EQ(readAll(folder / "shared.mp4"), "movie");
  EXPECT_EQ(readAll(folder / "shared.json"),
            RecordingShareCache::keyBytes(trimmed(1), QStringLiteral("h264 standard 30")).toStdString());

  setAge(folder / "shared.mp4", 3600);
  prepare(trimmed(1));
  EXPECT_EQ(manual.calls, 1);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[2], Result(folder / "shared.mp4"));
  struct stat info {};
  ::stat((folder / "shared.mp4").c_str(), &info);
  EXPECT_GT(info.st_mtim.tv_sec, QDateTime::currentSecsSinceEpoch() - 60);
}

// Requests that ask hear a render's result from the render's own thread, while the file is still where the render
// put it and before the main thread's answer; a request taken back hears nothing.
TEST_F(ShareFixture, TheRendersThreadTellsTheRequestsThatAskBeforeTheAnswer) {
  struct Heard {
    int who;
    Result result;
    std::thread::id thread;
    bool fileThere;
  };
  std::mutex lock;
  std::vector<Heard> heard;
  const auto listener = [&](int who) -> RecordingShareCache::Completion {
    return [&, who](const Result& result) {
      std::scoped_lock guard(lock);
      heard.push_back({who, result, std::this_thread::get_id(), result && fs::exists(*result)});
    };
  };
  const auto answer = [this](Result r) { results.push_back(std::move(r)); };
  const QString settings = QStringLiteral("h264 standard 30");
  RecordingShareCache::prepare(recording, trimmed(1), settings, manual.render(), answer, listener(0));
  const auto withdraw =
      RecordingShareCache::prepare(recording, trimmed(1), settings, manual.render(), answer, listener(1));
  RecordingShareCache::prepare(recording, trimmed(1), settings, manual.render(), answer);
  ASSERT_TRUE(withdraw);
  withdraw();
  const fs::path file = renders / "render0.mp4";
  std::ofstream(file) << "movie";
  std::thread([&] { manual.jobs.at(0)->reportMade(file); }).join();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].who, 0);
  EXPECT_EQ(heard[0].result, Result(file));
  EXPECT_NE(heard[0].thread, std::this_thread::get_id());
  EXPECT_TRUE(heard[0].fileThere);
  EXPECT_TRUE(results.empty()) << "the answers come after, on the main thread";
  manual.finishes.at(0)(file);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0], Result(folder / "shared.mp4"));
  EXPECT_EQ(heard.size(), 1u);
}

TEST_F(ShareFixture, AnyChangeOfEditOrSettingsOrAMissingMovieRendersAgain) {
  prepare(trimmed(1));
  manual.finish(0, "first");
  prepare(trimmed(1), QStringLiteral("hevc standard 30"));
  EXPECT_EQ(manual.calls, 2);
  manual.finish(1, "second");
  prepare(trimmed(1.5), QStringLiteral("hevc standard 30"));
  EXPECT_EQ(manual.calls, 3);
  manual.finish(2, "third");
  fs::remove(folder / "shared.mp4");
  prepare(trimmed(1.5), QStringLiteral("hevc standard 30"));
  EXPECT_EQ(manual.calls, 4);
  manual.finish(3, "fourth");
  EXPECT_EQ(readAll(folder / "shared.mp4"), "fourth");
  EXPECT_EQ(results.size(), 4u);
}

TEST_F(ShareFixture, CancelAllAnswersAtOnceAndTheStoppedRenderOnlyCleansUp) {
  prepare(trimmed(1));
  prepare(trimmed(1));
  prepare(trimmed(2));
  EXPECT_EQ(RecordingShareCache::jobCount(), 2);
  RecordingShareCache::cancelAll();
  EXPECT_EQ(RecordingShareCache::jobCount(), 0);
  EXPECT_EQ(manual.stops, 2);
  ASSERT_EQ(results.size(), 3u);
  for (const auto& r : results) EXPECT_EQ(r.error(), VideoExportError::cancelled());
  manual.finish(0, "late");
  EXPECT_EQ(results.size(), 3u);
  EXPECT_FALSE(fs::exists(renders / "render0.mp4"));
  EXPECT_FALSE(fs::exists(folder / "shared.mp4"));
  manual.jobs[1]->setFraction(0.5);
  EXPECT_EQ(manual.jobs[1]->fraction(), 0);
  int late = 0;
  manual.jobs[1]->onStop([&] { ++late; });
  EXPECT_EQ(late, 1);
}

// A request taken back hears nothing; the render runs on while another waits, and stops with the last.
TEST_F(ShareFixture, ARenderStopsWhenTheLastRequestIsWithdrawn) {
  const auto first = RecordingShareCache::prepare(recording, trimmed(1), QStringLiteral("h264 standard 30"),
                                                  manual.render(), [this](Result r) { results.push_back(r); });
  const auto second = RecordingShareCache::prepare(recording, trimmed(1), QStringLiteral("h264 standard 30"),
                                                   manual.render(), [this](Result r) { results.push_back(r); });
  ASSERT_TRUE(first && second);
  first();
  EXPECT_EQ(manual.stops, 0);
  EXPECT_EQ(RecordingShareCache::jobCount(), 1);
  second();
  EXPECT_EQ(manual.stops, 1);
  EXPECT_EQ(RecordingShareCache::jobCount(), 0);
  manual.finish(0, "late");
  EXPECT_TRUE(results.empty());
  EXPECT_FALSE(fs::exists(renders / "render0.mp4"));
  EXPECT_FALSE(fs::exists(folder / "shared.mp4"));
  second();
  EXPECT_EQ(manual.stops, 1) << "a second withdrawal does nothing";
}

TEST_F(ShareFixture, ARenderHandingBackTheRecordingLeavesTheFolderAlone) {
  RecordingShareCache::prepare(
      recording, trimmed(1), QStringLiteral("x"),
      [this](const fs::path&, const VideoEdit&, std::function<void(Result)> finish) { finish(folder / "." / "video.mp4"); },
      [this](Result r) { results.push_back(r); });
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(readAll(recording), "recording");
  EXPECT_FALSE(fs::exists(folder / "shared.mp4"));
  EXPECT_FALSE(fs::exists(folder / "shared.json"));
}

TEST_F(ShareFixture, ThePillShowsOnlyForRendersLongerThanItsDelay) {
  std::vector<std::pair<int, double>> shown;
  int hidden = 0;
  RecordingShareCache::setPill([&](int n, double f) { shown.emplace_back(n, f); }, [&] { ++hidden; }, {});
  prepare(trimmed(1));
  manual.finish(0, "quick");
  processEventsUntil([] { return false; }, std::chrono::milliseconds(500));
  EXPECT_TRUE(shown.empty());

  prepare(trimmed(2));
  prepare(trimmed(3));
  processEventsUntil([&] { return !shown.empty(); }, std::chrono::seconds(5));
  ASSERT_FALSE(shown.empty());
  manual.jobs[1]->setFraction(0.5);
  EXPECT_EQ(shown.back(), std::make_pair(2, 0.25));
  manual.finish(1, "a");
  manual.finish(2, "b");
  EXPECT_GE(hidden, 1);
  RecordingShareCache::setPill({}, {}, {});
}

// The copy handed out, saved to a folder or written by `record stop -o` is this render: a 60 fps recording stays
// a 60 fps movie, as another decoder reads it. On a loaded machine a 60 fps recording keeps fewer frames, so its
// movie's average rate can be nearer 30: the rate its events say it was recorded at decides, when it is one the
// export offers.
TEST(RecordingShareCache, TheRenderForSharingTakesTheRateTheRecordingWasMadeAt) {
  struct Case {
    int movieRate;
    std::optional<int> recorded;  // events.json's rate, none without the file
    const char* made;
  };
  for (const Case& c : {Case{60, std::nullopt, "60/1"}, Case{30, 60, "60/1"}, Case{30, 15, "15/1"},
                        Case{30, 24, "30/1"}, Case{30, std::nullopt, "30/1"}}) {
    SCOPED_TRACE(std::to_string(c.movieRate) + " fps, recorded at " + (c.recorded ? std::to_string(*c.recorded) : "?"));
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("video.mp4"));
    ASSERT_TRUE(exporttest::makeRecording(movie, {.rate = c.movieRate, .seconds = 1}));
    if (c.recorded) {
      const RecordingEvents events(1, *c.recorded, {}, {}, std::nullopt);
      ASSERT_TRUE(events.write(fs::path(dir.path().toStdString()) / RecordingEvents::fileName));
    }
    VideoEdit edit;
    edit.start = 0.2;
    std::optional<Result> made;
    RecordingShareCache::renderForSharing(movie.toStdString(), edit, [&](Result result) { made = std::move(result); });
    ASSERT_TRUE(processEventsUntil([&] { return made.has_value(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(*made) << made->error().errorDescription().toStdString();
    const auto probed = exporttest::probe(QString::fromStdString((*made)->string()));
    const auto* video = exporttest::stream(probed, "video");
    ASSERT_TRUE(video);
    EXPECT_EQ(video->value("r_frame_rate", ""), c.made);
  }
}

// A render kept from when the share render took the movie's average rate ("recorded" in its key) may be at the
// wrong rate: it is made again, and the new one kept under the new key.
TEST_F(ShareFixture, ARenderKeptUnderTheAverageRateRuleIsMadeAgain) {
  const QString settings = RecordingShareCache::sharingSettingsText();
  std::ofstream(folder / "shared.mp4") << "average rate";
  std::ofstream(folder / "shared.json")
      << RecordingShareCache::keyBytes(trimmed(1), settings.section(u' ', 0, 1) + QStringLiteral(" recorded"))
             .toStdString();
  prepare(trimmed(1), settings);
  ASSERT_EQ(manual.calls, 1);
  EXPECT_TRUE(results.empty());
  manual.finish(0, "events' rate");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(readAll(folder / "shared.mp4"), "events' rate");
  EXPECT_EQ(readAll(folder / "shared.json"), RecordingShareCache::keyBytes(trimmed(1), settings).toStdString());
  prepare(trimmed(1), settings);
  EXPECT_EQ(manual.calls, 1);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[1], Result(folder / "shared.mp4"));
}

TEST(RecordingShareCache, SweepKeepsTheTenNewestAndNothingOlderThanAWeek) {
  QTemporaryDir dir;
  const fs::path history = dir.path().toStdString();
  for (int i = 0; i < 13; ++i) {
    const fs::path f = history / ("R" + std::to_string(i));
    fs::create_directories(f);
    std::ofstream(f / "shared.mp4") << "m";
    std::ofstream(f / "shared.json") << "k";
    setAge(f / "shared.mp4", i == 0 ? 8 * 86'400 : i * 60);
  }
  fs::create_directories(history / "plain");
  std::ofstream(history / "plain" / "video.mp4") << "v";
  bool done = false;
  RecordingShareCache::sweep(history, QDateTime::currentDateTimeUtc(), [&] { done = true; });
  ASSERT_TRUE(processEventsUntil([&] { return done; }));
  for (int i = 0; i < 13; ++i) {
    const bool kept = i >= 1 && i <= 10;
    EXPECT_EQ(fs::exists(history / ("R" + std::to_string(i)) / "shared.mp4"), kept) << i;
    EXPECT_EQ(fs::exists(history / ("R" + std::to_string(i)) / "shared.json"), kept) << i;
  }
  EXPECT_TRUE(fs::exists(history / "plain" / "video.mp4"));
}

TEST(RecordingShareCache, OnlyDrawnOverlaysAllowSharingTheRecordingAsCaptured) {
  VideoEdit pointer;
  pointer.cursor = VideoCursorStyle{};
  VideoEdit bubble = pointer;
  bubble.bubble = VideoBubble{};
  bubble.bubble->shows = true;
  VideoEdit cut = pointer;
  cut.start = 1;
  struct Row {
    VideoEdit edit;
    bool expected;
  };
  const Row rows[] = {{pointer, true}, {VideoEdit{}, false}, {bubble, false}, {cut, false}};
  for (const Row& row : rows) EXPECT_EQ(RecordingShareCache::needsRender(row.edit), row.expected);
}

}  // namespace
}  // namespace pictavo
