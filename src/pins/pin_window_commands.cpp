// The commands of a pin (copy, save, edit, recognise, share) and its context menu.
#include "pins/pin_window_controller.h"

#include "capture/delivery/capture_actions.h"
#include "capture/delivery/delivery_hooks.h"
#include "capture/delivery/delivery_settings.h"
#include "capture/store/capture_document.h"
#include "capture/store/capture_error.h"
#include "capture/store/capture_store.h"
#include "capture/store/capture_work.h"
#include "foundation/clipboard/clipboard_request.h"
#include "foundation/files/file_naming.h"
#include "foundation/format/format.h"
#include "foundation/image/image_encoder.h"
#include "foundation/image/image_format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/feedback/toast.h"
#include "imagelib/bridge/image_compression.h"
#include "imagelib/bridge/image_compressor.h"
#include "pins/inspector/pixel_inspector_window.h"
#include "pins/pin_hooks.h"
#include "pins/pin_manager.h"
#include "pins/pin_panel.h"

#include <QBuffer>
#include <QFileDialog>
#include <QMenu>
#include <QSaveFile>

#include <cmath>
#include <filesystem>

namespace pictavo {
namespace {

using PNGResult = std::expected<QByteArray, PlatformError>;
using SaveResult = std::expected<std::optional<ImageCompressor::Outcome>, PlatformError>;

QString pinnedTitle() { return L10n::localized(QStringLiteral("Pinned Screenshot")); }

PlatformError pinImageUnavailable() { return toPlatformError(CaptureError::imageUnavailable()); }

PNGResult encodePinPNG(const QImage& image) {
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return std::unexpected(pinImageUnavailable());
  return png;
}

SaveResult writePinFile(const QImage& image, ImageFormat format, bool toSRGB, const std::filesystem::path& file,
                        const std::optional<ImageCompression>& compression) {
  auto data = ImageEncoder::encode(image, format, toSRGB, 0.9);
  if (!data) return std::unexpected(data.error());
  QSaveFile out(QString::fromStdString(file.string()));
  if (!out.open(QIODevice::WriteOnly) || out.write(*data) != data->size() || !out.commit())
    return std::unexpected(
        toPlatformError(CaptureError::folderUnavailable(QString::fromStdString(file.parent_path().string()))));
  return ImageCompressor::compressFile(file, compression);
}

}  // namespace

void PinWindowController::copyImage() {
  if (sourceImage_.isNull()) return CaptureUI::present(pinImageUnavailable());
  const ClipboardRequest ticket = ClipboardRequest::begin();
  const auto compression = CompressionSettings::imageCompression(AppSettings::shared());
  const QString size = Format::pixelSize(sourceImage_.width(), sourceImage_.height());
  CaptureWork::perform<PNGResult>(
      L10n::localized(QStringLiteral("Preparing screenshot…")), double(sourceImage_.width()) * sourceImage_.height(),
      false, [image = sourceImage_] { return encodePinPNG(image); },
      [ticket, compression, size](PNGResult png) {
        auto written = ticket.perform([&]() -> std::expected<void, PlatformError> {
          if (!png) return std::unexpected(png.error());
          return CaptureActions::copyPNG(*png, compression);
        });
        if (!written) return CaptureUI::present(written.error());
        ImageCompressor::showCopiedToast(size, QStringLiteral("checkmark"));
      });
}

bool PinWindowController::waitsForPendingCapture() const {
  return !documentID_.isNull() && !CaptureStore::shared().entry(documentID_) && CaptureWork::pendingCount() > 0;
}

void PinWindowController::saveImage() {
  if (waitsForPendingCapture()) {
    CaptureWork::afterPending([self = QPointer(this)] {
      if (self) self->saveImage();
    });
    return;
  }
  withStoredDocument([self = QPointer(this)](std::optional<CaptureDocument> document) {
    if (document) return CaptureActions::saveAs(*document, AppSettings::shared());
    if (self) self->runOwnSavePanel();
  });
}

// The pin's history project, read on the capture-work queue (a project can be hundreds of megabytes); nothing
// when the pin has none or it cannot be read. `then` runs on the interface thread, also after the pin closed.
void PinWindowController::withStoredDocument(std::function<void(std::optional<CaptureDocument>)> then) const {
  if (documentID_.isNull()) return then(std::nullopt);
  CaptureStore::shared().loadDocument(documentID_, [then = std::move(then)](std::expected<CaptureDocument, StoreError> loaded) {
    then(loaded ? std::optional(std::move(*loaded)) : std::nullopt);
  });
}

void PinWindowController::runOwnSavePanel() {
  AppSettings& settings = AppSettings::shared();
  const ImageFormat format = settings.imageFormat();
  const QString pattern = settings.filenameTemplate();
  const std::optional<std::int64_t> counter =
      FileNaming::usesCounter(pattern) ? std::optional(DeliverySettings::fileCounter(settings)) : std::nullopt;
  const QString name = FileNaming::render(pattern, QDateTime::currentDateTime(), QString(), pinnedTitle(), pointSize_,
                                          counter) + QLatin1Char('.') + fileExtension(format);
  std::error_code error;
  const std::filesystem::path folder = settings.saveFolder();
  const QString start = std::filesystem::exists(folder, error) ? QString::fromStdString((folder / name.toStdString()).string()) : name;
  // Shown without a nested event loop: whoever asked (a menu, a screen reader) is answered at once.
  auto* panel = new QFileDialog(nullptr, L10n::localized(QStringLiteral("Save As…")), start,
                                QStringLiteral("*.") + fileExtension(format));
  panel->setAcceptMode(QFileDialog::AcceptSave);
  panel->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(panel, &QFileDialog::fileSelected, panel, [self = QPointer(this), format, counter](const QString& chosen) {
    if (self && !chosen.isEmpty()) self->saveOwnFile(chosen.toStdString(), format, counter);
  });
  panel->open();
}

void PinWindowController::saveOwnFile(const std::filesystem::path& file, ImageFormat format,
                                      std::optional<std::int64_t> counter) {
  if (sourceImage_.isNull()) return;
  AppSettings& settings = AppSettings::shared();
  DeliverySettings::consumeFileCounter(settings, counter, QString::fromStdString(file.stem().string()));
  const auto compression = CompressionSettings::imageCompression(settings);
  CaptureWork::perform<SaveResult>(
      L10n::localized(QStringLiteral("Saving screenshot…")), double(sourceImage_.width()) * sourceImage_.height(), false,
      [image = sourceImage_, format, toSRGB = settings.convertToSRGB(), file, compression] {
        return writePinFile(image, format, toSRGB, file, compression);
      },
      [file](SaveResult saved) {
        if (!saved) return CaptureUI::present(saved.error());
        QString detail = QString::fromStdString(file.filename().string());
        if (*saved)
          if (auto saving = ImageCompressor::savingText((*saved)->data, (*saved)->originalSize))
            detail += QStringLiteral(" · ") + *saving;
        Toast::show(L10n::localized(QStringLiteral("Saved")), detail, QStringLiteral("square.and.arrow.down"));
      });
}

void PinWindowController::openInEditor() {
  if (waitsForPendingCapture()) {
    CaptureWork::afterPending([self = QPointer(this)] {
      if (self) self->openInEditor();
    });
    return;
  }
  const auto& open = DeliveryHooks::shared().openEditor;
  if (!open) return pinFeatureUnavailable(L10n::localized(QStringLiteral("Image editor")));
  withStoredDocument([self = QPointer(this)](std::optional<CaptureDocument> document) {
    const auto& open = DeliveryHooks::shared().openEditor;
    if (document && open) return open(*document);
    if (self) self->openPictureInEditor();
  });
}

// No project to open: the pinned picture becomes a capture of its own.
void PinWindowController::openPictureInEditor() {
  if (sourceImage_.isNull()) return CaptureUI::present(pinImageUnavailable());
  const QSizeF logical(std::min(double(sourceImage_.width()), pointSize_.width()),
                       std::min(double(sourceImage_.height()), pointSize_.height()));
  CaptureDocument::make(sourceImage_, logical, pinnedTitle(), CaptureKind::imported, std::nullopt, {},
                        [](std::expected<CaptureDocument, CaptureError> made) {
                          if (!made) return CaptureUI::present(toPlatformError(made.error()));
                          CaptureStore::shared().save(*made, [document = *made](std::expected<void, StoreError> saved) {
                            if (!saved) return CaptureUI::present(toPlatformError(saved.error()));
                            if (const auto& open = DeliveryHooks::shared().openEditor) open(document);
                          });
                        });
}

void PinWindowController::recognizeText() {
  if (const auto& recognize = PinHooks::shared().recognizeText) return recognize(sourceImage_, pinnedTitle());
  pinFeatureUnavailable(L10n::localized(QStringLiteral("Recognize Text & QR Codes")));
}

void PinWindowController::openInspector() {
  std::optional<QString> title = pinnedTitle();
  if (!documentID_.isNull()) {
    if (const auto entry = CaptureStore::shared().entry(documentID_); entry && !entry->title.isEmpty()) title = entry->title;
  }
  PixelInspectorWindow::open(sourceImage_, title, AppSettings::shared(), CaptureStore::shared());
}

QMenu* PinWindowController::makeMenu() {
  auto* menu = new QMenu(L10n::localized(QStringLiteral("Pin")));
  menu->setObjectName(QStringLiteral("pin.menu"));
  const QPointer self(this);
  auto add = [&](const QString& title, std::function<void(PinWindowController&)> action,
                 const QKeySequence& key = {}) {
    QAction* item = menu->addAction(Format::actionLabel(L10n::localized(title)));
    if (!key.isEmpty()) {
      item->setShortcut(key);
      item->setShortcutVisibleInContextMenu(true);
    }
    QObject::connect(item, &QAction::triggered, menu, [self, action = std::move(action)] {
      if (self) action(*self);
    });
    return item;
  };
  add(QStringLiteral("Copy Image"), &PinWindowController::copyImage, QKeySequence(Qt::CTRL | Qt::Key_C));
  add(QStringLiteral("Save As…"), &PinWindowController::saveImage, QKeySequence(Qt::CTRL | Qt::Key_S));
  const bool inHistory = !documentID_.isNull() && CaptureStore::shared().entry(documentID_).has_value();
  for (bool sheet : {false, true}) {
    add(sheet ? QStringLiteral("Share…") : QStringLiteral("Copy Link"), [sheet, inHistory](PinWindowController& pin) {
      const auto& share = PinHooks::shared().share;
      if (!share) return pinFeatureUnavailable(L10n::localized(QStringLiteral("Sharing")));
      share(sheet, inHistory ? pin.documentID() : QUuid(), pin.sourceImage(), pinnedTitle(), pin.window());
    });
  }
  add(QStringLiteral("Recognize Text & QR Codes"), &PinWindowController::recognizeText);
  add(QStringLiteral("Open in Editor"), &PinWindowController::openInEditor, QKeySequence(Qt::CTRL | Qt::Key_E));
  add(QStringLiteral("Measure & Pick Colors"), &PinWindowController::openInspector)
      ->setObjectName(QStringLiteral("pin.menu.inspector"));
  menu->addSeparator();
  add(QStringLiteral("Actual Size (100%)"), [](PinWindowController& pin) { pin.setZoom(1); },
      QKeySequence(Qt::CTRL | Qt::Key_0));
  QMenu* opacity = menu->addMenu(L10n::localized(QStringLiteral("Opacity")));
  for (double step : opacitySteps) {
    QAction* item = opacity->addAction(QString::number(std::lround(step * 100)) + QLatin1Char('%'));
    item->setCheckable(true);
    item->setChecked(std::abs(storedOpacity_ - step) < 0.01);
    QObject::connect(item, &QAction::triggered, menu, [self, step] {
      if (self) self->setOpacity(step);
    });
  }
  QAction* lock = add(QStringLiteral("Lock and Click Through"), [](PinWindowController& pin) { pin.setLocked(!pin.isLocked()); },
                      QKeySequence(Qt::CTRL | Qt::Key_L));
  lock->setCheckable(true);
  lock->setChecked(isLocked_);
  lock->setObjectName(QStringLiteral("pin.menu.lock"));
  QAction* desktops = add(QStringLiteral("Show on All Desktops"), &PinWindowController::toggleShowsOnAllDesktops);
  desktops->setCheckable(true);
  desktops->setChecked(allDesktops_);
  menu->addSeparator();
  add(QStringLiteral("Hide All Pins"), [](PinWindowController&) { PinManager::shared().setHidden(true); })
      ->setObjectName(QStringLiteral("pin.menu.hideAll"));
  add(QStringLiteral("Close Pin"), &PinWindowController::closePin, QKeySequence(Qt::Key_Escape));
  const int count = int(PinManager::shared().controllers().size());
  QAction* closeAll = menu->addAction(L10n::localized(QStringLiteral("Close All Pins (%d)"), {count}));
  closeAll->setEnabled(count > 0);
  QObject::connect(closeAll, &QAction::triggered, menu, [] { PinManager::shared().closeAll(); });
  return menu;
}

}  // namespace pictavo
