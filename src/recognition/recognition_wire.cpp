#include "recognition/recognition_wire.h"

#include "recognition/recognition_version.h"

#include <elf.h>
#include <link.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace pictavo {

namespace {

void putBigEndian(QByteArray& into, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) into.append(char((value >> (8 * i)) & 0xFF));
}

std::uint64_t bigEndian(const QByteArray& bytes) {
  std::uint64_t value = 0;
  for (const char c : bytes) value = (value << 8) | std::uint8_t(c);
  return value;
}

// The first 16 bytes of the main executable's GNU build-id, as an upper-case UUID; empty without one.
QString executableUUID() {
  QString uuid;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) -> int {
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& header = info->dlpi_phdr[i];
          if (header.p_type != PT_NOTE) continue;
          auto* cursor = reinterpret_cast<const char*>(info->dlpi_addr + header.p_vaddr);
          const char* end = cursor + header.p_memsz;
          while (cursor + sizeof(ElfW(Nhdr)) <= end) {
            const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(cursor);
            const char* name = cursor + sizeof(ElfW(Nhdr));
            const char* desc = name + ((note->n_namesz + 3) & ~3u);
            if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0 &&
                note->n_descsz >= 16) {
              const QByteArray hex = QByteArray(desc, 16).toHex().toUpper();
              *static_cast<QString*>(out) = QStringLiteral("%1-%2-%3-%4-%5")
                                                .arg(QString::fromLatin1(hex.mid(0, 8)), QString::fromLatin1(hex.mid(8, 4)),
                                                     QString::fromLatin1(hex.mid(12, 4)), QString::fromLatin1(hex.mid(16, 4)),
                                                     QString::fromLatin1(hex.mid(20, 12)));
              return 1;
            }
            cursor = desc + ((note->n_descsz + 3) & ~3u);
          }
        }
        return 1;  // only the first object, the main executable
      },
      &uuid);
  return uuid;
}

std::mutex& buildLock() {
  static std::mutex lock;
  return lock;
}

std::optional<QString>& buildOverride() {
  static std::optional<QString> value;
  return value;
}

}  // namespace

bool RecognitionWire::writeAll(std::span<const std::byte> bytes, int fd, Deadline deadline) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes = bytes.subspan(std::size_t(written));
      continue;
    }
    if (written == 0) return false;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (!deadline) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::system_clock::now());
    const auto wait = std::min<std::int64_t>(left.count(), 1000);
    if (wait <= 0) return false;
    pollfd entry{fd, POLLOUT, 0};
    ::poll(&entry, 1, int(wait));
  }
  return true;
}

bool RecognitionWire::write(const RecognitionMessage& message, std::span<const std::byte> pixels, int fd,
                            Deadline deadline) {
  const std::string json = message.encoded();
  QByteArray frame;
  putBigEndian(frame, json.size(), 4);
  frame.append(json.data(), qsizetype(json.size()));
  putBigEndian(frame, pixels.size(), 8);
  if (!writeAll(bytes(frame), fd, deadline)) return false;
  return writeAll(pixels, fd, deadline);
}

bool RecognitionWire::readExactly(std::size_t count, int fd, QByteArray& into) {
  into.resize(qsizetype(count));
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(fd, into.data() + done, count - done);
    if (got > 0) {
      done += std::size_t(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

std::optional<RecognitionWire::Frame> RecognitionWire::read(int fd) {
  QByteArray bytes;
  if (!readExactly(4, fd, bytes)) return std::nullopt;
  const std::uint64_t jsonLength = bigEndian(bytes);
  if (jsonLength > maximumJSONBytes) return std::nullopt;
  if (!readExactly(jsonLength, fd, bytes)) return std::nullopt;
  auto message = RecognitionMessage::decode(std::string_view(bytes.constData(), std::size_t(bytes.size())));
  if (!message) return std::nullopt;
  if (!readExactly(8, fd, bytes)) return std::nullopt;
  const std::uint64_t pixelLength = bigEndian(bytes);
  if (pixelLength > maximumPixelBytes) return std::nullopt;
  Frame frame{std::move(*message), {}};
  if (pixelLength > 0 && !readExactly(pixelLength, fd, frame.pixels)) return std::nullopt;
  return frame;
}

QString RecognitionHelper::build() {
  {
    std::lock_guard guard(buildLock());
    if (buildOverride()) return *buildOverride();
  }
  static const QString value = QStringLiteral("1 %1 (%2) %3")
                                   .arg(QString::fromLatin1(recognitionShortVersion),
                                        QString::fromLatin1(recognitionBuildNumber), executableUUID());
  return value;
}

void RecognitionHelper::setBuildForTesting(QString build) {
  std::lock_guard guard(buildLock());
  buildOverride() = std::move(build);
}

}  // namespace pictavo
