#include "sharing/sharing.h"

#include "capture/delivery/quick_drag.h"
#include "capture/store/capture_error.h"
#include "capture/store/capture_store.h"
#include "capture/store/capture_work.h"
#include "capture/store/recording_actions.h"
#include "capture/store/recording_media.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "imagelib/bridge/image_compression.h"
#include "imagelib/bridge/image_compressor.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/files/file_ops.h"
#include "platform/paths/app_paths.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QThreadPool>

#include <cmath>

namespace pictavo {
namespace {

constexpr int posterSide = 1600;
constexpr int posterQuality = 80;

DispatchQueue& shareQueue() {
  static DispatchQueue* queue = new DispatchQueue(QStringLiteral("com.tessarine.quensor.share"));
  return *queue;
}

std::optional<QByteArray> jpegOf(const QImage& image) {
  if (image.isNull()) return std::nullopt;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", posterQuality)) return std::nullopt;
  return bytes;
}

// A poster of the picture, its longer side at most 1600 pixels, its orientation applied.
std::optional<QByteArray> posterOf(QIODevice& device) {
  QImageReader reader(&device);
  reader.setAutoTransform(true);
  QSize size = reader.size();
  if (size.isValid() && std::max(size.width(), size.height()) > posterSide)
    reader.setScaledSize(size.scaled(posterSide, posterSide, Qt::KeepAspectRatio));
  return jpegOf(reader.read());
}

double mainScreenDensity() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->devicePixelRatio() : 1;
}

// The facts of a still held in `bytes` (on the share queue).
ShareUpload::File stillFile(const std::filesystem::path& url, const QByteArray& bytes, std::optional<double> density) {
  ShareUpload::File file{url, Sharing::stillType(bytes.left(3))};
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (size.width() > 0) file.width = size.width();
  if (size.height() > 0) file.height = size.height();
  if (Sharing::stillNeedsPoster(bytes.size(), file.width, file.height)) {
    buffer.seek(0);
    file.poster = posterOf(buffer);
  }
  if (density && *density >= 1 && *density <= 4) file.density = density;
  return file;
}

// Movie or GIF facts off the interface thread: size as displayed, duration, a poster of the first frame.
void recordingPayload(std::filesystem::path url, QString type, bool temporary, QString title,
                      std::optional<QUuid> captureID, std::function<void(Sharing::PayloadResult)> completion) {
  QThreadPool::globalInstance()->start([=, completion = std::move(completion)] {
    const bool gif = type == QLatin1String("image/gif");
    const RecordingMedia::Info info = RecordingMedia::readInfo(url);
    SharePayload payload{{url, type}, temporary, SharedLink::Kind::recording, title, captureID};
    if (info.pixelSize && info.pixelSize->width() >= 1 && info.pixelSize->height() >= 1) {
      payload.file.width = std::int64_t(info.pixelSize->width());
      payload.file.height = std::int64_t(info.pixelSize->height());
    }
    if (!gif && info.duration && std::isfinite(*info.duration) && *info.duration > 0) payload.file.duration = info.duration;
    const auto frames = RecordingMedia::readFrames(url, 1, info.duration.value_or(0), posterSide);
    if (!frames.empty() && frames.front()) payload.file.poster = jpegOf(*frames.front());
    MainQueue::async([payload = std::move(payload), completion] { completion(payload); });
  });
}

// PNG bytes (compressed when asked) written to a new temporary file, with their facts (on the share queue).
Sharing::PayloadResult encodedPayload(std::expected<QByteArray, CaptureError> png,
                                      std::optional<ImageCompression> compression, QString title,
                                      std::optional<QUuid> captureID, double density) {
  if (!png) return std::unexpected(toPlatformError(png.error()));
  QByteArray bytes = std::move(*png);
  if (compression) bytes = ImageCompressor::compress(bytes, *compression).data;
  const QString extension = Sharing::stillType(bytes.left(3)) == QLatin1String("image/jpeg") ? QStringLiteral("jpg")
                                                                                              : QStringLiteral("png");
  const Sharing::FileResult url = Sharing::temporaryShareURL(extension);
  if (!url) return std::unexpected(url.error());
  QFile out(QString::fromStdString(url->string()));
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
    return std::unexpected(PlatformError::posix(EIO, *url));
  out.close();
  return SharePayload{stillFile(*url, bytes, density), true, SharedLink::Kind::image, title, captureID};
}

}  // namespace

