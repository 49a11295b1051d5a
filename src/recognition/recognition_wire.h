#pragma once

#include "recognition/recognition_message.h"

#include <QByteArray>

#include <chrono>
#include <optional>
#include <span>

namespace pictavo {

// Frames on the helper's pipes: N (4 bytes, big-endian), N bytes of JSON, P (8 bytes, big-endian), P pixel
// bytes. The reader accepts N in 1...2^28 and P in 0...2^24; any failure ends the stream for good.
namespace RecognitionWire {

using Deadline = std::optional<std::chrono::system_clock::time_point>;

inline constexpr std::uint64_t maximumJSONBytes = 268'435'456;
inline constexpr std::uint64_t maximumPixelBytes = 16'777'216;

struct Frame {
  RecognitionMessage message;
  QByteArray pixels;
};

inline std::span<const std::byte> bytes(const QByteArray& data) {
  return std::as_bytes(std::span(data.constData(), std::size_t(data.size())));
}

bool write(const RecognitionMessage& message, std::span<const std::byte> pixels, int fd, Deadline deadline);
std::optional<Frame> read(int fd);
bool writeAll(std::span<const std::byte> bytes, int fd, Deadline deadline);
bool readExactly(std::size_t count, int fd, QByteArray& into);

}  // namespace RecognitionWire

namespace RecognitionHelper {

// "1 <short version> (<build number>) <UUID of the executable's build-id>", formed once per process.
QString build();
void setBuildForTesting(QString build);

}  // namespace RecognitionHelper

}  // namespace pictavo
