#pragma once

#include "media/export/video_export_error.h"
#include "media/export/video_loudness.h"

#include <QString>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>

namespace pictavo {

// The voice sidecars beside a recording ("video.voice.m4a", the noise-reduced voice; "video.voice.json", the
// measured loudness), made once per version of the recording and reused. Every call may block: never on the
// interface thread.
namespace VideoVoice {

struct Measured {
  QString file;  // the recording's stamp when measured
  std::optional<VideoLoudness> recorded;
  std::optional<VideoLoudness> denoised;
};

std::filesystem::path sidecar(const std::filesystem::path& recording, const char* suffix);
// "<size> <modification seconds since 1970, shortest form, whole seconds with .0>"; none when unreadable.
std::optional<QString> fileStamp(const std::filesystem::path& recording);
// The sidecar is dated at or after the recording.
bool isFresh(const std::filesystem::path& sidecar, const std::filesystem::path& recording);

// The loudness of the recorded microphone or the noise-reduced voice, measured once and kept in ".voice.json";
// none without a stamp or without that voice. A stop request ends the reading early with `cancelled`.
std::expected<std::optional<VideoLoudness>, VideoExportError> loudness(const std::filesystem::path& recording,
                                                                       bool denoised, std::stop_token stop = {});
// Loudness of one audio track of a movie or sound file, read at 48 kHz.
std::expected<VideoLoudness, VideoExportError> measure(const std::filesystem::path& file, int track,
                                                       std::stop_token stop = {});

// The noise-reduced voice file, made when missing or older than the recording. Callers asking at once share one
// job, and each hears its progress from the moment it asked; a caller whose stop is requested stops waiting, and
// the job ends once nobody waits for it.
std::expected<std::filesystem::path, VideoExportError> denoised(const std::filesystem::path& recording,
                                                                std::function<void(double)> progress = {},
                                                                std::stop_token stop = {});

// The noise-reduced voice file opened for playing: the file, none when it holds no sound, or why it can't be read.
std::expected<std::optional<std::filesystem::path>, VideoExportError> playableVoice(
    const std::filesystem::path& voice);

}  // namespace VideoVoice
}  // namespace pictavo
