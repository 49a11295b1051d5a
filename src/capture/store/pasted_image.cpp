#include "capture/store/pasted_image.h"

#include "capture/store/image_header.h"
#include "capture/store/pdf/pdf_first_page.h"
#include "foundation/clipboard/file_list_data.h"
#include "foundation/image/heic_decoder.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/modules/loadable_module.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QImageReader>
#include <QMimeData>
#include <QMimeDatabase>

#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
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

constexpr const char* heldImageType = "application/x-qt-image";
constexpr const char* uriListType = "text/uri-list";

bool isFileListType(const QString& format) {
  return format == QLatin1String(uriListType) || format == FileListData::copiedFilesType;
}

// The files a clipboard names: the local files of its URL list, else GNOME's copied files ("copy" or "cut", then
// one URL a line; all of them local, or none).
QList<QUrl> namedFiles(const ClipboardOffer& offer) {
  if (!offer.data) return {};
  if (offer.formats.contains(QLatin1String(uriListType))) {
    QList<QUrl> files;
    for (const QByteArray& line : offer.data(QString::fromLatin1(uriListType)).value_or(QByteArray()).split('\n')) {
      const QByteArray entry = line.trimmed();
      if (entry.isEmpty() || entry.startsWith('#')) continue;
      if (const QUrl url = QUrl::fromEncoded(entry); url.isLocalFile()) files.push_back(url);
    }
    if (!files.isEmpty()) return files;
  }
  if (offer.formats.contains(FileListData::copiedFilesType)) {
    const QList<QByteArray> lines = offer.data(FileListData::copiedFilesType).value_or(QByteArray()).split('\n');
    QList<QUrl> files;
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const QByteArray entry = lines[i].trimmed();
      if (entry.isEmpty()) continue;
      const QUrl url = QUrl::fromEncoded(entry);
      if (!url.isLocalFile()) return {};
      files.push_back(url);
    }
    return files;
  }
  return {};
}

struct ReaderSlot {
  std::mutex lock;
  ClipboardReader reader;
};

ReaderSlot& readerSlot() {
  static ReaderSlot slot;
  return slot;
}

// Whether decoding these bytes is worth a try: a header some reader knows, judged without decoding.
bool looksLikePicture(const QString& format, const QByteArray& bytes) {
  if (format == QLatin1String("image/heic") || format == QLatin1String("image/heif")) return true;
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return QImageReader(&buffer).canRead();
}

// The clipboard's owner may take a while to answer each type: asked on a queue of its own, so capture work
// (saves, imports) never waits for it.
DispatchQueue& clipboardQueue() {
  static DispatchQueue queue(QStringLiteral("Orbeni.PastedImage.clipboard"));
  return queue;
}

// What the walk of `live` asks for, fetched now in the offer's order: the lists of files, which win; else the
// picture types up to the first whose bytes decode (kept decoded), every later one left unfetched.
ClipboardOffer fetchedOffer(const ClipboardOffer& live) {
  auto copies = std::make_shared<std::map<QString, QByteArray>>();
  const auto fetch = [&](const QString& format) -> const QByteArray* {
    auto bytes = live.data ? live.data(format) : std::nullopt;
    if (!bytes) return nullptr;
    return &copies->insert_or_assign(format, std::move(*bytes)).first->second;
  };
  for (const QString& format : live.formats)
    if (isFileListType(format)) fetch(format);
  auto decoded = std::make_shared<std::map<QString, SizedImage>>();
  ClipboardOffer copied{live.formats,
                        [copies](const QString& format) -> std::optional<QByteArray> {
                          const auto found = copies->find(format);
                          if (found == copies->end()) return std::nullopt;
                          return found->second;
                        },
                        live.heldImage, decoded};
  if (!namedFiles(copied).isEmpty()) return copied;
  const QStringList readable = PastedImage::readableTypes();
  for (const QString& format : live.formats) {
    const bool pdf = isPdfType(format);
    if (!pdf && !readable.contains(format)) continue;
    const QByteArray* bytes = fetch(format);
    if (!bytes || bytes->isEmpty() || (!pdf && !looksLikePicture(format, *bytes))) continue;
    // A header can look right over damaged data: only a picture that decodes ends the walk.
    if (auto picture = pdf ? PastedImage::pdfImage(*bytes) : PastedImage::image(*bytes)) {
      decoded->insert_or_assign(format, std::move(*picture));
      break;
    }
  }
  return copied;
}

}  // namespace

