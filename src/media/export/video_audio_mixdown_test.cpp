#include "media/export/video_audio_mixdown.h"

#include "media/export/movie_reader.h"
#include "media/export/video_click_sound.h"
#include "media/export/video_export_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pictavo {
namespace {

using Composition = VideoEditComposition;

// The mix as it was made before it streamed, kept as the judge: the whole soundtrack in one buffer, each track
// read through and its kept stretches added in place.
std::vector<float> wholeSoundtrack(const VideoAudioMixdown::Inputs& inputs) {
  const Composition& composition = *inputs.composition;
  std::vector<float> out(std::size_t(composition.length) * 2, 0.0f);
  const auto mix = composition.audioMix(inputs.gain);
  for (const auto& input : *mix) {
    if (!input.audioTrack) {
      for (std::int64_t start : composition.clicks->starts)
        for (std::size_t i = 0; i < inputs.clickSound.size() && start + std::int64_t(i) < composition.length; ++i) {
          const float v = inputs.clickSound[i] * input.volume;
          out[std::size_t(start + std::int64_t(i)) * 2] += v;
          out[std::size_t(start + std::int64_t(i)) * 2 + 1] += v;
        }
      continue;
    }
    const auto& segments = composition.audio[std::size_t(*input.audioTrack)].segments;
    const auto& source = inputs.sources[std::size_t(*input.audioTrack)];
    auto reader = MovieReader::openSound(source.file);
    if (!reader) continue;
    const bool mono = (*reader)->audioChannels(source.track) == 1;
    std::int64_t position = 0;
    (*reader)->readAudio(source.track, mono ? 1 : 2, [&](const float* input_, std::size_t frames) {
      std::vector<float> samples;
      for (std::size_t i = 0; i < frames; ++i)
        for (int side = 0; side < 2; ++side) samples.push_back(input_[mono ? i : 2 * i + side]);
      const std::int64_t begin = position, end = position + std::int64_t(frames);
      position = end;
      for (const auto& s : segments) {
        const std::int64_t from = std::max(begin, s.sourceStart), to = std::min(end, s.sourceStart + s.sourceLength);
        if (to <= from) continue;
        std::vector<float> piece(samples.begin() + (from - begin) * 2, samples.begin() + (to - begin) * 2);
        for (float& v : piece) v *= input.volume;
        if (input.tap) input.tap->process(piece.data(), piece.size());
        const std::int64_t at = s.outputStart + (from - s.sourceStart);
        for (std::int64_t i = 0; i < to - from && at + i < composition.length; ++i) {
          out[std::size_t(at + i) * 2] += piece[std::size_t(i) * 2];
          out[std::size_t(at + i) * 2 + 1] += piece[std::size_t(i) * 2 + 1];
        }
      }
      return true;
    });
  }
  return out;
}

std::vector<float> streamedSoundtrack(const VideoAudioMixdown::Inputs& inputs, std::size_t pieceFrames) {
  VideoAudioMixdown::Stream stream(inputs);
  std::vector<float> out;
  while (auto piece = stream.next(pieceFrames)) out.insert(out.end(), piece->begin(), piece->end());
  return out;
}

// Kept parts, a sped-up (silent) part between them, and clicks across the cuts.
Composition mixdownComposition(std::size_t tracks) {
  VideoTimeMap map;
  map.parts = {{0, 1.5}, {2, 3.25}, {3.5, 4.5}, {5, 6}};
  map.rates = {1, 1, 2, 1};
  double end = 0;
  for (std::size_t i = 0; i < map.parts.size(); ++i)
    map.outputEnds.push_back(end += (map.parts[i].upper - map.parts[i].lower) / map.rates[i]);
  map.duration = end;
  Composition::Inputs inputs;
  inputs.audioRoles = {RecordingAudioRole::microphone};
  inputs.audioRoles.resize(tracks, RecordingAudioRole::systemAudio);
  inputs.clicks = std::make_pair(std::int64_t(VideoClickSound::sampleCount), std::vector<double>{0.1, 0.5, 2.2, 4, 5.5});
  return *Composition::make(inputs, map);
}

TEST(VideoAudioMixdown, StreamedMixIsTheWholeMixSampleForSample) {
  QTemporaryDir folder;
  const QString sound = folder.filePath(QStringLiteral("tracks.m4a"));
  // A loud mono voice, a stereo track at 44.1 kHz (resampled, with a held-back tail) and one that ends early.
  const auto made = exporttest::ffmpeg(
      {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
       QStringLiteral("aevalsrc=0.6*sin(2*PI*330*t):s=48000:d=6"), QStringLiteral("-f"), QStringLiteral("lavfi"),
       QStringLiteral("-i"), QStringLiteral("aevalsrc=0.4*sin(2*PI*550*t)|0.3*sin(2*PI*660*t):s=44100:d=6"),
       QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
       QStringLiteral("aevalsrc=0.5*sin(2*PI*770*t)|0.5*sin(2*PI*880*t):s=48000:d=3"), QStringLiteral("-map"),
       QStringLiteral("0"), QStringLiteral("-map"), QStringLiteral("1"), QStringLiteral("-map"), QStringLiteral("2"),
       QStringLiteral("-c:a"), QStringLiteral("aac"), sound});
  ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
  const Composition composition = mixdownComposition(4);
  ASSERT_TRUE(composition.clicks);
  VideoAudioMixdown::Inputs inputs;
  inputs.composition = &composition;
  const std::filesystem::path file = sound.toStdString();
  inputs.sources = {{file, 0}, {file, 1}, {file, 2}, {folder.filePath(QStringLiteral("missing.m4a")).toStdString(), 0}};
  // The voice is lifted into its soft clipper; the system sound is lowered.
  inputs.gain = [](RecordingAudioRole role) { return role == RecordingAudioRole::microphone ? 2.5 : 0.5; };
  inputs.clickSound = VideoClickSound::synthesize();

  const std::vector<float> whole = wholeSoundtrack(inputs);
  ASSERT_EQ(whole.size(), std::size_t(composition.length) * 2);
  const float loudest = std::abs(*std::max_element(whole.begin(), whole.end(), [](float a, float b) {
    return std::abs(a) < std::abs(b);
  }));
  EXPECT_GT(loudest, VideoAudioGain::knee);
  // Piece sizes that cut through segments and clicks anywhere, and one piece for everything.
  for (std::size_t piece : {std::size_t(4800), std::size_t(777), std::size_t(1) << 20}) {
    SCOPED_TRACE(piece);
    const std::vector<float> streamed = streamedSoundtrack(inputs, piece);
    ASSERT_EQ(streamed.size(), whole.size());
    const auto differs = std::mismatch(whole.begin(), whole.end(), streamed.begin(), [](float a, float b) {
      return std::memcmp(&a, &b, sizeof a) == 0;
    });
    EXPECT_EQ(differs.first, whole.end()) << "first difference at sample " << (differs.first - whole.begin());
  }
}

TEST(VideoAudioMixdown, CancellingEndsTheStream) {
  const Composition composition = mixdownComposition(0);
  bool cancelled = false;
  VideoAudioMixdown::Inputs inputs;
  inputs.composition = &composition;
  inputs.clickSound = VideoClickSound::synthesize();
  inputs.cancelled = [&cancelled] { return cancelled; };
  VideoAudioMixdown::Stream stream(inputs);
  const auto first = stream.next(4800);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), 9600u);
  cancelled = true;
  EXPECT_FALSE(stream.next(4800));
}

