#include "capture/engine/recording/recording_writer.h"
#include "capture/engine/recording/recording_test_support.h"
#include "capture/engine/recording/screen_recorder_registry.h"

#include "platform/paths/app_paths.h"

#include <QColor>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cmath>
#include <csignal>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

namespace pictavo {
namespace {

namespace fs = std::filesystem;
using recording_test::number;
using recording_test::probe;

MediaTime at(double s) { return MediaTime::seconds(100 + s); }  // an arbitrary clock origin

QImage frameOfColour(int i, QSize size = {320, 192}) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor::fromHsv((i * 37) % 360, 200, 200));
  return image;
}

std::shared_ptr<const AudioBuffer> tone(int channels, double seconds, float amplitude = 0.25f) {
  auto buffer = std::make_shared<AudioBuffer>();
  buffer->format = AudioBuffer::SampleFormat::float32;
  buffer->sampleRate = 48000;
  buffer->channels = channels;
  const int frames = static_cast<int>(seconds * 48000);
  buffer->data.resize(std::size_t(frames) * channels * sizeof(float));
  for (int i = 0; i < frames; ++i) {
    const float v = amplitude * std::sin(2 * M_PI * 440 * i / 48000.0);
    for (int c = 0; c < channels; ++c) std::memcpy(buffer->data.data() + (std::size_t(i) * channels + c) * 4, &v, 4);
  }
  return buffer;
}

RecordingOptions plainOptions(VideoCodec codec = VideoCodec::h264) {
  RecordingOptions o;
  o.codec = codec;
  o.showsCursor = false;
  o.showsClicks = false;
  o.showsKeystrokes = false;
  o.recordsSystemAudio = false;
  return o;
}

class RecordingWriterTest : public ::testing::Test {
 protected:
  fs::path folder = fs::temp_directory_path() / "writer";
  void SetUp() override { fs::create_directories(folder); }

  std::unique_ptr<RecordingWriter> make(const RecordingOptions& o, bool mic = false, bool system = false,
                                        bool holding = false, std::optional<RecordingWriter::Encoding> e = {}) {
    auto w = RecordingWriter::create(folder / "recording.mp4", o, mic, system, false, holding, {320, 192}, e);
    EXPECT_TRUE(w.has_value()) << (w ? "" : w.error().message().toStdString());
    return w ? std::move(*w) : nullptr;
  }

  static RecordingWriter::FinishResult finish(RecordingWriter& w, MediaTime end) {
    std::optional<RecordingWriter::FinishResult> result;
    w.finish(end, [&](RecordingWriter::FinishResult r) { result = std::move(r); });
    EXPECT_TRUE(result.has_value());
    return result ? *result : std::unexpected(ScreenRecorderError::cancelled());
  }
};