std::optional<QUuid> ShareItem::captureID() const {
  return std::visit(
      [](const auto& item) -> std::optional<QUuid> {
        using T = std::decay_t<decltype(item)>;
        if constexpr (std::is_same_v<T, Capture>) return item.id;
        else if constexpr (std::is_same_v<T, Document>) return item.document.id;
        else return item.captureID;
      },
      value);
}

namespace Sharing {

QString stillType(const QByteArray& head) {
  return head.startsWith("\xFF\xD8\xFF") ? QStringLiteral("image/jpeg") : QStringLiteral("image/png");
}

QString movieType(const std::filesystem::path& file) {
  const QString extension = QString::fromStdString(file.extension().string()).toLower();
  if (extension == QLatin1String(".gif")) return QStringLiteral("image/gif");
  if (extension == QLatin1String(".mov")) return QStringLiteral("video/quicktime");
  return QStringLiteral("video/mp4");
}

bool stillNeedsPoster(std::int64_t bytes, std::optional<std::int64_t> width, std::optional<std::int64_t> height) {
  return bytes > 1'500'000 || std::max(width.value_or(0), height.value_or(0)) > 2400;
}

FileResult temporaryShareURL(const QString& extension) {
  const std::filesystem::path folder = AppPaths::caches() / "Orbeni-Share";
  if (const auto made = AppPaths::ensurePrivateFolder(folder); !made)
    return std::unexpected(PlatformError::fromPosix(made.error()));
  return folder / (QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('.') + extension)
                      .toStdString();
}

void captureFiles(const std::vector<QUuid>& ids, CaptureStore& store, AppSettings& settings, bool forSharing,
                  std::function<void(std::map<QUuid, FileResult>)> completion) {
  struct Collect {
    std::map<QUuid, FileResult> results;
    int pending = 1;
    std::function<void(std::map<QUuid, FileResult>)> completion;
    void leave() {
      if (--pending == 0) MainQueue::async([results = std::move(results), completion = std::move(completion)] {
        completion(results);
      });
    }
  };
  auto collect = std::make_shared<Collect>();
  collect->completion = std::move(completion);
  const std::optional<ImageCompression> compression = CompressionSettings::imageCompression(settings);
  for (const QUuid& id : ids) {
    const auto entry = store.entry(id);
    if (!entry) {
      collect->results.insert_or_assign(id, std::unexpected(RecordingActions::missingFile()));
      continue;
    }
    const QString name = RecordingActions::fileName(*entry, settings);
    if (entry->isRecording() && !entry->isGIF() && RecordingActions::needsRender(*entry)) {
      ++collect->pending;
      RecordingActions::deliverableFile(id, store, [collect, id, name](RecordingActions::DeliverableResult result) {
        if (!result) {
          collect->results.insert_or_assign(id, std::unexpected(result.error()));
          return collect->leave();
        }
        const QString ext = QString::fromStdString(result->url.extension().string()).mid(1);
        QuickDrag::copyDelivered(result->url, result->temporary, id, name, ext,
                                 [collect, id](std::expected<std::filesystem::path, PlatformError> made) {
                                   MainQueue::async([collect, id, made] {
                                     collect->results.insert_or_assign(id, made);
                                     collect->leave();
                                   });
                                 });
      });
    } else if (forSharing && !entry->isRecording() && compression) {
      const std::filesystem::path stored = store.fileURL(id);
      const auto copy = QuickDrag::copyFile(stored, id, name, QString::fromStdString(stored.extension().string()).mid(1));
      if (!copy) {
        collect->results.insert_or_assign(id, std::unexpected(RecordingActions::missingFile()));
        continue;
      }
      ++collect->pending;
      ImageCompressor::compressFileInBackground(*copy, *compression, [collect, id, copy](auto) {
        collect->results.insert_or_assign(id, *copy);
        collect->leave();
      });
    } else if (entry->isRecording()) {
      ++collect->pending;
      const std::filesystem::path source = store.fileURL(id);
      QThreadPool::globalInstance()->start([collect, id, name, source] {
        // A failed copy says why; the history's own file is never handed out in its place.
        auto made =
            QuickDrag::copyFileReporting(source, id, name, QString::fromStdString(source.extension().string()).mid(1));
        MainQueue::async([collect, id, made = std::move(made)] {
          collect->results.insert_or_assign(id, made);
          collect->leave();
        });
      });
    } else {
      const auto file = QuickDrag::writeFile(id, store, settings);
      if (file.empty()) collect->results.insert_or_assign(id, std::unexpected(RecordingActions::missingFile()));
      else collect->results.insert_or_assign(id, file);
    }
  }
  collect->leave();
}

void makePayload(const ShareItem& item, CaptureStore& store, AppSettings& settings,
                 std::function<void(PayloadResult)> completion) {
  const std::optional<ImageCompression> compression = CompressionSettings::imageCompression(settings);
  if (const auto* capture = std::get_if<ShareItem::Capture>(&item.value)) {
    const auto entry = store.entry(capture->id);
    if (!entry) return completion(std::unexpected(RecordingActions::missingFile()));
    const QUuid id = capture->id;
    captureFiles({id}, store, settings, true, [entry = *entry, id, completion](std::map<QUuid, FileResult> files) {
      const auto found = files.find(id);
      if (found == files.end()) return completion(std::unexpected(RecordingActions::missingFile()));
      if (!found->second) return completion(std::unexpected(found->second.error()));
      const std::filesystem::path url = *found->second;
      if (entry.isRecording()) return recordingPayload(url, movieType(url), false, entry.title, id, completion);
      const double density = mainScreenDensity();
      shareQueue().async([url, title = entry.title, id, density, completion] {
        const auto bytes = FileOps::readFile(url, std::size_t(1) << 31);
        PayloadResult result = bytes ? PayloadResult(SharePayload{stillFile(url, QByteArray::fromStdString(*bytes), density),
                                                                  false, SharedLink::Kind::image, title, id})
                                     : std::unexpected(PlatformError::fromPosix(bytes.error()));
        MainQueue::async([result = std::move(result), completion] { completion(result); });
      });
    });
    return;
  }
  if (const auto* document = std::get_if<ShareItem::Document>(&item.value)) {
    const CaptureDocument copy = document->document;
    const double density = double(copy.outputPixelSize().width()) / std::max(copy.contentSize().width(), 1.0);
    const std::optional<QUuid> captureID = store.entry(copy.id) ? std::optional(copy.id) : std::nullopt;
    using Rendered = std::expected<QByteArray, CaptureError>;
    CaptureWork::perform<Rendered>(
        copy, L10n::localized(QStringLiteral("Preparing screenshot…")), [copy] { return copy.renderPNG(); },
        [=, title = copy.title](Rendered png) {
          if (!png) return completion(std::unexpected(toPlatformError(png.error())));
          shareQueue().async([=] {
            PayloadResult result = encodedPayload(png, compression, title, captureID, density);
            MainQueue::async([result = std::move(result), completion] { completion(result); });
          });
        });
    return;
  }
  if (const auto* image = std::get_if<ShareItem::Image>(&item.value)) {
    if (image->image.isNull()) return completion(std::unexpected(toPlatformError(CaptureError::imageUnavailable())));
    const QImage bitmap = image->image;
    const double points = bitmap.width() / std::max(bitmap.devicePixelRatio(), 0.01);
    const double density = bitmap.width() / std::max(points, 1.0);
    shareQueue().async([=, title = image->title, captureID = image->captureID] {
      PayloadResult result = encodedPayload(CaptureDocument::pngData(bitmap), compression, title, captureID, density);
      MainQueue::async([result = std::move(result), completion] { completion(result); });
    });
    return;
  }
  const auto& exported = std::get<ShareItem::Exported>(item.value);
  exported.make([title = exported.title, captureID = exported.captureID, completion](FileResult file) {
    // Producers may report from any thread; the flow's state lives on the main thread.
    MainQueue::async([=] {
      if (!file) return completion(std::unexpected(file.error()));
      recordingPayload(*file, movieType(*file), true, title, captureID, completion);
    });
  });
}

}  // namespace Sharing
}  // namespace pictavo
