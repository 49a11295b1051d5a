#include "foundation/image/mapped_pixels.h"

#include "platform/paths/app_paths.h"

#include <QColorSpace>
#include <QPainter>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <limits>

namespace pictavo::MappedPixels {

namespace {

struct Mapping {
  void* address;
  std::size_t length;
};

void unmapPixels(void* info) {
  auto* mapping = static_cast<Mapping*>(info);
  munmap(mapping->address, mapping->length);
  delete mapping;
}

QColorSpace targetSpace(const QImage& image) {
  const QColorSpace space = image.colorSpace();
  const bool rgb = image.pixelFormat().colorModel() == QPixelFormat::RGB && !image.isGrayscale();
  return space.isValid() && rgb ? space : QColorSpace(QColorSpace::SRgb);
}

void drawInto(QImage& target, const QImage& source) {
  target.fill(Qt::transparent);
  QPainter painter(&target);
  // The same size needs no interpolation; scaling does.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, target.size() != source.size());
  painter.drawImage(QRect(QPoint(0, 0), target.size()), source);
}

bool enoughSpace(const std::filesystem::path& folder, unsigned long long bytes) {
  struct statvfs info {};
  if (statvfs(folder.c_str(), &info) != 0) return false;
  const unsigned long long available = (unsigned long long)info.f_bavail * info.f_frsize;
  if (bytes > std::numeric_limits<unsigned long long>::max() - freeSpaceMargin) return false;
  return bytes + freeSpaceMargin < available;
}

}  // namespace

std::optional<QImage> mappedCopy(const QImage& image, int width, int height,
                                 const std::optional<std::filesystem::path>& given) {
  if (width <= 0 || height <= 0 || image.isNull()) return std::nullopt;
  // A byte count that does not fit fails this path rather than wrapping.
  std::int64_t rowBytes = 0, bytes = 0;
  if (__builtin_mul_overflow(std::int64_t(width), std::int64_t(4), &rowBytes) ||
      __builtin_mul_overflow(rowBytes, std::int64_t(height), &bytes) || rowBytes > std::numeric_limits<int>::max())
    return std::nullopt;
  std::filesystem::path folder = given.value_or(AppPaths::caches());
  if (!given && !AppPaths::ensurePrivateFolder(folder)) return std::nullopt;
  if (!enoughSpace(folder, (unsigned long long)bytes)) return std::nullopt;
  const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return std::nullopt;
  if (posix_fallocate(fd, 0, off_t(bytes)) != 0) {
    close(fd);
    return std::nullopt;
  }
  void* address = mmap(nullptr, std::size_t(bytes), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (address == MAP_FAILED) return std::nullopt;
  auto* mapping = new Mapping{address, std::size_t(bytes)};
  QImage target(static_cast<uchar*>(address), width, height, qsizetype(rowBytes),
                QImage::Format_ARGB32_Premultiplied, unmapPixels, mapping);
  if (target.isNull()) {
    unmapPixels(mapping);
    return std::nullopt;
  }
  target.setColorSpace(targetSpace(image));
  drawInto(target, image);
  return target;
}

std::optional<Result> redrawImage(const QImage& image, std::optional<int> width, std::optional<int> height,
                                  const std::optional<std::filesystem::path>& folder) {
  const int w = width.value_or(image.width()), h = height.value_or(image.height());
  if (w <= 0 || h <= 0 || image.isNull()) return std::nullopt;
  if (auto mapped = mappedCopy(image, w, h, folder)) return Result{*mapped, true};
  QImage plain(w, h, QImage::Format_ARGB32_Premultiplied);
  if (plain.isNull()) return std::nullopt;
  plain.setColorSpace(targetSpace(image));
  drawInto(plain, image);
  return Result{plain, false};
}

std::optional<QImage> redraw(const QImage& image, int width, int height) {
  auto result = redrawImage(image, width, height);
  if (!result) return std::nullopt;
  return result->image;
}

}  // namespace pictavo::MappedPixels