TEST_F(RecordingWriterTest, EncodingDecision) {
  struct Row {
    const char* name;
    RecordingOptions options;
    bool hdr;
    RecordingWriter::Encoding expected;
  };
  RecordingOptions clicks = plainOptions();
  clicks.showsClicks = true;
  RecordingOptions clicksHevc = clicks;
  clicksHevc.codec = VideoCodec::hevc;
  RecordingOptions gif = clicks;
  gif.format = RecordingFormat::gif;
  RecordingOptions cursorOutside = plainOptions();
  cursorOutside.showsCursor = true;
  RecordingOptions cursorInside = cursorOutside;
  cursorInside.pointerInPicture = true;
  const QSize size(1920, 1080);
  const Row rows[] = {
      {"plain h264", plainOptions(), false, {VideoCodec::h264, 3'110'400, false, false}},
      {"plain hevc", plainOptions(VideoCodec::hevc), false, {VideoCodec::hevc, 1'866'240, true, false}},
      {"hdr forces hevc", plainOptions(), true, {VideoCodec::hevc, 1'866'240, true, true}},
      // The intermediate's rate is the HEVC one (2,985,984) raised to H.264's quality for it.
      {"clicks make an intermediate", clicks, false, {VideoCodec::h264, 4'976'640, true, false}},
      {"an hevc choice too", clicksHevc, false, {VideoCodec::h264, 4'976'640, true, false}},
      {"cursor drawn later", cursorOutside, false, {VideoCodec::h264, 4'976'640, true, false}},
      {"hdr intermediate", clicks, true, {VideoCodec::hevc, 2'985'984, true, true}},
      {"cursor in the picture", cursorInside, false, {VideoCodec::h264, 3'110'400, false, false}},
      {"gif is never an intermediate", gif, false, {VideoCodec::h264, 3'110'400, false, false}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(RecordingWriter::Encoding::make(row.options, row.hdr, size), row.expected);
  }
}

// As the engine makes it (not waiting for the encoder), a writer repeats a still picture only while the encoder
// has room: a machine that cannot encode every slot gives its time to the next new picture instead of to an
// ever longer run of repeats. The end still keeps the rate.
TEST_F(RecordingWriterTest, RepeatsGiveWayToABusyEncoder) {
  RecordingOptions o = plainOptions();
  o.showsClicks = true;
  auto created = RecordingWriter::create(folder / "recording.mp4", o, false, false, false, false, {1920, 1080});
  ASSERT_TRUE(created);
  auto& w = *created;
  w->deliver(VideoSample{frameOfColour(0, {1920, 1080}), at(0)});
  w->fillFrames(at(60));  // 1,800 slots at once: far more than an encoder takes without a wait
  EXPECT_LT(w->frameCount(), 900);
  const int before = w->frameCount();
  w->deliver(VideoSample{frameOfColour(1, {1920, 1080}), at(60.5)});  // written at its own time, whatever the repeats left
  EXPECT_GT(w->frameCount(), before);
  const auto summary = finish(*w, at(61));
  ASSERT_TRUE(summary) << summary.error().message().toStdString();
  EXPECT_NEAR(summary->duration, 61, 1e-6);
  const auto info = probe(folder / "recording.mp4", true);
  ASSERT_FALSE(info.is_discarded());
  EXPECT_NEAR(number(info["format"]["duration"]), 61, 0.05);
  EXPECT_EQ(info["streams"][0]["nb_read_frames"], std::to_string(summary->frameCount));
}

// A busy encoder at the very start (its first pictures are its slowest) must not leave a gap among the first
// frames of a reordered movie: the encoder takes its decoding delay from their times, and a gap there made the
// video track as ffprobe reads it longer than the recording by the whole gap.
TEST_F(RecordingWriterTest, ABusyEncoderAtTheStartLeavesTheMovieAsLongAsTheRecording) {
  RecordingOptions intermediate = plainOptions();
  intermediate.showsClicks = true;
  const struct {
    const char* name;
    RecordingOptions options;
    const char* codec;
  } rows[] = {{"H.264 intermediate", intermediate, "h264"}, {"HEVC", plainOptions(VideoCodec::hevc), "hevc"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto created = RecordingWriter::create(folder / "recording.mp4", row.options, false, true, false, false,
                                           {1920, 1080});
    ASSERT_TRUE(created);
    auto& w = *created;
    ASSERT_TRUE(w->keepsFrameRate());
    // Sound keeps the encoder's queue full after the first picture (the third buffer waits for room); the next
    // picture comes two seconds later and then one a slot, as a grab loop behind a busy encoder delivers them.
    w->deliver(VideoSample{frameOfColour(0, {1920, 1080}), at(0)});
    for (int s = 0; s < 3; ++s) w->deliver(AudioSample{tone(2, 4), RecordingAudioTrack::systemAudio, at(4 * s)});
    for (int i = 0; i < 30; ++i) w->deliver(VideoSample{frameOfColour(1 + i, {1920, 1080}), at(2 + i / 30.0)});
    const auto summary = finish(*w, at(3));
    ASSERT_TRUE(summary) << summary.error().message().toStdString();
    EXPECT_NEAR(summary->duration, 3, 1e-6);
    const auto info = probe(folder / "recording.mp4", true);
    ASSERT_FALSE(info.is_discarded());
    const auto& video = info["streams"][0];
    EXPECT_EQ(video["codec_name"], row.codec);
    EXPECT_NEAR(number(video["start_time"]), 0, 1e-6);
    EXPECT_NEAR(number(video["duration"]), summary->duration, 0.5 / 30);
    EXPECT_EQ(video["nb_read_frames"], std::to_string(summary->frameCount));
  }
}

TEST_F(RecordingWriterTest, BitRateRules) {
  struct Row {
    int fps;
    VideoQuality quality;
    double w, h;
    int expected;
  };
  for (const Row& row : {Row{30, VideoQuality::standard, 1920, 1080, 2'985'984},
                         Row{60, VideoQuality::standard, 1920, 1080, 4'222'819},
                         Row{30, VideoQuality::standard, 320, 192, 640'000},
                         Row{120, VideoQuality::high, 5120, 2880, 80'000'000}}) {
    EXPECT_EQ(RecordingWriter::intermediateBitRate(row.fps, row.quality, row.w, row.h), row.expected);
  }
  EXPECT_EQ(RecordingWriter::exportBitRate(30, VideoQuality::small, VideoCodec::h264, 0, 0), 400'000);
  EXPECT_EQ(RecordingWriter::exportBitRate(1, VideoQuality::high, VideoCodec::hevc, 1920, 1080),
            static_cast<int>(1920.0 * 1080 * 30 * std::sqrt(1 / 30.0) * 0.16 * 0.6));
  EXPECT_EQ(RecordingWriter::exportBitRate(120, VideoQuality::high, VideoCodec::h264, 8192, 4320), 80'000'000);
}

TEST_F(RecordingWriterTest, AudioLevel) {
  auto silence = std::make_shared<AudioBuffer>();
  silence->data.resize(4 * 480);
  EXPECT_EQ(RecordingWriter::audioLevel(*silence), 0.0f);
  AudioBuffer full;
  full.format = AudioBuffer::SampleFormat::int16;
  full.data.resize(2 * 100);
  for (std::size_t i = 0; i < 100; ++i) {
    const std::int16_t v = i % 2 ? -32768 : 32767;
    std::memcpy(full.data.data() + i * 2, &v, 2);
  }
  EXPECT_NEAR(*RecordingWriter::audioLevel(full), 1.0f, 1e-4);
  // 0.25 amplitude sine: rms 0.177, about -15 dBFS.
  EXPECT_NEAR(*RecordingWriter::audioLevel(*tone(1, 0.1)), (20 * std::log10(0.25 / std::sqrt(2.0)) + 50) / 50, 1e-3);
  for (auto format : {AudioBuffer::SampleFormat::int32, AudioBuffer::SampleFormat::float64}) {
    AudioBuffer other;
    other.format = format;
    other.data.resize(64, std::byte{1});
    EXPECT_FALSE(RecordingWriter::audioLevel(other).has_value());
  }
}

TEST_F(RecordingWriterTest, H264MovieLeavesOutThePause) {
  auto w = make(plainOptions());
  ASSERT_TRUE(w);
  for (int i = 0; i < 45; ++i) {  // 1.5 s at 30 fps, paused from 0.4 to 0.7
    const double s = i / 30.0;
    if (std::abs(s - 0.4) < 1e-9) w->timeline().beginPause(at(0.4));
    if (std::abs(s - 0.7) < 1e-9) w->timeline().endPause(at(0.7));
    w->deliver(VideoSample{frameOfColour(i), at(s)});
  }
  const auto summary = finish(*w, at(1.5));
  ASSERT_TRUE(summary) << summary.error().message().toStdString();
  EXPECT_NEAR(summary->duration, 1.2, 1e-6);
  EXPECT_EQ(summary->frameCount, 36);

  const auto info = probe(folder / "recording.mp4", true);
  ASSERT_FALSE(info.is_discarded());
  ASSERT_EQ(info["streams"].size(), 1u);
  const auto& video = info["streams"][0];
  EXPECT_EQ(video["codec_name"], "h264");
  EXPECT_EQ(video["profile"], "High");
  EXPECT_EQ(video["width"], 320);
  EXPECT_EQ(video["r_frame_rate"], "30/1");
  EXPECT_EQ(video["nb_read_frames"], "36");
  EXPECT_NEAR(number(info["format"]["duration"]), 1.2, 0.02);
  const auto boxes = recording_test::topLevelBoxes(folder / "recording.mp4");
  EXPECT_NE(std::ranges::find(boxes, "moof"), boxes.end());
}

// Widths that are no multiple of 16 are where converters take short cuts: the rightmost column must still
// carry the picture, as another decoder sees it.
TEST_F(RecordingWriterTest, PicturesOfAnyEvenWidthKeepTheirRightEdge) {
  const QColor colour(40, 160, 220);
  for (const int width : {162, 168, 184, 1366}) {
    SCOPED_TRACE(width);
    const QSize size(width, 122);
    const fs::path movie = folder / QStringLiteral("w%1.mp4").arg(width).toStdString();
    auto w = RecordingWriter::create(movie, plainOptions(), false, false, false, false, size);
    ASSERT_TRUE(w) << w.error().message().toStdString();
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    for (int i = 0; i < 3; ++i) (*w)->deliver(VideoSample{image, at(i / 30.0)});
    ASSERT_TRUE(finish(**w, at(0.1)));

    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-nostdin", "-v", "error", "-i", QString::fromStdString(movie.string()),
                                            "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    const QByteArray pixels = ffmpeg.readAllStandardOutput();
    ASSERT_EQ(pixels.size(), qsizetype(width) * size.height() * 3);
    for (int y : {0, size.height() / 2, size.height() - 1}) {
      const auto* p = reinterpret_cast<const unsigned char*>(pixels.constData()) + (qsizetype(y) * width + width - 1) * 3;
      EXPECT_NEAR(p[0], colour.red(), 12) << y;
      EXPECT_NEAR(p[1], colour.green(), 12) << y;
      EXPECT_NEAR(p[2], colour.blue(), 12) << y;
    }
  }
}

TEST_F(RecordingWriterTest, IntermediateKeepsAConstantRateWhenTheScreenStands) {
  RecordingOptions o = plainOptions();
  o.showsClicks = true;
  // Waiting for the encoder: every repeat is written however fast it encodes.
  auto created = RecordingWriter::create(folder / "recording.mp4", o, false, false, true, false, {320, 192});
  ASSERT_TRUE(created);
  auto& w = *created;
  EXPECT_TRUE(w->keepsFrameRate());
  w->deliver(VideoSample{frameOfColour(0), at(0)});
  w->fillFrames(at(0.5));
  w->deliver(VideoSample{frameOfColour(1), at(1.0)});
  w->deliver(VideoSample{frameOfColour(2), at(1.0)});  // not later than the last frame: dropped
  const auto summary = finish(*w, at(2.0));
  ASSERT_TRUE(summary) << summary.error().message().toStdString();
  EXPECT_EQ(summary->frameCount, 60);
  const auto info = probe(folder / "recording.mp4", true);
  ASSERT_FALSE(info.is_discarded());
  const auto& video = info["streams"][0];
  EXPECT_EQ(video["codec_name"], "h264");
  EXPECT_GT(video["has_b_frames"].get<int>(), 0);  // reordered
  EXPECT_EQ(video["nb_read_frames"], "60");
  EXPECT_NEAR(number(info["format"]["duration"]), 2.0, 0.02);
}

// A screen large enough that its frames are converted on several threads, each thread a band of rows: the top and
// bottom halves of every picture come from different bands. Every frame must keep its time, in order, at the
// movie's rate, and show its own picture.
TEST_F(RecordingWriterTest, FramesConvertedOnSeveralThreadsKeepTheirTimesOrderAndPictures) {
  const QSize size(2304, 1800);  // over four million pixels: two conversion threads
  const int frames = 10;
  auto colour = [](int i, bool top) { return QColor::fromHsv((i * 67 + (top ? 0 : 180)) % 360, 230, 220); };
  RecordingOptions o = plainOptions();
  o.showsClicks = true;  // the intermediate: a constant rate, reordered frames
  const fs::path movie = folder / "threaded.mp4";
  auto created = RecordingWriter::create(movie, o, false, false, true, false, size);
  ASSERT_TRUE(created) << created.error().message().toStdString();
  auto& w = *created;
  for (int i = 0; i < frames; ++i) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour(i, true));
    for (int y = size.height() / 2; y < size.height(); ++y) {
      std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)), size.width(), colour(i, false).rgb());
    }
    w->deliver(VideoSample{image, at(i / 30.0)});
  }
  const auto summary = finish(*w, at(frames / 30.0));
  ASSERT_TRUE(summary) << summary.error().message().toStdString();
  EXPECT_EQ(summary->frameCount, frames);

  const auto info = probe(movie, true);
  ASSERT_FALSE(info.is_discarded());
  EXPECT_EQ(info["streams"][0]["r_frame_rate"], "30/1");
  EXPECT_EQ(info["streams"][0]["nb_read_frames"], std::to_string(frames));

  // Presentation times in the order ffmpeg shows the frames, and each frame's two halves.
  QProcess times;
  times.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries", "frame=pts_time",
                                          "-of", "csv=p=0", QString::fromStdString(movie.string())});
  ASSERT_TRUE(times.waitForFinished(60000));
  std::vector<double> pts;
  for (const QByteArray& line : times.readAllStandardOutput().split('\n')) {
    if (!line.trimmed().isEmpty()) pts.push_back(line.trimmed().toDouble());
  }
  ASSERT_EQ(int(pts.size()), frames);
  for (int i = 1; i < frames; ++i) EXPECT_NEAR(pts[std::size_t(i)] - pts[std::size_t(i - 1)], 1 / 30.0, 1e-3) << i;

  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), {"-nostdin", "-v", "error", "-i", QString::fromStdString(movie.string()),
                                          "-vf", "scale=4:4:flags=neighbor", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  ASSERT_TRUE(ffmpeg.waitForFinished(120000));
  const QByteArray pixels = ffmpeg.readAllStandardOutput();
  ASSERT_EQ(pixels.size(), qsizetype(frames) * 4 * 4 * 3);
  for (int i = 0; i < frames; ++i) {
    for (const bool top : {true, false}) {
      const auto* p = reinterpret_cast<const unsigned char*>(pixels.constData()) + (i * 16 + (top ? 0 : 12)) * 3;
      const QColor expected = colour(i, top);
      EXPECT_NEAR(p[0], expected.red(), 16) << "frame " << i << (top ? " top" : " bottom");
      EXPECT_NEAR(p[1], expected.green(), 16) << "frame " << i << (top ? " top" : " bottom");
      EXPECT_NEAR(p[2], expected.blue(), 16) << "frame " << i << (top ? " top" : " bottom");
    }
  }
}

