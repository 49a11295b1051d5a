#include "capture/delivery/capture_actions.h"

#include "capture/store/capture_error.h"
#include "capture/delivery/delivery_hooks.h"
#include "capture/delivery/quick_drag.h"
#include "capture/store/capture_store.h"
#include "capture/store/capture_work.h"
#include "capture/store/history_files.h"
#include "capture/store/recording_actions.h"
#include "capture/store/store_text.h"
#include "foundation/clipboard/clipboard_hand_over.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "imagelib/bridge/image_compressor.h"
#include "platform/files/file_ops.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>

namespace pictavo::CaptureActions {
namespace {

using PNGResult = std::expected<QByteArray, PlatformError>;

const QString pngType = QStringLiteral("image/png");

PlatformError clipboardRefused() { return toPlatformError(CaptureError::imageUnavailable()); }

QClipboard* generalClipboard() { return qGuiApp ? QGuiApplication::clipboard() : nullptr; }

// The guarded write of data made earlier (or its error) and the caller's completion.
void writeGuarded(const ClipboardRequest& ticket, const PNGResult& png, const std::optional<ImageCompression>& compression,
                  const Completion& completion) {
  auto written = ticket.perform([&]() -> std::expected<void, PlatformError> {
    if (!png) return std::unexpected(png.error());
    return copyPNG(*png, compression);
  });
  if (completion) completion(written ? std::nullopt : std::optional<PlatformError>(written.error()));
}

PNGResult readStoredPNG(const std::filesystem::path& file) {
  auto bytes = HistoryFiles::read(file, std::uint64_t(CaptureDocument::maxFileBytes));
  if (!bytes) return std::unexpected(toPlatformError(bytes.error()));
  return *bytes;
}

}  // namespace

std::expected<void, PlatformError> copyPNG(const QByteArray& png, const std::optional<ImageCompression>& compression) {
  QClipboard* clipboard = generalClipboard();
  if (!clipboard) return std::unexpected(clipboardRefused());
  clipboard->clear();
  auto* data = new QMimeData;
  data->setData(pngType, png);
  if (!ClipboardHandOver::put(data)) return std::unexpected(clipboardRefused());
  ImageCompressor::compressPasteboardCopy(png, compression);
  return {};
}

void copy(const CaptureDocument& document, Completion completion) {
  const ClipboardRequest ticket = ClipboardRequest::begin();
  const auto compression = CompressionSettings::imageCompression(AppSettings::shared());
  CaptureWork::perform<PNGResult>(
      document, storeText("Preparing screenshot…"),
      [document]() -> PNGResult {
        auto png = document.renderPNG();
        if (!png) return std::unexpected(toPlatformError(png.error()));
        return *png;
      },
      [ticket, compression, completion = std::move(completion)](PNGResult png) {
        writeGuarded(ticket, png, compression, completion);
      });
}

void copy(const QUuid& entryID, CaptureStore& store, Completion completion) {
  const auto entry = store.entry(entryID);
  if (entry && entry->isRecording())
    return RecordingActions::copy(entryID, store, AppSettings::shared(), std::move(completion));
  const ClipboardRequest ticket = ClipboardRequest::begin();
  const double pixels = entry ? double(entry->pixelWidth) * double(entry->pixelHeight) : 0;
  const auto compression = CompressionSettings::imageCompression(AppSettings::shared());
  CaptureWork::perform<PNGResult>(
      storeText("Preparing screenshot…"), pixels, false, [file = store.imageURL(entryID)] { return readStoredPNG(file); },
      [ticket, compression, completion = std::move(completion)](PNGResult png) {
        writeGuarded(ticket, png, compression, completion);
      });
}

void copyAsFile(const QUuid& entryID, CaptureStore& store, Completion completion) {
  const auto entry = store.entry(entryID);
  if (entry && entry->isRecording())
    return RecordingActions::copy(entryID, store, AppSettings::shared(),
                                  [&store, entryID, completion](std::optional<PlatformError> error) {
                                    RecordingActions::announceCopied(error, store, entryID);
                                    if (completion) completion(error);
                                  });
  std::optional<PlatformError> failure;
  if (!entry) {
    failure = RecordingActions::missingFile();
  } else {
    if (QClipboard* clipboard = generalClipboard()) clipboard->clear();
    // The drag copy, never the store's own file as something to move.
    const auto file = QuickDrag::writeFile(entryID, store, AppSettings::shared());
    std::error_code missing;
    if (!std::filesystem::exists(file, missing)) failure = RecordingActions::missingFile();
    else if (auto copied = RecordingActions::copyFileURLToPasteboard(file); !copied) failure = copied.error();
  }
  if (completion) completion(failure);
}

std::expected<bool, PlatformError> copyText(const QUuid& entryID, CaptureStore& store) {
  const auto entry = store.entry(entryID);
  return entry ? copyText(*entry) : false;
}

std::expected<bool, PlatformError> copyText(const CaptureEntry& entry) {
  if (entry.recognizedText.isEmpty()) return false;
  QClipboard* clipboard = generalClipboard();
  if (!clipboard) return std::unexpected(clipboardRefused());
  clipboard->clear();
  if (!ClipboardHandOver::putText(entry.recognizedText)) return std::unexpected(clipboardRefused());
  return true;
}

void pin(const CaptureDocument& document, Completion completion) {
  using Rendered = std::expected<QImage, PlatformError>;
  CaptureWork::perform<Rendered>(
      document, storeText("Preparing screenshot…"),
      [document]() -> Rendered {
        auto image = document.renderImage();
        if (!image) return std::unexpected(toPlatformError(image.error()));
        return *image;
      },
      [points = document.contentSize(), id = document.id, completion = std::move(completion)](Rendered image) {
        if (!image) {
          if (completion) completion(image.error());
          return;
        }
        pinImage(*image, points, id);
        if (completion) completion(std::nullopt);
      });
}

QRectF pinFrame(QSizeF points, const QRectF& area) {
  if (points.width() <= 0 || points.height() <= 0) return QRectF(area.center(), QSizeF());
  const double scale =
      std::min({1.0, 0.7 * area.width() / points.width(), 0.7 * area.height() / points.height()});
  const QSizeF size = points * scale;
  return QRectF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
                size.height());
}

void pinImage(const QImage& image, QSizeF points, const QUuid& documentID) {
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRectF area = screen ? QRectF(screen->availableGeometry()) : QRectF();
  if (const auto& place = DeliveryHooks::shared().pin) return place(image, points, documentID, pinFrame(points, area));
  if (const auto& show = DeliveryHooks::shared().showToast)
    show(L10n::localized(QStringLiteral("Not available yet")), L10n::localized(QStringLiteral("Pins")),
         QStringLiteral("exclamationmark.triangle"), 2);
}

}  // namespace pictavo::CaptureActions
