#include "capture/store/pasted_image.h"

#include "capture/store/image_header.h"
#include "foundation/image/heic_decoder.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QImageReader>
#include <QMimeData>
#include <QMimeDatabase>

#include <poppler-qt6.h>

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

namespace pictavo::PastedImage {
namespace {

constexpr qsizetype dpiHeadBytes = 256 * 1024;

bool isPdfType(const QString& mimeType) {
  const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType);
  return type.isValid() && type.inherits(QStringLiteral("application/pdf"));
}

double pointsPerPixelScale(std::optional<double> dpi) {
  const double value = dpi.value_or(72.0);
  if (!std::isfinite(value) || value <= 0) return 1;
  const double s = std::round(value / 72.0 * 100.0) / 100.0;
  return s >= 1 ? std::min(s, 16.0) : 1.0;
}

// The shared last step: size check from the header, an upright full-size decode, the point size from the
// stated resolution.
std::optional<SizedImage> pictureFrom(QIODevice* device, const QByteArray& head) {
  QImage picture;
  if (HeicDecoder::recognizes(head)) {
    picture = HeicDecoder::decode(device->read(maxFileBytes));
  } else {
    QImageReader reader(device);
    reader.setAutoTransform(true);
    if (!reader.canRead() || reader.format() == "pdf") return std::nullopt;
    picture = PixelBudget::read(reader);
  }
  if (picture.isNull()) return std::nullopt;
  const double scale = pointsPerPixelScale(ImageHeader::horizontalDpi(head));
  return SizedImage{picture, QSizeF(picture.width() / scale, picture.height() / scale)};
}

}  // namespace

QStringList readableTypes() {
  QStringList readable{QStringLiteral("image/heic"), QStringLiteral("image/heif")};
  for (const QByteArray& type : QImageReader::supportedMimeTypes()) readable.push_back(QString::fromLatin1(type));
  return readable;
}

std::optional<QList<QUrl>> fileURLs(const QMimeData* data) {
  if (!data || !data->hasUrls()) return std::nullopt;
  QList<QUrl> files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files.push_back(url);
  if (files.isEmpty()) return std::nullopt;
  return files;
}

std::optional<SizedImage> read(const QClipboard* clipboard) {
  return clipboard ? read(clipboard->mimeData()) : std::nullopt;
}

std::optional<SizedImage> read(const QMimeData* data) {
  if (!data) return std::nullopt;
  // A named file wins, even when it fails: the image data beside it is not tried.
  if (auto files = fileURLs(data)) return image(std::filesystem::path(files->front().toLocalFile().toStdString()));

  const QStringList readable = readableTypes();
  for (const QString& format : data->formats()) {
    if (format == QLatin1String("application/x-qt-image")) {
      const QImage held = qvariant_cast<QImage>(data->imageData());
      if (!held.isNull() && PixelBudget::fits(held.size()))
        return SizedImage{held, QSizeF(held.size())};
      continue;
    }
    const bool pdf = isPdfType(format);
    if (!pdf && !readable.contains(format)) continue;
    const QByteArray bytes = data->data(format);
    if (bytes.isEmpty()) continue;
    auto candidate = pdf ? pdfImage(bytes) : image(bytes);
    if (candidate) return candidate;
  }
  return std::nullopt;
}

std::optional<SizedImage> image(const std::filesystem::path& file) {
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::canonical(file, error);
  if (error) return std::nullopt;
  struct stat info {};
  if (::stat(resolved.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxFileBytes)
    return std::nullopt;

  QFile input(QString::fromStdString(resolved.string()));
  if (!input.open(QIODevice::ReadOnly)) return std::nullopt;
  const QMimeType type = QMimeDatabase().mimeTypeForFile(input.fileName(), QMimeDatabase::MatchExtension);
  if (type.inherits(QStringLiteral("application/pdf"))) {
    const QByteArray bytes = input.readAll();
    if (bytes.size() != info.st_size) return std::nullopt;
    return pdfImage(bytes);
  }
  const QByteArray head = input.peek(dpiHeadBytes);
  return pictureFrom(&input, head);
}

std::optional<SizedImage> image(const QByteArray& bytes) {
  if (bytes.size() > maxFileBytes) return std::nullopt;
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
  return pictureFrom(&buffer, bytes.left(dpiHeadBytes));
}

std::optional<SizedImage> pdfImage(const QByteArray& pdf) {
  std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
  if (!document || document->isLocked() || document->numPages() < 1) return std::nullopt;
  std::unique_ptr<Poppler::Page> page = document->page(0);
  if (!page) return std::nullopt;
  const QSizeF points = page->pageSizeF();
  const double w = points.width(), h = points.height();
  if (!std::isfinite(w) || !std::isfinite(h) || w < 1 || h < 1 || w > 1'000'000 || h > 1'000'000)
    return std::nullopt;
  const double d = std::min({16384.0 / std::max(w, h), std::sqrt(16'000'000.0 / (w * h)), 2.0});
  const int pixelWidth = std::max(1, int(std::round(w * d)));
  const int pixelHeight = std::max(1, int(std::round(h * d)));
  document->setRenderHint(Poppler::Document::Antialiasing);
  document->setRenderHint(Poppler::Document::TextAntialiasing);
  const QImage rendered = page->renderToImage(72.0 * d, 72.0 * d, 0, 0, pixelWidth, pixelHeight);
  if (rendered.isNull()) return std::nullopt;
  return SizedImage{rendered, QSizeF(w, h)};
}

}  // namespace pictavo::PastedImage