TEST_F(RecordingWriterTest, WithoutConstantRateTheLastPictureIsWrittenOnceAtTheEnd) {
  auto w = make(plainOptions());
  ASSERT_TRUE(w);
  w->deliver(VideoSample{frameOfColour(0), at(0)});
  w->fillFrames(at(0.5));  // no effect without a constant rate
  const auto summary = finish(*w, at(1.0));
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->frameCount, 2);
  EXPECT_NEAR(summary->duration, 1.0, 1e-9);
  const auto info = probe(folder / "recording.mp4", true);
  EXPECT_EQ(info["streams"][0]["nb_read_frames"], "2");
  EXPECT_NEAR(number(info["format"]["duration"]), 1.0, 0.02);
}

TEST_F(RecordingWriterTest, FinishingEdgeCases) {
  {
    auto w = make(plainOptions());
    w->deliver(VideoSample{frameOfColour(0), at(0)});
    const auto summary = finish(*w, at(0));  // not later than the only frame: one frame long
    ASSERT_TRUE(summary);
    EXPECT_NEAR(summary->duration, 1 / 30.0, 1e-9);
  }
  {
    auto w = make(plainOptions());
    w->deliver(VideoSample{frameOfColour(0), at(0)});
    w->deliver(VideoSample{frameOfColour(1), at(1)});
    w->timeline().beginPause(at(1.5));
    const auto summary = finish(*w, at(9));  // ends at the open pause's start
    ASSERT_TRUE(summary);
    EXPECT_NEAR(summary->duration, 1.5, 1e-9);
  }
  {
    auto w = make(plainOptions());
    const auto none = finish(*w, at(1));
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), ScreenRecorderError::noFrames());
    EXPECT_EQ(finish(*w, at(1)).error(), ScreenRecorderError::cancelled());
  }
}