QStringList readableTypes() {
  QStringList readable{QStringLiteral("image/heic"), QStringLiteral("image/heif")};
  for (const QByteArray& type : QImageReader::supportedMimeTypes()) readable.push_back(QString::fromLatin1(type));
  return readable;
}

ClipboardPicture readClipboard(const ClipboardOffer& offer) {
  ClipboardPicture found;
  found.files = namedFiles(offer);
  if (!found.files.isEmpty()) return found;
  const QStringList readable = readableTypes();
  for (const QString& format : offer.formats) {
    const bool pdf = isPdfType(format);
    if (!pdf && !readable.contains(format)) continue;
    const std::optional<QByteArray> bytes = offer.data ? offer.data(format) : std::nullopt;
    if (!bytes || bytes->isEmpty()) continue;
    found.offersPicture = true;
    if (offer.decoded) {
      if (const auto known = offer.decoded->find(format); known != offer.decoded->end()) {
        found.picture = known->second;
        return found;
      }
    }
    if (auto candidate = pdf ? pdfImage(*bytes) : image(*bytes)) {
      found.picture = std::move(candidate);
      return found;
    }
  }
  // The picture Qt holds for this process comes last: encoded data beside it is what the owner meant to give.
  if (!offer.heldImage.isNull()) {
    found.offersPicture = true;
    if (PixelBudget::fits(offer.heldImage.size()))
      found.picture = SizedImage{offer.heldImage, QSizeF(offer.heldImage.size())};
  }
  return found;
}

ClipboardOffer offerOf(const QMimeData* data) {
  if (!data) return {};
  ClipboardOffer offer;
  offer.formats = data->formats();
  if (offer.formats.contains(QLatin1String(heldImageType))) offer.heldImage = qvariant_cast<QImage>(data->imageData());
  offer.data = [data](const QString& format) -> std::optional<QByteArray> { return data->data(format); };
  return offer;
}

void setClipboardReader(ClipboardReader reader) {
  std::lock_guard guard(readerSlot().lock);
  readerSlot().reader = std::move(reader);
}

bool hasClipboardReader() {
  std::lock_guard guard(readerSlot().lock);
  return bool(readerSlot().reader);
}

void readClipboardThen(std::function<void(std::function<ClipboardPicture()>)> then) {
  const QClipboard* clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr;
  ClipboardReader reader;
  {
    std::lock_guard guard(readerSlot().lock);
    reader = readerSlot().reader;
  }
  // This process's own data answers in-process; asked through the display it would wait on this very thread.
  if (!reader || !clipboard || clipboard->ownsClipboard())
    return then(walkOf(clipboard ? clipboard->mimeData() : nullptr));
  clipboardQueue().async([reader = std::move(reader), then = std::move(then)] {
    const std::optional<ClipboardOffer> offer = reader();
    ClipboardOffer fetched = offer ? fetchedOffer(*offer) : ClipboardOffer{};
    MainQueue::async([then, fetched = std::move(fetched)] { then([fetched] { return readClipboard(fetched); }); });
  });
}

std::function<ClipboardPicture()> walkOf(const QMimeData* data) {
  return [copied = fetchedOffer(offerOf(data))] { return readClipboard(copied); };
}

std::optional<QList<QUrl>> fileURLs(const QMimeData* data) {
  QList<QUrl> files = namedFiles(offerOf(data));
  if (files.isEmpty()) return std::nullopt;
  return files;
}

std::optional<SizedImage> read(const QClipboard* clipboard) {
  return clipboard ? read(clipboard->mimeData()) : std::nullopt;
}

std::optional<SizedImage> read(const QMimeData* data) {
  ClipboardPicture found = readClipboard(offerOf(data));
  // A named file wins, even when it fails: the image data beside it is not tried.
  if (!found.files.isEmpty()) return image(std::filesystem::path(found.files.front().toLocalFile().toStdString()));
  return std::move(found.picture);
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
  static PdfFirstPage* const firstPage = modules::entry<PdfFirstPage>(pdfModule, pdfFirstPageEntry);
  if (!firstPage) return std::nullopt;
  return firstPage(pdf);
}

}  // namespace pictavo::PastedImage