// Two tone tracks, 48 kHz, `seconds` long.
bool makeTones(const QString& sound, int seconds) {
  const QString length = QString::number(seconds);
  return exporttest::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                             QStringLiteral("aevalsrc=0.5*sin(2*PI*330*t)*sin(2*PI*0.3*t):s=48000:d=") + length,
                             QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                             QStringLiteral("aevalsrc=0.3*sin(2*PI*550*t)|0.2*sin(2*PI*660*t):s=48000:d=") + length,
                             QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-map"), QStringLiteral("1"),
                             QStringLiteral("-c:a"), QStringLiteral("flac"), sound})
             .exitCode == 0;
}

TEST(VideoAudioMixdown, AMixStartedLaterIsTheTailOfTheMixFromTheStart) {
  QTemporaryDir folder;
  // Long enough that the file's index lets the reader seek: the later mixes start reading far into it.
  const QString sound = folder.filePath(QStringLiteral("tones.mkv"));
  ASSERT_TRUE(makeTones(sound, 40));
  VideoTimeMap map;
  map.parts = {{0, 12}, {14, 22}, {25, 40}};
  map.rates = {1, 2, 1};
  map.outputEnds = {12, 16, 31};
  map.duration = 31;
  Composition::Inputs made;
  made.audioRoles = {RecordingAudioRole::microphone, RecordingAudioRole::systemAudio};
  made.clicks = std::make_pair(std::int64_t(VideoClickSound::sampleCount), std::vector<double>{3, 15, 30});
  const Composition composition = *Composition::make(made, map);
  VideoAudioMixdown::Inputs inputs;
  inputs.composition = &composition;
  const std::filesystem::path file = sound.toStdString();
  inputs.sources = {{file, 0}, {file, 1}};
  inputs.gain = [](RecordingAudioRole role) { return role == RecordingAudioRole::microphone ? 1.5 : 0.8; };
  inputs.clickSound = VideoClickSound::synthesize();
  const std::vector<float> whole = streamedSoundtrack(inputs, 4800);
  // Starts inside the first part, in the sped-up part and deep in the last part.
  for (const double seconds : {0.7, 13.5, 26.25}) {
    SCOPED_TRACE(seconds);
    inputs.start = std::int64_t(std::llround(seconds * 48000));
    const std::vector<float> tail = streamedSoundtrack(inputs, 4800);
    ASSERT_EQ(tail.size(), whole.size() - std::size_t(inputs.start) * 2);
    double worst = 0;
    for (std::size_t i = 0; i < tail.size(); ++i)
      worst = std::max(worst, double(std::abs(tail[i] - whole[std::size_t(inputs.start) * 2 + i])));
    EXPECT_LT(worst, 1e-4);
  }
}