TEST_F(RecordingWriterTest, AudioTracksAreNamedAndStartWithTheMovie) {
  RecordingOptions o = plainOptions();
  auto w = make(o, true, true);
  ASSERT_TRUE(w);
  w->deliver(AudioSample{tone(1, 0.5), RecordingAudioTrack::microphone, at(-0.5)});  // before the first picture
  for (int i = 0; i < 30; ++i) {
    w->deliver(VideoSample{frameOfColour(i), at(i / 30.0)});
    w->deliver(AudioSample{tone(2, 1 / 30.0), RecordingAudioTrack::systemAudio, at(i / 30.0)});
    w->deliver(AudioSample{tone(1, 1 / 30.0), RecordingAudioTrack::microphone, at(i / 30.0)});
  }
  EXPECT_GT(w->level()->level(), 0.5f);
  const auto summary = finish(*w, at(1.0));
  ASSERT_TRUE(summary) << summary.error().message().toStdString();
  EXPECT_TRUE(summary->hasMicrophone);
  EXPECT_TRUE(summary->hasSystemAudio);

  const auto info = probe(folder / "recording.mp4");
  ASSERT_FALSE(info.is_discarded());
  SCOPED_TRACE(info.dump());
  ASSERT_EQ(info["streams"].size(), 3u);
  const double videoStart = number(info["streams"][0]["start_time"]);
  struct Row {
    int index;
    int channels;
    const char* title;
  };
  for (const Row& row : {Row{1, 1, "Pictavo Microphone"}, Row{2, 2, "Pictavo System Audio"}}) {
    SCOPED_TRACE(row.title);
    const auto& s = info["streams"][row.index];
    EXPECT_EQ(s["codec_name"], "aac");
    EXPECT_EQ(s["sample_rate"], "48000");
    EXPECT_EQ(s["channels"], row.channels);
    EXPECT_EQ(s["tags"]["handler_name"], row.title);
    // The AAC priming sits before zero, skipped through the edit list.
    EXPECT_GE(number(s["start_time"]), videoStart - 1024.0 / 48000 - 1e-6);
    EXPECT_LE(number(s["duration"]), 1.0 + 0.03);
  }
}

