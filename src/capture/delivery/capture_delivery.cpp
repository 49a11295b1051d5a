#include "capture/delivery/capture_actions.h"

#include "annotate/beautify_style.h"
#include "capture/store/capture_error.h"
#include "capture/delivery/delivery_hooks.h"
#include "capture/delivery/delivery_settings.h"
#include "capture/delivery/downscaled_image.h"
#include "capture/store/capture_store.h"
#include "capture/store/capture_work.h"
#include "capture/store/step_timeline.h"
#include "capture/store/store_text.h"
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "imagelib/bridge/image_compressor.h"
#include "platform/dispatch/foreground_work.h"
#include "platform/notifications/notification_center.h"

namespace pictavo::CaptureActions {
namespace {

PlatformError unavailable() { return toPlatformError(CaptureError::imageUnavailable()); }

// A capture whose pixels are the stored picture as it is.
void showSavedToast(const std::filesystem::path& file) {
  if (const auto& show = DeliveryHooks::shared().showToast)
    show(L10n::localized(QStringLiteral("Saved")), QString::fromStdString(file.filename().string()),
         QStringLiteral("square.and.arrow.down"), 2);
}

void showCopiedToast(const CaptureDocument& document) {
  ImageCompressor::showCopiedToast(Format::pixelSize(document.outputPixelSize()), QStringLiteral("checkmark"));
}

void openInEditor(const CaptureDocument& document, bool unsaved) {
  const auto& hooks = DeliveryHooks::shared();
  if (!unsaved) {
    if (hooks.openEditor) hooks.openEditor(document);
    return;
  }
  if (hooks.openUnsaved) return hooks.openUnsaved(document);
  // Until the editor takes unsaved work, a capture the history refused goes to the save folder.
  ExportOptions options = ExportOptions::fromSettings(AppSettings::shared());
  options.name = fileName(document, options.template_, std::nullopt);
  CaptureWork::perform<FileResult>(
      document, storeText("Saving screenshot…"), [document, options] { return writeImageFile(document, options); },
      reportSavedFile);
}

// The visible half's shared steps over one prepared delivery.
struct VisibleHalf {
  const Prepared& prepared;
  const CaptureDocument& document;
  const Plan& plan;
  const ClipboardRequest& clipboard;
  std::optional<ClipboardOffer> offered;
  bool historyFailed = !prepared.history;
  bool current = offered ? offered->current : clipboard.isCurrent();

  bool copy() const {
    if (offered) return offered->copied;
    return offerPNG(clipboard, prepared.png ? *prepared.png : RenderedPNG(std::unexpected(unavailable())),
                    plan.export_.compression)
        .copied;
  }

  std::optional<std::filesystem::path> savedFile() const {
    if (!prepared.savedURL) {
      CaptureUI::present(unavailable());
      return std::nullopt;
    }
    if (!*prepared.savedURL) {
      CaptureUI::present(prepared.savedURL->error());
      return std::nullopt;
    }
    return **prepared.savedURL;
  }

  std::optional<CaptureDocument> fallbackEditor() const {
    if (!document.validate()) return std::nullopt;
    openInEditor(document, true);
    return document;
  }

  std::optional<CaptureDocument> keepSomewhere(bool tryClipboard) const {
    if (tryClipboard && current && copy()) {
      showCopiedToast(document);
      return document;
    }
    return fallbackEditor();
  }

  std::optional<CaptureDocument> withoutChoice() const {
    bool copied = false;
    if (plan.copy && current) copied = copy();
    std::optional<std::filesystem::path> file;
    if (plan.save) file = savedFile();
    if (plan.openEditor) {
      openInEditor(document, historyFailed);
      return document;
    }
    const auto& quickPanel = DeliveryHooks::shared().showQuickPanel;
    if (!historyFailed && plan.quickOverlay && quickPanel) {
      quickPanel(document, copied, prepared.quickPreview);
      return document;
    }
    if (copied) {
      showCopiedToast(document);
      return document;
    }
    if (file) {
      showSavedToast(*file);
      return document;
    }
    if (!historyFailed) return document;
    return keepSomewhere(!(plan.copy && current));
  }

