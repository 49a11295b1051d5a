#pragma once

// Helpers of the recording tests: ffprobe's view of a movie and the top-level boxes of an MPEG-4 file.

#include "capture/engine/recording/screen_recorder.h"
#include "platform/json/json_qt.h"
#include "platform/testing/event_loop.h"
#include "platform/display/desktop_coordinates.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pictavo::recording_test {

// An engine over a live source, writing under the test's private "Recordings-in-progress" with free space
// unchecked; what it finishes with lands in `outcome`.
inline std::shared_ptr<ScreenRecorder> makeLiveRecorder(std::shared_ptr<RecordingCaptureSource> source,
                                                        std::optional<ScreenRecorder::Outcome>& outcome) {
  const std::filesystem::path directory = std::filesystem::temp_directory_path() / "Recordings-in-progress";
  auto engine = ScreenRecorder::make(std::move(source), nullptr, &MediaTime::now, directory, false, true);
  engine->freeSpace = [](const std::filesystem::path&) { return std::optional<std::int64_t>(); };
  engine->onFinish = [&outcome](ScreenRecorder::Outcome o) { outcome = std::move(o); };
  return engine;
}

// Starts recording `pixels` of the display's first screen and waits for the answer: nothing when the recording
// runs, else why not.
inline std::optional<ScreenRecorderError> startLive(ScreenRecorder& engine, display::DisplayServer& display,
                                                    const QRect& pixels, const RecordingOptions& options,
                                                    const QString& title) {
  const QRectF area = display::DesktopCoordinates::current(display).toPoints(pixels);
  std::optional<std::optional<ScreenRecorderError>> started;
  engine.start({display.monitors().front().id, area, std::nullopt, title, {}}, options, {},
               [&](auto e) { started = e; });
  if (!processEventsUntil([&] { return started.has_value(); })) return ScreenRecorderError::cancelled();
  return *started;
}

// Lets the event loop run for a while, as a recording goes on.
inline void runEventsFor(int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  // The wait's own limit must not cut a long run short.
  processEventsUntil([&] { return clock.elapsed() >= milliseconds; }, std::chrono::milliseconds(milliseconds + 5000));
}

// 30 frames a second with no pointer, clicks or keys drawn.
inline RecordingOptions plainLiveOptions() {
  RecordingOptions o;
  o.framesPerSecond = 30;
  o.showsCursor = o.showsClicks = o.showsKeystrokes = false;
  return o;
}

// ffprobe's JSON for the file's format and streams; discarded when ffprobe fails.
inline json::Json probe(const std::filesystem::path& file, bool countFrames = false) {
  QProcess p;
  QStringList args{"-v", "error", "-print_format", "json", "-show_format", "-show_streams"};
  if (countFrames) args << "-count_frames";
  args << QString::fromStdString(file.string());
  p.start(QStringLiteral("ffprobe"), args);
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return json::Json(json::Json::value_t::discarded);
  return json::parse(p.readAllStandardOutput().toStdString());
}

inline double number(const json::Json& value) {
  if (value.is_string()) return std::stod(value.get<std::string>());
  return value.is_number() ? value.get<double>() : -1;
}

// The four-character types of the file's top-level boxes, in order.
inline std::vector<std::string> topLevelBoxes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> boxes;
  while (in) {
    unsigned char header[8];
    if (!in.read(reinterpret_cast<char*>(header), 8)) break;
    std::uint64_t size = (std::uint64_t(header[0]) << 24) | (header[1] << 16) | (header[2] << 8) | header[3];
    boxes.emplace_back(reinterpret_cast<char*>(header + 4), 4);
    std::uint64_t consumed = 8;
    if (size == 1) {
      unsigned char large[8];
      if (!in.read(reinterpret_cast<char*>(large), 8)) break;
      size = 0;
      for (unsigned char b : large) size = (size << 8) | b;
      consumed = 16;
    }
    if (size < consumed) break;
    in.seekg(static_cast<std::streamoff>(size - consumed), std::ios::cur);
  }
  return boxes;
}

}  // namespace pictavo::recording_test
