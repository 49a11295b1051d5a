#include "media/export/video_voice.h"
#include "foundation/media_work/media_work.h"
#include "media/export/video_voice_work.h"

#include "media/export/video_export_test_support.h"
#include "platform/testing/event_loop.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <thread>

namespace pictavo {
namespace {

using exporttest::ffmpeg;

// Two seconds of picture with a voice (a tone that starts at 1 s, over noise) named as the microphone.
std::filesystem::path recordingWithVoice(const QTemporaryDir& folder, const QString& voice) {
  const QString movie = folder.filePath(QStringLiteral("video.mp4"));
  const auto made = ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("testsrc=size=64x36:rate=10:duration=2"), QStringLiteral("-f"),
                            QStringLiteral("lavfi"), QStringLiteral("-i"), voice, QStringLiteral("-c:v"),
                            QStringLiteral("libx264"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"),
                            QStringLiteral("-metadata:s:a:0"), QStringLiteral("handler_name=Pictavo Microphone"),
                            QStringLiteral("-t"), QStringLiteral("2"), QStringLiteral("-f"), QStringLiteral("mov"),
                            movie});
  EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
  return movie.toStdString();
}

const QString noisyTone = QStringLiteral(
    "aevalsrc='if(gte(t,1),0.5*sin(2*PI*440*t),0)+0.02*(random(0)-0.5)':s=48000:d=2");

TEST(VideoVoice, DenoisedSidecarIsOneAACChannelOfTheRecordingsLength) {
  QTemporaryDir folder;
  const auto movie = recordingWithVoice(folder, noisyTone);
  std::vector<double> seen;
  const auto voice = VideoVoice::denoised(movie, [&](double f) { seen.push_back(f); });
  ASSERT_TRUE(voice) << voice.error().errorDescription().toStdString();
  EXPECT_EQ(voice->filename(), "video.voice.m4a");
  const auto probe = exporttest::runTool(
      QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                  QStringLiteral("stream=codec_name,channels,sample_rate,duration_ts"), QStringLiteral("-of"),
                                  QStringLiteral("default=noprint_wrappers=1"), QString::fromStdString(voice->string())});
  EXPECT_TRUE(probe.out.contains(QStringLiteral("codec_name=aac"))) << probe.out.toStdString();
  EXPECT_TRUE(probe.out.contains(QStringLiteral("channels=1")));
  EXPECT_TRUE(probe.out.contains(QStringLiteral("sample_rate=48000")));
  // The file says it holds exactly the recording's 2 s; FFmpeg's decoder leaves the encoder's last padding in.
  EXPECT_TRUE(probe.out.contains(QStringLiteral("duration_ts=96000"))) << probe.out.toStdString();
  const QString raw = folder.filePath(QStringLiteral("voice.raw"));
  ASSERT_EQ(ffmpeg({QStringLiteral("-i"), QString::fromStdString(voice->string()), QStringLiteral("-f"),
                    QStringLiteral("f32le"), raw})
                .exitCode,
            0);
  EXPECT_GE(QFile(raw).size() / 4, 96000);
  EXPECT_LT(QFile(raw).size() / 4, 96000 + 1024);
  // Lined up with the recording: the tone still starts at 1 s.
  QFile samples(raw);
  ASSERT_TRUE(samples.open(QIODevice::ReadOnly));
  const QByteArray bytes = samples.readAll();
  const auto* v = reinterpret_cast<const float*>(bytes.constData());
  int onset = 0;
  while (onset < 96000 && std::abs(v[onset]) < 0.2f) ++onset;
  EXPECT_NEAR(onset, 48000, 100);
  // Progress rose in steps of at least a hundredth and ended at exactly 1.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 1.0);
  for (std::size_t i = 1; i + 1 < seen.size(); ++i) EXPECT_GE(seen[i] - seen[i - 1], 0.01 - 1e-12);
  // Fresh now: returned at once, with no progress.
  seen.clear();
  EXPECT_EQ(VideoVoice::denoised(movie, [&](double f) { seen.push_back(f); }), voice);
  EXPECT_TRUE(seen.empty());
}

TEST(VideoVoice, CallersAtOnceShareOneJob) {
  QTemporaryDir folder;
  const auto movie = recordingWithVoice(folder, noisyTone);
  std::atomic<int> firstCalls = 0, secondCalls = 0;
  std::expected<std::filesystem::path, VideoExportError> a, b;
  std::thread first([&] { a = VideoVoice::denoised(movie, [&](double) { ++firstCalls; }); });
  std::thread second([&] { b = VideoVoice::denoised(movie, [&](double) { ++secondCalls; }); });
  first.join();
  second.join();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  EXPECT_GT(firstCalls + secondCalls, 0);
  // One job wrote one file: no hidden partial files left beside it.
  int hidden = 0;
  for (const auto& entry : std::filesystem::directory_iterator(movie.parent_path()))
    hidden += entry.path().filename().string().starts_with(".");
  EXPECT_EQ(hidden, 0);
}

// Quitting cancels a running voice job instead of waiting for it to finish.
TEST(VideoVoice, QuittingCancelsARunningJob) {
  std::atomic<bool> started = false;
  VideoVoiceWork::Result result;
  std::thread caller([&] {
    result = VideoVoiceWork::shared().run("/quit/voice.m4a", {}, [&](const auto&, const auto& cancelled) {
      started = true;
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!cancelled() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
      if (cancelled()) return VideoVoiceWork::Result(std::unexpected(VideoExportError::cancelled()));
      return VideoVoiceWork::Result(std::filesystem::path("/quit/voice.m4a"));
    });
  });
  while (!started) std::this_thread::yield();
  MediaWork::cancelAndJoin();
  caller.join();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), VideoExportError::cancelled());
}