  std::optional<CaptureDocument> run() const {
    if (!plan.then) return withoutChoice();
    switch (*plan.then) {
      case AfterCapture::copy: {
        const bool copied = current && copy();
        if (copied) showCopiedToast(document);
        if (!copied && historyFailed) return fallbackEditor();
        return document;
      }
      case AfterCapture::save: {
        std::optional<std::filesystem::path> file;
        if (plan.save) file = savedFile();
        if (file) showSavedToast(*file);
        if (!file && historyFailed) return keepSomewhere(true);
        return document;
      }
      case AfterCapture::pin:
        if (prepared.pinImage && *prepared.pinImage) {
          pinImage(**prepared.pinImage, document.contentSize(), document.id);
          return document;
        }
        CaptureUI::present(prepared.pinImage ? prepared.pinImage->error() : unavailable());
        return historyFailed ? keepSomewhere(true) : std::optional<CaptureDocument>(document);
      case AfterCapture::edit:
        openInEditor(document, historyFailed);
        return document;
    }
    return document;
  }
};

}  // namespace

void PendingDiscard::markDelivered() {
  delivered = true;
  if (discarded && delete_) std::exchange(delete_, {})();
}

void PendingDiscard::markDiscarded() {
  discarded = true;
  if (delivered && delete_) std::exchange(delete_, {})();
}

Plan plan(std::optional<AfterCapture> then, const AppSettings& settings) {
  Plan plan;
  plan.then = then;
  plan.quickOverlay = settings.showQuickOverlay();
  plan.export_ = ExportOptions::fromSettings(settings);
  if (!then) {
    plan.copy = settings.copyAfterCapture();
    plan.save = settings.saveAfterCapture();
    plan.openEditor = settings.openEditorAfterCapture();
    return plan;
  }
  plan.copy = *then == AfterCapture::copy;
  plan.save = *then == AfterCapture::save;
  plan.pin = *then == AfterCapture::pin;
  return plan;
}

std::optional<CaptureDocument> deliver(const CaptureDocument& given, std::optional<AfterCapture> then,
                                       const ClipboardRequest& clipboard, bool autoBeautify, CaptureStore& store,
                                       AppSettings& settings,
                                       std::function<void(std::optional<CaptureDocument>)> completion) {
  CaptureDocument document = given;
  if (autoBeautify && settings.shouldAutoBeautify(document.kind) && !document.beautify)
    document.beautify = settings.beautify<BeautifyPreset>();
  Plan planned = plan(then, settings);

  std::shared_ptr<PendingDiscard> pending;
  if (planned.save) {
    const auto counter = counterFor(planned.export_.template_, settings);
    if (DeliverySettings::askForFileName(settings)) {
      planned.save = false;
      pending = std::make_shared<PendingDiscard>();
      pending->delete_ = [id = document.id, &store] { discardEntry(id, store); };
      const QString suggested = fileName(document, planned.export_.template_, counter);
      auto answer = [options = planned.export_, document, counter, pending, &settings](FileNameAnswer reply) {
        handleNameAnswer(reply, [pending] { pending->markDiscarded(); }, options, document, counter, settings,
                         reportSavedFile);
      };
      if (const auto& ask = DeliveryHooks::shared().askFileName) ask(suggested, planned.export_.folder, true, answer);
    } else {
      const QString name = fileName(document, planned.export_.template_, counter);
      DeliverySettings::consumeFileCounter(settings, counter, name);
      planned.export_.name = name;
    }
  }

  const std::uint64_t ticket = store.nextTicket();
  // The clipboard is offered the picture as soon as it exists: filing and saving it come after.
  auto offered = std::make_shared<std::optional<ClipboardOffer>>();
  const auto compression = planned.export_.compression;
  if (CaptureWork::runsInline(CaptureWork::workSize(document))) {
    const Prepared prepared = prepare(document, store, ticket, planned, [&](const RenderedPNG& png) {
      *offered = offerPNG(clipboard, png, compression);
    });
    auto result = finish(prepared, document, store, planned, clipboard, *offered);
    if (completion) completion(result);
    if (pending) pending->markDelivered();
    return result;
  }
  CaptureWork::beginQueued(storeText("Saving screenshot…"));
  CaptureWork::queue().async([document, planned, ticket, &store, clipboard, completion, pending, offered, compression] {
    auto prepared = std::make_shared<Prepared>(prepare(document, store, ticket, planned, [&](const RenderedPNG& png) {
      // Open until the copy's compression has its own: the saved file, written meanwhile, then waits for that
      // compression and takes its output instead of optimising the same picture beside it.
      auto copying = compression ? std::make_shared<ForegroundWork::Scope>() : nullptr;
      MainQueue::async([offered, clipboard, png, compression, copying] {
        *offered = offerPNG(clipboard, png, compression);
      });
    }));
    MainQueue::async([prepared, document, planned, &store, clipboard, completion, pending, offered] {
      auto result = finish(*prepared, document, store, planned, clipboard, *offered);
      if (completion) completion(result);
      if (pending) pending->markDelivered();
      CaptureWork::finishOne();
    });
  });
  return document;
}

ClipboardOffer offerPNG(const ClipboardRequest& clipboard, const RenderedPNG& png,
                        const std::optional<ImageCompression>& compression) {
  if (!clipboard.isCurrent()) return {};
  auto written = clipboard.perform([&]() -> std::expected<void, PlatformError> {
    if (!png) return std::unexpected(png.error());
    return copyPNG(*png, compression);
  });
  if (!written) CaptureUI::present(written.error());
  return {true, written.has_value()};
}

Prepared prepare(const CaptureDocument& document, CaptureStore& store, std::uint64_t ticket, const Plan& plan,
                 const std::function<void(const RenderedPNG&)>& rendered) {
  std::optional<QImage> image;
  QByteArray png;
  std::optional<PlatformError> imageError;
  std::optional<PlatformError> pngError;
  if (document.isUnedited()) {
    image = plan.pin ? document.decodeBaseImage() : document.baseImage();
    if (image) png = document.basePNG;
  }
  if (!image) {
    if (auto rendered = document.renderImage()) {
      image = std::move(*rendered);
      if (auto encoded = CaptureDocument::pngData(*image)) png = std::move(*encoded);
      else pngError = toPlatformError(encoded.error());
    } else {
      imageError = toPlatformError(rendered.error());
    }
  }

  const auto failure = imageError ? imageError : pngError;
  const RenderedPNG renderedPNG = failure ? RenderedPNG(std::unexpected(*failure)) : RenderedPNG(png);
  if (plan.copy && rendered) rendered(renderedPNG);

  Prepared prepared;
  if (auto valid = document.validate(); !valid) prepared.history = std::unexpected(toPlatformError(valid.error()));
  else if (imageError) prepared.history = std::unexpected(*imageError);
  else if (pngError) prepared.history = std::unexpected(*pngError);
  else if (auto written = store.write(document, *image, png, ticket))
    prepared.history = Saved{written->id, written->needsRecognition};
  else prepared.history = std::unexpected(toPlatformError(written.error()));

  if (!prepared.history || plan.copy) prepared.png = renderedPNG;
  if (plan.save) {
    ExportOptions automatic = plan.export_;
    automatic.automatic = true;
    prepared.savedURL = imageError ? FileResult(std::unexpected(*imageError)) : writeImageFile(document, automatic, image);
  }
  if (plan.pin)
    prepared.pinImage = imageError ? std::expected<QImage, PlatformError>(std::unexpected(*imageError))
                                   : std::expected<QImage, PlatformError>(*image);
  if (plan.quickOverlay && !plan.then && document.kind != CaptureKind::scrolling && image &&
      image->height() < 3 * image->width())
    prepared.quickPreview = downscaledImage(*image, quickPreviewMaxSide);
  return prepared;
}

std::optional<CaptureDocument> finish(const Prepared& prepared, const CaptureDocument& document, CaptureStore& store,
                                      const Plan& plan, const ClipboardRequest& clipboard,
                                      std::optional<ClipboardOffer> offered) {
  DeliveryLatency::mark("prepared");
  if (prepared.history) {
    store.announceSaved({prepared.history->id, prepared.history->needsRecognition});
    NotificationCenter::defaultCenter().post(CaptureStore::completedNotification, QVariant::fromValue(document.id));
    if (const auto& track = DeliveryHooks::shared().trackCompleted) track(document.kind);
  } else {
    CaptureUI::present(prepared.history.error());
  }
  return VisibleHalf{prepared, document, plan, clipboard, offered}.run();
}

void discardEntry(const QUuid& id, CaptureStore& store) {
  if (!store.entry(id)) return;
  if (auto deleted = store.delete_(id); !deleted) CaptureUI::present(toPlatformError(deleted.error()));
}

}  // namespace pictavo::CaptureActions