// The first track's sound as ffmpeg decodes it, mono at 48 kHz.
std::vector<float> decodedSound(const fs::path& file) {
  QProcess p;
  p.start(QStringLiteral("ffmpeg"), {"-nostdin", "-v", "error", "-i", QString::fromStdString(file.string()), "-map",
                                     "0:a:0", "-ac", "1", "-ar", "48000", "-f", "f32le", "-"});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  const QByteArray bytes = p.readAllStandardOutput();
  std::vector<float> samples(std::size_t(bytes.size()) / sizeof(float));
  std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
  return samples;
}

// Sound that never arrived becomes silence where it belonged: what follows keeps its place, and the track lasts
// as long as the picture. A tone from 1 s to 2 s of the capture clock must be heard there in the movie.
TEST_F(RecordingWriterTest, SoundKeepsItsPlaceOnTheClockWhateverWasLost) {
  struct Lost {
    double from;
    double to;
  };
  struct Row {
    const char* name;
    std::vector<Lost> lost;
    double audioFrom = 0;
    std::optional<std::pair<double, double>> pause;
  };
  const Row rows[] = {
      {"nothing lost", {}},
      {"short losses before and inside the tone", {{0.30, 0.36}, {0.50, 0.54}, {1.40, 1.48}}},
      {"a long loss", {{0.20, 0.80}}},
      {"the end never arrived", {{2.80, 3.00}}},
      {"sound that starts after the picture", {}, 0.50},
      {"a buffer that began before the picture", {}, -0.012},
      {"a pause with a loss after it", {{0.80, 0.86}}, 0, std::pair{0.40, 0.70}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto w = make(plainOptions(), false, true);
    ASSERT_TRUE(w);
    double audioAt = row.audioFrom;
    for (int i = 0; i < 90; ++i) {  // 3 s at 30 fps
      const double s = i / 30.0;
      if (row.pause && std::abs(s - row.pause->first) < 1e-9) w->timeline().beginPause(at(s));
      if (row.pause && std::abs(s - row.pause->second) < 1e-9) w->timeline().endPause(at(s));
      w->deliver(VideoSample{frameOfColour(i), at(s)});
      // Buffers of 20 ms up to the picture's time, as a capture thread hands them over.
      for (; audioAt < s + 1 / 30.0 - 1e-9 && audioAt < 3.0 - 1e-9; audioAt += 0.02) {
        const bool lost = std::ranges::any_of(row.lost, [&](const Lost& l) { return audioAt >= l.from - 1e-9 && audioAt < l.to - 1e-9; });
        if (lost) continue;
        auto buffer = std::make_shared<AudioBuffer>(*tone(2, 0.02, 0.5f));
        float* samples = reinterpret_cast<float*>(buffer->data.data());
        for (int f = 0; f < buffer->frameCount(); ++f) {
          const double t = audioAt + f / 48000.0;
          if (t < 1.0 - 1e-9 || t >= 2.0 - 1e-9) samples[2 * f] = samples[2 * f + 1] = 0;
        }
        w->deliver(AudioSample{std::move(buffer), RecordingAudioTrack::systemAudio, at(audioAt)});
      }
    }
    const auto summary = finish(*w, at(3.0));
    ASSERT_TRUE(summary) << summary.error().message().toStdString();

    const double cut = row.pause ? row.pause->second - row.pause->first : 0;
    const auto info = probe(folder / "recording.mp4");
    ASSERT_FALSE(info.is_discarded());
    ASSERT_EQ(info["streams"].size(), 2u);
    const double videoStart = number(info["streams"][0]["start_time"]);
    const double videoEnd = videoStart + number(info["streams"][0]["duration"]);
    const double audioStart = number(info["streams"][1]["start_time"]);
    const double audioEnd = audioStart + number(info["streams"][1]["duration"]);
    // The encoder's priming sits before zero, skipped through the edit list.
    EXPECT_GE(audioStart, videoStart - 1024.0 / 48000 - 1e-6);
    EXPECT_LE(audioStart, videoStart + 0.02);
    EXPECT_NEAR(audioEnd, videoEnd, 0.04);
    EXPECT_NEAR(videoEnd - videoStart, 3.0 - cut, 0.04);

    const std::vector<float> sound = decodedSound(folder / "recording.mp4");
    ASSERT_FALSE(sound.empty());
    std::optional<std::size_t> onset;
    std::size_t offset = 0;
    for (std::size_t i = 0; i < sound.size(); ++i) {
      if (std::abs(sound[i]) < 0.1f) continue;
      if (!onset) onset = i;
      offset = i;
    }
    ASSERT_TRUE(onset.has_value());
    // Decoded sound starts at the track's start time.
    EXPECT_NEAR(audioStart + double(*onset) / 48000, 1.0 - cut, 0.02);
    EXPECT_NEAR(audioStart + double(offset) / 48000, 2.0 - cut, 0.02);
    fs::remove(folder / "recording.mp4");
  }
}

TEST_F(RecordingWriterTest, RequestedMicrophoneWithoutBuffersIsReportedAbsent) {
  auto w = make(plainOptions(), true, false);
  w->deliver(VideoSample{frameOfColour(0), at(0)});
  const auto summary = finish(*w, at(0.5));
  ASSERT_TRUE(summary);
  EXPECT_FALSE(summary->hasMicrophone);
}

TEST_F(RecordingWriterTest, HoldingKeepsOnlyTheNewestPictureUntilReleased) {
  auto w = make(plainOptions(), false, true, /*holding=*/true);
  for (int i = 0; i < 5; ++i) w->deliver(VideoSample{frameOfColour(i), at(i * 0.1)});
  w->deliver(AudioSample{tone(2, 0.1), RecordingAudioTrack::systemAudio, at(0.45)});
  EXPECT_EQ(w->frameCount(), 0);
  w->releaseHold(at(2));
  EXPECT_EQ(w->frameCount(), 1);
  EXPECT_EQ(w->timeline().start, at(2));
  w->releaseHold(at(3));  // once only
  EXPECT_EQ(w->frameCount(), 1);
  const auto summary = finish(*w, at(2.5));
  ASSERT_TRUE(summary);
  EXPECT_NEAR(summary->duration, 0.5, 1e-9);
  EXPECT_FALSE(summary->hasSystemAudio);
}

TEST_F(RecordingWriterTest, HdrMovieIsMain10WithPqTags) {
  auto w = make(plainOptions(), false, false, false, RecordingWriter::Encoding::make(plainOptions(), true, {320, 192}));
  w->deliver(VideoSample{frameOfColour(0), at(0)});
  ASSERT_TRUE(finish(*w, at(0.2)));
  const auto info = probe(folder / "recording.mp4");
  const auto& video = info["streams"][0];
  EXPECT_EQ(video["codec_name"], "hevc");
  EXPECT_EQ(video["profile"], "Main 10");
  EXPECT_EQ(video["color_primaries"], "bt2020");
  EXPECT_EQ(video["color_transfer"], "smpte2084");
  EXPECT_EQ(video["color_space"], "bt2020nc");
}

TEST_F(RecordingWriterTest, UnwritableFolderFailsCreation) {
  auto w = RecordingWriter::create(folder / "missing" / "recording.mp4", plainOptions(), false, false, false, false,
                                   {320, 192});
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error().kind(), ScreenRecorderError::Kind::writer);
  EXPECT_FALSE(w.error().message().isEmpty());
}