// A caller that stops waiting leaves at once; the job is cancelled only when nobody waits for it any more, and then
// its thread ends.
TEST(VideoVoice, AJobIsCancelledWhenTheLastOfItsCallersStopsWaiting) {
  struct Case {
    const char* name;
    int callers;
    bool cancelled;
  };
  for (const Case& c : {Case{"its only caller", 1, true}, Case{"one of two callers", 2, false}}) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path key = std::string("/stop/") + std::to_string(c.callers) + ".m4a";
    std::atomic<bool> started = false, finish = false, sawCancel = false;
    const auto work = [&](const auto&, const auto& cancelled) -> VideoVoiceWork::Result {
      started = true;
      while (!cancelled() && !finish) std::this_thread::yield();
      sawCancel = cancelled();
      if (sawCancel) return std::unexpected(VideoExportError::cancelled());
      return key;
    };
    std::stop_source leaving;
    VideoVoiceWork::Result left, stayed;
    std::thread first([&] { left = VideoVoiceWork::shared().run(key, {}, work, leaving.get_token()); });
    std::optional<std::thread> second;
    if (c.callers == 2) second.emplace([&] { stayed = VideoVoiceWork::shared().run(key, {}, work); });
    while (!started || VideoVoiceWork::shared().waiting(key) < c.callers) std::this_thread::yield();
    leaving.request_stop();
    first.join();
    ASSERT_FALSE(left.has_value());
    EXPECT_EQ(left.error(), VideoExportError::cancelled()) << "the caller that stopped waits no longer";
    if (c.cancelled) {
      ASSERT_TRUE(processEventsUntil([&] { return MediaWork::count() == 0; })) << "the job's thread ends";
      EXPECT_TRUE(sawCancel);
    } else {
      EXPECT_FALSE(sawCancel);
      finish = true;
      second->join();
      EXPECT_EQ(stayed, VideoVoiceWork::Result(key)) << "the other caller gets the file";
    }
    ASSERT_TRUE(processEventsUntil([&] { return MediaWork::count() == 0; }));
  }
}

TEST(VideoVoice, LoudnessIsMeasuredOnceAndKeptBySlot) {
  QTemporaryDir folder;
  const auto movie = recordingWithVoice(folder, noisyTone);
  const auto record = VideoVoice::sidecar(movie, ".voice.json");
  // No noise-reduced voice yet: nothing to measure, nothing written.
  EXPECT_EQ(VideoVoice::loudness(movie, true), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(record));
  const auto recorded = VideoVoice::loudness(movie, false);
  ASSERT_TRUE(recorded && *recorded);
  EXPECT_TRUE((*recorded)->integrated);
  ASSERT_TRUE(VideoVoice::denoised(movie));
  ASSERT_TRUE(VideoVoice::loudness(movie, true).value());
  std::ifstream in(record);
  const auto json = nlohmann::json::parse(in);
  EXPECT_TRUE(json.contains("recorded") && json.contains("denoised"));
  EXPECT_EQ(json["file"], VideoVoice::fileStamp(movie)->toStdString());
  // A stale record is ignored and replaced with only the measured slot.
  std::filesystem::last_write_time(movie, std::filesystem::last_write_time(movie) + std::chrono::seconds(5));
  ASSERT_TRUE(VideoVoice::loudness(movie, false).value());
  std::ifstream again(record);
  const auto replaced = nlohmann::json::parse(again);
  EXPECT_FALSE(replaced.contains("denoised"));
  EXPECT_FALSE(VideoVoice::loudness(folder.filePath(QStringLiteral("gone.mp4")).toStdString(), false).value());
}

TEST(VideoVoice, SilentVoiceIsMeasuredButNotStored) {
  QTemporaryDir folder;
  const auto movie = recordingWithVoice(folder, QStringLiteral("anullsrc=r=48000:cl=mono"));
  const auto silent = VideoVoice::loudness(movie, false);
  ASSERT_TRUE(silent && *silent);
  EXPECT_EQ((*silent)->peak, -INFINITY);
  EXPECT_FALSE(std::filesystem::exists(VideoVoice::sidecar(movie, ".voice.json")));
}

TEST(VideoVoice, RecordingWithoutMicrophone) {
  QTemporaryDir folder;
  const QString movie = folder.filePath(QStringLiteral("video.mp4"));
  ASSERT_EQ(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("testsrc=size=64x36:rate=10:duration=1"), QStringLiteral("-c:v"),
                    QStringLiteral("libx264"), movie})
                .exitCode,
            0);
  const auto voice = VideoVoice::denoised(movie.toStdString());
  ASSERT_FALSE(voice);
  EXPECT_EQ(voice.error().errorDescription(), QStringLiteral("This recording has no microphone."));
  EXPECT_FALSE(std::filesystem::exists(VideoVoice::sidecar(movie.toStdString(), ".voice.m4a")));
}

TEST(VideoVoice, FileStampKeepsWholeSecondsAsDecimals) {
  QTemporaryDir folder;
  const std::filesystem::path file = folder.filePath(QStringLiteral("video.mp4")).toStdString();
  std::ofstream(file) << "12345";
  std::filesystem::last_write_time(file, std::filesystem::file_time_type(std::chrono::seconds(0)) +
                                             (std::filesystem::file_time_type::clock::now() -
                                              std::filesystem::file_time_type::clock::now()));
  const auto stamp = VideoVoice::fileStamp(file);
  ASSERT_TRUE(stamp);
  EXPECT_TRUE(stamp->startsWith(QStringLiteral("5 "))) << stamp->toStdString();
  EXPECT_TRUE(stamp->contains(QLatin1Char('.')));
}

}  // namespace
}  // namespace pictavo
