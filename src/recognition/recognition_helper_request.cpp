#include "recognition/recognition_helper_request.h"

#include "platform/paths/app_paths.h"
#include "recognition/recognition_helper_pool.h"
#include "recognition/recognition_pixels.h"
#include "recognition/recognition_wire.h"

#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

namespace pictavo::RecognitionHelper {

namespace {

bool sweptPixelFolder = false;

void sweepPixelFolder(const std::filesystem::path& folder) {
  std::error_code error;
  const auto now = std::filesystem::file_time_type::clock::now();
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::error_code entryError;
    const auto modified = entry.last_write_time(entryError);
    if (entryError || now - modified > std::chrono::seconds(3600)) std::filesystem::remove(entry.path(), entryError);
  }
}

}  // namespace

std::filesystem::path pixelFolder() { return AppPaths::caches() / "Recognition"; }

bool isPixelFile(const std::filesystem::path& path) {
  return path.parent_path() == pixelFolder() && path.extension() == ".pixels";
}

std::optional<std::filesystem::path> writePixelFile(std::span<const std::byte> bytes) {
  const std::filesystem::path folder = pixelFolder();
  (void)AppPaths::ensurePrivateFolder(folder);
  bool sweep = false;
  {
    std::lock_guard guard(lock());
    sweep = !std::exchange(sweptPixelFolder, true);
  }
  if (sweep) sweepPixelFolder(folder);
  const std::filesystem::path file =
      folder / (QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".pixels")).toStdString();
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::nullopt;
  const bool written = RecognitionWire::writeAll(bytes, fd, std::nullopt);
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    ::unlink(file.c_str());
    return std::nullopt;
  }
  return file;
}

std::optional<Request> Request::make(const QImage& image, qsizetype inlineLimit) {
  auto packed = RecognitionPixelLayout::make(image);
  if (!packed) return std::nullopt;
  // Sent from the picture's own pixels, not a copy: megabytes freed into a queue thread's arena stay there.
  Request request{std::move(packed->first), std::move(packed->second)};
  if (request.packed.sizeInBytes() <= inlineLimit) return request;
  const auto file = writePixelFile(RecognitionPixelLayout::bytes(request.packed));
  if (!file) return std::nullopt;
  request.pixels.file = QString::fromStdString(file->string());
  request.packed = {};
  return request;
}

void resetSweepForTesting() {
  std::lock_guard guard(lock());
  sweptPixelFolder = false;
}

}  // namespace pictavo::RecognitionHelper