// Every encoder the writer opens is closed again however the recording ends: LeakSanitizer finds nothing left of
// a finished and a cancelled HEVC recording and of one whose file could not be made after its encoder opened.
TEST_F(RecordingWriterTest, EveryHEVCEncoderIsClosedHoweverTheRecordingEnds) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "needs LeakSanitizer";
#else
  const RecordingOptions hevc = plainOptions(VideoCodec::hevc);
  {
    auto w = make(hevc);
    for (int i = 0; i < 12; ++i) w->deliver(VideoSample{frameOfColour(i), at(i / 30.0)});
    ASSERT_TRUE(finish(*w, at(0.5)));
  }
  {
    auto w = make(hevc, true);
    for (int i = 0; i < 12; ++i) w->deliver(VideoSample{frameOfColour(i), at(i / 30.0)});
    w->cancel();
  }
  EXPECT_FALSE(RecordingWriter::create(folder / "missing" / "recording.mp4", hevc, false, false, false, false, {320, 192}));
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

TEST_F(RecordingWriterTest, MovieKilledMidwayIsStillReadable) {
  const fs::path movie = folder / "recording.mp4";
  EXPECT_EXIT(
      {
        auto w = RecordingWriter::create(movie, plainOptions(), false, true, false, false, {320, 192});
        if (!w) std::_Exit(3);
        for (int i = 0; i < 150; ++i) {  // 5 s: two complete fragments at least
          (*w)->deliver(VideoSample{frameOfColour(i), at(i / 30.0)});
          (*w)->deliver(AudioSample{tone(2, 1 / 30.0), RecordingAudioTrack::systemAudio, at(i / 30.0)});
        }
        std::raise(SIGKILL);
      },
      ::testing::KilledBySignal(SIGKILL), "");
  const auto info = probe(movie, true);
  ASSERT_FALSE(info.is_discarded());
  EXPECT_EQ(info["streams"][0]["codec_name"], "h264");
  EXPECT_GE(std::stoi(info["streams"][0]["nb_read_frames"].get<std::string>()), 60);
}

