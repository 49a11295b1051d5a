#include "speech/microphone_audio.h"

#include "foundation/errors/platform_error.h"
#include "foundation/l10n/l10n.h"
#include "media/export/movie_reader.h"
#include "platform/files/file_ops.h"
#include "speech/speech_decoder.h"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pictavo::Speech {

namespace {

constexpr int rate = SpeechDecoder::sampleRate;
constexpr std::int64_t closedGap = rate / 100;  // 10 ms and less are closed up, not filled

struct SoundFile {
  SNDFILE* file = nullptr;
  ~SoundFile() {
    if (file) sf_close(file);
  }
  bool write(std::span<const std::int16_t> samples) {
    return sf_write_short(file, samples.data(), sf_count_t(samples.size())) == sf_count_t(samples.size());
  }
};

SpeechError writeFailure(SNDFILE* file) { return SpeechError::failed(QString::fromUtf8(sf_strerror(file))); }

}  // namespace

std::expected<double, SpeechError> microphoneAudio(const std::filesystem::path& movie,
                                                   const std::filesystem::path& destination,
                                                   const std::atomic<bool>& cancelled) {
  auto opened = MovieReader::openSound(movie);
  if (!opened) return std::unexpected(SpeechError{SpeechError::Kind::noRecording, {}});
  const VideoFileInfo& info = (*opened)->info();
  const auto microphone = std::ranges::find(info.audioRoles, RecordingAudioRole::microphone);
  if (microphone == info.audioRoles.end()) return std::unexpected(SpeechError{SpeechError::Kind::noMicrophone, {}});
  const double duration = std::isfinite(info.duration) ? std::max(info.duration, 0.0) : 0;
  auto streams = MovieReader::openAudio(movie, {int(microphone - info.audioRoles.begin())}, [](int) { return 1; }, rate);
  if (!streams.front()) return std::unexpected(SpeechError{SpeechError::Kind::noMicrophone, {}});
  MovieReader::AudioStream& track = *streams.front();

  const auto fd = FileOps::createExclusive(destination, 0600);
  // A temporary file: its name means nothing to the user.
  if (!fd) return std::unexpected(SpeechError::failed(PlatformError::posix(fd.error().code).message()));
  SF_INFO format{};
  format.samplerate = rate;
  format.channels = 1;
  format.format = SF_FORMAT_CAF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
  SoundFile out{sf_open_fd(*fd, SFM_WRITE, &format, SF_TRUE)};
  if (!out.file) {
    ::close(*fd);
    return std::unexpected(writeFailure(nullptr));
  }

  std::int64_t written = 0;
  const std::vector<std::int16_t> silence(rate, 0);
  std::vector<std::int16_t> samples;
  for (auto piece = track.next(); !piece.empty(); piece = track.next()) {
    if (cancelled) return std::unexpected(SpeechError{SpeechError::Kind::cancelled, {}});
    const double time = track.time();
    if (std::isfinite(time)) {
      const auto position = std::int64_t(std::llround(time * rate));
      if (std::int64_t missing = position - written; missing > closedGap)
        for (; missing > 0; missing -= std::min<std::int64_t>(missing, rate)) {
          const auto part = std::min<std::int64_t>(missing, rate);
          if (!out.write(std::span(silence).first(std::size_t(part)))) return std::unexpected(writeFailure(out.file));
          written += part;
        }
    }
    samples.resize(piece.size());
    std::ranges::transform(piece, samples.begin(), [](float s) {
      return std::int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    });
    if (!out.write(samples)) return std::unexpected(writeFailure(out.file));
    written += std::int64_t(samples.size());
  }
  if (track.failed())
    return std::unexpected(SpeechError::failed(L10n::localized(QStringLiteral("The recording's file is missing."))));
  if (sf_write_sync(out.file); sf_error(out.file) != SF_ERR_NO_ERROR) return std::unexpected(writeFailure(out.file));
  return duration;
}

}  // namespace pictavo::Speech