TEST(VideoAudioMixdown, LiveGainsAreReadForEveryPiece) {
  QTemporaryDir folder;
  const QString sound = folder.filePath(QStringLiteral("tones.mkv"));
  ASSERT_TRUE(makeTones(sound, 7));
  const Composition composition = mixdownComposition(1);
  double gain = 0;  // silent at first: the track is read all the same
  VideoAudioMixdown::Inputs inputs;
  inputs.composition = &composition;
  inputs.sources = {{sound.toStdString(), 0}};
  inputs.gain = [&gain](RecordingAudioRole) { return gain; };
  inputs.liveGains = true;
  VideoAudioMixdown::Stream stream(inputs);
  const auto loudest = [](const std::vector<float>& piece) {
    float most = 0;
    for (float v : piece) most = std::max(most, std::abs(v));
    return most;
  };
  EXPECT_EQ(loudest(*stream.next(9600)), 0.0f);
  gain = 1;
  EXPECT_GT(loudest(*stream.next(9600)), 0.05f);
}

TEST(VideoAudioMixdown, ATrackThatStartsLateIsHeardWhenItStarts) {
  QTemporaryDir folder;
  // The tone begins 1 s into the movie; Matroska keeps the late start as a gap.
  const QString movie = folder.filePath(QStringLiteral("late.mkv"));
  ASSERT_EQ(exporttest::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("color=gray:size=160x90:rate=10:duration=4"), QStringLiteral("-itsoffset"),
                                QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("aevalsrc=0.5*sin(2*PI*440*t):s=48000:d=3"), QStringLiteral("-map"),
                                QStringLiteral("0:v"), QStringLiteral("-map"), QStringLiteral("1:a"), QStringLiteral("-c:v"),
                                QStringLiteral("libx264"), QStringLiteral("-c:a"), QStringLiteral("flac"), movie})
                .exitCode,
            0);
  VideoTimeMap map;
  map.parts = {{0, 4}};
  map.rates = {1};
  map.outputEnds = {4};
  map.duration = 4;
  Composition::Inputs made;
  made.audioRoles = {RecordingAudioRole::microphone};
  const Composition composition = *Composition::make(made, map);
  VideoAudioMixdown::Inputs inputs;
  inputs.composition = &composition;
  inputs.sources = {{movie.toStdString(), 0}};
  const std::vector<float> mix = streamedSoundtrack(inputs, 4800);
  const auto loudestIn = [&](double from, double to) {
    float most = 0;
    for (auto i = std::size_t(from * 48000) * 2; i < std::size_t(to * 48000) * 2 && i < mix.size(); ++i)
      most = std::max(most, std::abs(mix[i]));
    return most;
  };
  EXPECT_LT(loudestIn(0, 0.95), 0.01f) << "silence until the voice starts";
  EXPECT_GT(loudestIn(1.05, 2), 0.3f);
}

}  // namespace
}  // namespace pictavo