TEST_F(RecordingWriterTest, WarmUpRunsOncePerCodecAndLeavesNoFile) {
  auto waitFor = [](const RecordingOptions& o) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    RecordingWriter::warmUp(o, [&] {
      std::lock_guard g(m);
      done = true;
      cv.notify_all();
    });
    std::unique_lock lock(m);
    return cv.wait_for(lock, std::chrono::seconds(60), [&] { return done; });
  };
  const auto leftovers = [] {
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(AppPaths::caches(), ec))
      n += e.path().filename().string().starts_with("Pictavo-warm-up-");
    return n;
  };
  RecordingOptions clicks = plainOptions();
  clicks.showsClicks = true;

  // While a recording folder is being written nothing is warmed.
  RecordingFolders::insert(folder / "busy");
  ASSERT_TRUE(waitFor(clicks));
  EXPECT_TRUE(RecordingWriter::warmedCodecs().empty());
  RecordingFolders::remove(folder / "busy");

  RecordingOptions clicksHevc = clicks;
  clicksHevc.codec = VideoCodec::hevc;
  ASSERT_TRUE(waitFor(clicksHevc));  // an intermediate warms its own codec, not the one the options name
  EXPECT_EQ(RecordingWriter::warmedCodecs(), std::set<VideoCodec>{VideoCodec::h264});
  ASSERT_TRUE(waitFor(clicks));
  ASSERT_TRUE(waitFor(plainOptions(VideoCodec::hevc)));
  EXPECT_EQ(RecordingWriter::warmedCodecs(), (std::set<VideoCodec>{VideoCodec::h264, VideoCodec::hevc}));
  EXPECT_EQ(leftovers(), 0);
}

TEST(RecordingFoldersTest, RegistryMatchesStandardizedFoldersExactly) {
  const fs::path folder = fs::temp_directory_path() / "Recordings" / "ABC";
  RecordingFolders::insert(folder);
  EXPECT_TRUE(RecordingFolders::isWriting(fs::temp_directory_path() / "Recordings" / "." / "x" / ".." / "ABC"));
  EXPECT_TRUE(RecordingFolders::isWriting(folder / ""));
  EXPECT_FALSE(RecordingFolders::isWriting(folder / "recording.mp4"));
  EXPECT_TRUE(RecordingWriter::isRecordingInProgress());
  RecordingFolders::remove(folder);
  EXPECT_FALSE(RecordingFolders::isWriting(folder));
  EXPECT_FALSE(RecordingWriter::isRecordingInProgress());
  RecordingWriter::phoneIsRecording() = [] { return true; };
  EXPECT_TRUE(RecordingWriter::isRecordingInProgress());
  RecordingWriter::phoneIsRecording() = nullptr;

  const auto missing = RecordingFolders::availableCapacity(folder / "not" / "yet");
  ASSERT_TRUE(missing.has_value());
  EXPECT_GT(*missing, 0);
}

}  // namespace
}  // namespace pictavo
