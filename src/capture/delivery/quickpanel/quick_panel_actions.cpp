#include "capture/delivery/quickpanel/quick_capture_panel.h"

#include "capture/delivery/capture_actions.h"
#include "capture/delivery/delete_question.h"
#include "capture/delivery/delivery_hooks.h"
#include "capture/delivery/quickpanel/capture_drag_view.h"
#include "capture/delivery/quickpanel/quick_compact_row.h"
#include "capture/delivery/quickpanel/quick_delete_question.h"
#include "capture/delivery/quickpanel/quick_images.h"
#include "capture/delivery/quickpanel/quick_panel_window.h"
#include "capture/delivery/quickpanel/quick_root_view.h"
#include "capture/delivery/quickpanel/quick_video_card.h"
#include "capture/store/capture_document.h"
#include "capture/store/capture_store.h"
#include "capture/store/capture_work.h"
#include "capture/store/recording_actions.h"
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/surfaces/card_view.h"
#include "imagelib/bridge/image_compressor.h"

namespace pictavo {

bool QuickCapturePanel::isRecording(const QUuid& id) const {
  if (const QuickCaptureItem* shown = list_.item(id)) return shown->isRecording;
  const auto entry = store_.entry(id);
  return entry && entry->isRecording();
}

// A project can be hundreds of megabytes: it is read on the capture-work queue, never on the interface thread.
void QuickCapturePanel::withDocument(const QUuid& id, std::function<void(const CaptureDocument&)> then) {
  std::weak_ptr<bool> alive = alive_;
  store_.loadDocument(id, [alive, then = std::move(then)](std::expected<CaptureDocument, StoreError> document) {
    if (!alive.lock()) return;
    if (!document) return CaptureUI::present(document.error());
    then(*document);
  });
}

void QuickCapturePanel::copy(const std::optional<QUuid>& id) {
  if (!id) return;
  std::weak_ptr<bool> alive = alive_;
  if (isRecording(*id)) {
    RecordingActions::copy(*id, store_, settings_, [this, alive, id = *id](std::optional<PlatformError> error) {
      // The panel, and the store it holds, may be gone when a long copy ends.
      if (!alive.lock()) {
        if (error) CaptureUI::present(*error);
        return;
      }
      RecordingActions::announceCopied(error, store_, id);
      if (error) return;
      if (QuickCaptureItem* shown = list_.item(id)) {
        shown->copied = true;
        layout(false);
      }
    });
    return;
  }
  CaptureActions::copy(*id, store_, [this, alive, id = *id](std::optional<PlatformError> error) {
    if (error) return CaptureUI::present(*error);
    std::optional<QString> detail;
    if (alive.lock()) {
      if (QuickCaptureItem* shown = list_.item(id)) {
        shown->copied = true;
        detail = Format::pixelSize(shown->pixelSize);
      }
      noteCopied(id);
      if (!list_.isEmpty()) layout(false);
    }
    ImageCompressor::showCopiedToast(detail, QStringLiteral("checkmark"));
  });
}

void QuickCapturePanel::copyText(const QUuid& id) {
  const auto copied = CaptureActions::copyText(id, store_);
  if (!copied) return CaptureUI::present(copied.error());
  if (*copied)
    Toast::show(L10n::localized(QStringLiteral("Text Copied")), std::nullopt, QStringLiteral("text.quote"));
  else
    Toast::show(L10n::localized(QStringLiteral("No text recognized in this screenshot")), std::nullopt,
                QStringLiteral("text.magnifyingglass"));
}

void QuickCapturePanel::save(const std::optional<QUuid>& id) {
  if (!id) return;
  if (isRecording(*id)) return RecordingActions::saveToFolder(*id, store_, settings_);
  withDocument(*id, [this](const CaptureDocument& document) {
    CaptureActions::saveToFolder(document, settings_, [](CaptureActions::FileResult result) {
      CaptureActions::reportSavedFile(result);
    });
  });
}

void QuickCapturePanel::saveAs(const QUuid& id) {
  if (isRecording(id)) return RecordingActions::saveAs(id, store_, settings_);
  withDocument(id, [this](const CaptureDocument& document) { CaptureActions::saveAs(document, settings_); });
}

void QuickCapturePanel::edit(const std::optional<QUuid>& id, std::optional<EditorPane> pane) {
  if (!id) return;
  if (isRecording(*id)) {
    RecordingActions::openInEditor(*id, store_);
    return close(*id);
  }
  withDocument(*id, [this, id = *id, pane](const CaptureDocument& document) {
    if (hooks.openEditor) hooks.openEditor(document, pane);
    else if (const auto& open = DeliveryHooks::shared().openEditor) open(document);
    else notAvailable(QStringLiteral("Image editor"));
    close(id);
  });
}

void QuickCapturePanel::pin(const std::optional<QUuid>& id) {
  if (!id) return;
  std::weak_ptr<bool> alive = alive_;
  withDocument(*id, [this, alive, id = *id](const CaptureDocument& document) {
    CaptureActions::pin(document, [this, alive, id](std::optional<PlatformError> error) {
      if (error) return CaptureUI::present(*error);
      if (alive.lock()) close(id);
    });
  });
}

void QuickCapturePanel::recognize(const std::optional<QUuid>& id) {
  if (!id) return;
  const QuickCaptureItem* shown = list_.item(*id);
  const std::optional<QString> title = shown ? std::optional(shown->title) : std::nullopt;
  const auto entry = store_.entry(*id);
  const double pixels = entry ? double(entry->pixelWidth) * double(entry->pixelHeight) : 0;
  std::weak_ptr<bool> alive = alive_;
  using Decoded = std::optional<QuickImages::PointImage>;
  CaptureWork::perform<Decoded>(
      L10n::localized(QStringLiteral("Preparing screenshot…")), pixels, false,
      [file = store_.imageURL(*id)]() -> Decoded { return QuickImages::imageInPoints(file); },
      [this, alive, title](Decoded decoded) {
        if (!decoded || !alive.lock()) return;
        QImage picture = decoded->image;
        if (decoded->points.width() > 0) picture.setDevicePixelRatio(picture.width() / decoded->points.width());
        if (const auto& show = DeliveryHooks::shared().showRecognizedText) return show(picture, title);
        notAvailable(QStringLiteral("Text recognition"));
      });
}

void QuickCapturePanel::copyLink(const std::optional<QUuid>& id) {
  if (id && hooks.copyLink) hooks.copyLink(*id);
}

void QuickCapturePanel::copyAsFile(const QUuid& id) {
  // The toast only once the file is really on the clipboard.
  CaptureActions::copyAsFile(id, store_, [recording = isRecording(id)](std::optional<PlatformError> error) {
    if (error) return CaptureUI::present(*error);
    if (!recording)
      Toast::show(L10n::localized(QStringLiteral("Copied as File")), std::nullopt, QStringLiteral("doc.on.doc"));
  });
}

void QuickCapturePanel::copyGIF(const QUuid& id) {
  RecordingActions::makeGIF(id, false, store_, settings_);
}

void QuickCapturePanel::saveGIF(const QUuid& id) {
  RecordingActions::makeGIF(id, true, store_, settings_);
}

void QuickCapturePanel::bringToFront(const QUuid& id) {
  if (!list_.bringToFront(id)) return;
  layout(false);
  restartCountdown();
}

void QuickCapturePanel::closeNewest() {
  if (const auto id = newestID()) close(*id);
}

void QuickCapturePanel::closeAll() { hide(); }

void QuickCapturePanel::showHistory() {
  if (hooks.openHistory) return hooks.openHistory();
  notAvailable(QStringLiteral("History"));
}

QWidget* QuickCapturePanel::anchorView(const QUuid& id) const {
  if (QuickCompactRow* shown = row(id)) return shown;
  if (videoCard_->isVisible()) return videoCard_;
  return preview_;
}

// The inline delete question.

void QuickCapturePanel::askDelete(const QUuid& id) {
  if (deleting_ && deleting_->first == id) return confirmDelete();
  if (deleting_) {
    dismissDeleteQuestion();
    layout(false);
  }
  if (!list_.item(id)) return;
  auto* question = new QuickDeleteQuestion(DeleteQuestion::forCaptures(1, isRecording(id)).title, root_);
  connect(question->deleteButton(), &QAbstractButton::clicked, this, [this] { confirmDelete(); });
  connect(question->cancelButton(), &QAbstractButton::clicked, this, [this] { cancelDelete(); });
  deleting_ = std::make_pair(id, QPointer<QuickDeleteQuestion>(question));
  layoutDeleteQuestion();
  question->show();
  question->raise();
  pauseCountdown();
  std::weak_ptr<bool> alive = alive_;
  deleteTimer_ = MainTimers::shared().schedule(std::chrono::milliseconds(5000), [this, alive] {
    if (!alive.lock() || !deleting_) return;
    dismissDeleteQuestion();
    layout(false);
    restartCountdown();
  });
  updateHoverKeys();
}

void QuickCapturePanel::layoutDeleteQuestion() {
  if (!deleting_) return;
  QuickDeleteQuestion* question = deleting_->second;
  if (!question) return dismissDeleteQuestion();
  const QUuid id = deleting_->first;
  if (newestID() == id) {
    question->setGeometry(videoCard_->isVisibleTo(root_) ? videoCard_->geometry() : card_->geometry());
    question->arrange(true, 12);
  } else if (QuickCompactRow* shown = row(id)) {
    question->setGeometry(shown->geometry());
    question->arrange(false, 10);
  } else {
    return dismissDeleteQuestion();
  }
  question->raise();
}

void QuickCapturePanel::dismissDeleteQuestion() {
  deleteTimer_.cancel();
  if (deleting_ && deleting_->second) deleting_->second->deleteLater();
  if (deleting_ && deleting_->second) deleting_->second->hide();
  deleting_.reset();
  updateHoverKeys();
}

void QuickCapturePanel::cancelDelete() {
  if (!deleting_) return;
  dismissDeleteQuestion();
  layout(false);
  restartCountdown();
}

void QuickCapturePanel::confirmDelete() {
  if (!deleting_) return;
  const QUuid id = deleting_->first;
  dismissDeleteQuestion();
  // The inline question was the confirmation.
  const bool deleted = CaptureActions::confirmDelete(id, store_, [](const QString&, const QString&) { return true; });
  if (deleted) {
    list_.forgetDeleted(id);
    scrubFrames_.erase(id);
    if (list_.isEmpty()) return hide();
  }
  layout(false);
  restartCountdown();
}

}  // namespace pictavo
