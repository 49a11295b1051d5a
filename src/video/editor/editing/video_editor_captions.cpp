#include "video/editor/editing/video_editor_captions.h"

#include "captions/caption_error.h"
#include "captions/caption_text.h"
#include "captions/recording_caption_library.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/widgets/feedback/toast.h"
#include "media/scene/video_time_map.h"
#include "platform/dispatch/dispatch_queue.h"
#include "recording/session/recording_services.h"

#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace pictavo {

namespace {

VideoCaptionsPane::Availability paneAvailability(CaptionTranscriber::Availability availability) {
  using A = CaptionTranscriber::Availability;
  switch (availability) {
    case A::ready: return VideoCaptionsPane::Availability::ready;
    case A::needsModel: return VideoCaptionsPane::Availability::needsModel;
    case A::unsupportedLanguage: return VideoCaptionsPane::Availability::unsupportedLanguage;
    default: return VideoCaptionsPane::Availability::unavailable;
  }
}

QString preferredLanguage() {
  const QStringList preferred = QLocale().uiLanguages();
  return preferred.isEmpty() ? QLocale().name() : preferred.front();
}

// A line counts as cut when the edited video does not keep it: the rule of the overlay and the subtitle files.
std::vector<bool> cutLines(const std::optional<RecordingCaptions>& captions, const VideoTimeMap& map) {
  std::vector<bool> cut;
  if (!captions) return cut;
  for (const auto& line : captions->lines) cut.push_back(!CaptionText::keeps(line, map));
  return cut;
}

}  // namespace

DispatchQueue& VideoEditorCaptions::writeQueue() {
  static DispatchQueue queue(QStringLiteral("Orbeni.VideoEditor.captions"));
  return queue;
}

VideoCaptionMaker& VideoEditorCaptions::maker() { return VideoCaptionMaker::shared(); }

void VideoEditorCaptions::confirmRemakeCaptions(QWidget* window, std::function<void(bool)> handler) {
  // Asked without a nested loop: the editor, and the window the box belongs to, may go while it is open (the
  // recording deleted in the History); the answer then finds nothing to act on.
  auto* box = new QMessageBox(QMessageBox::Question, L10n::localized(QStringLiteral("Make the captions again?")),
                              L10n::localized(QStringLiteral("Make the captions again?")), QMessageBox::NoButton,
                              window);
  box->setObjectName(QStringLiteral("video.captions.remakeAlert"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setInformativeText(
      L10n::localized(QStringLiteral("The changes you made to their words are replaced by what's heard.")));
  QAbstractButton* again = box->addButton(L10n::localized(QStringLiteral("Make Again")), QMessageBox::AcceptRole);
  box->addButton(L10n::localized(QStringLiteral("Cancel")), QMessageBox::RejectRole);
  box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
  QObject::connect(box, &QMessageBox::finished, box, [box, again, handler = std::move(handler)](int) {
    if (handler) handler(box->clickedButton() == again);
  });
  box->open();
}

VideoEditorCaptions::VideoEditorCaptions(VideoExportHost& host, VideoCaptionsPane* pane, Hooks hooks)
    : host_(host), pane_(pane), hooks_(std::move(hooks)), alive_(std::make_shared<VideoEditorCaptions*>(this)) {
  if (!pane_) return;
  if (!hooks_.confirmRemake) hooks_.confirmRemake = confirmRemakeCaptions;
  pane_->onMake = [this] {
    if (isMaking() || !host_.info()) return;
    const auto captions = host_.captions();
    if (!captions || !captions->edited) return makeCaptions();
    std::weak_ptr<VideoEditorCaptions*> alive = alive_;
    hooks_.confirmRemake(host_.window(), [alive](bool again) {
      const auto self = alive.lock();
      if (again && self && *self) (*self)->makeCaptions();
    });
  };
  pane_->onCancel = [this] { cancelCaptions(); };
  pane_->onLanguage = [this](const QString& language) { setLanguage(language); };
  pane_->onText = [this](int line, const QString& text) { setText(line, text); };
  pane_->onRemoveLine = [this](int line) { removeLine(line); };
  pane_->onRemoveAll = [this] { removeAll(); };
  pane_->onSelectLine = [this](int line) { showLine(line); };
  pane_->onShow = [this](bool shows) {
    VideoEdit edit = host_.edit();
    VideoCaptionOptions options = edit.captions.value_or(VideoCaptionOptions{});
    options.shows = shows;
    edit.captions = options;
    host_.commit(edit);
  };
  pane_->onStyle = [this](const CaptionStyle& style, bool live) {
    VideoEdit edit = host_.edit();
    VideoCaptionOptions options = edit.captions.value_or(VideoCaptionOptions{});
    options.style = style;
    edit.captions = options;
    if (live) {
      host_.setEdit(edit);
      host_.refreshLive();
    } else {
      host_.commit(edit);
    }
  };
}

VideoEditorCaptions::~VideoEditorCaptions() {
  *alive_ = nullptr;
  if (cancel_) cancel_->store(true);
}

void VideoEditorCaptions::setState(VideoCaptionsPane::State state) {
  state_ = std::move(state);
  refreshPane();
}

void VideoEditorCaptions::refreshPane() {
  if (!pane_) return;
  const auto& captions = host_.captions();
  const auto info = host_.info();
  const VideoTimeMap map = info ? VideoTimeMap(host_.edit(), info->duration) : VideoTimeMap();
  pane_->refresh(host_.captionLines(), host_.edit().captions.value_or(VideoCaptionOptions{}), cutLines(captions, map));
  pane_->showStatus(state_);
}

void VideoEditorCaptions::checkOnce() {
  const auto info = host_.info();
  if (checked_ || !info || isMaking()) return;
  checked_ = true;
  if (!info->hasMicrophone()) {
    setState(VideoCaptionsPane::NoMicrophone{});
    return;
  }
  const int token = ++check_;
  std::weak_ptr<VideoEditorCaptions*> alive = alive_;
  maker().languages([alive, token](QStringList languages) {
    const auto self = alive.lock();
    if (!self || !*self) return;
    VideoEditorCaptions& captions = **self;
    if (captions.check_ != token) return;
    std::ranges::sort(languages, [](const QString& a, const QString& b) {
      return QString::localeAwareCompare(captionLanguageName(a), captionLanguageName(b)) < 0;
    });
    const auto stored = captions.host_.captions();
    std::optional<QString> chosen;
    if (stored && !stored->language.isEmpty()) chosen = CaptionTranscriber::bestLanguage(stored->language, languages);
    if (!chosen) chosen = CaptionTranscriber::bestLanguage(preferredLanguage(), languages);
    if (!chosen && !languages.isEmpty()) chosen = languages.front();
    captions.language_ = chosen;
    if (captions.pane_) captions.pane_->setLanguages({languages.begin(), languages.end()}, chosen);
    if (!chosen) {
      captions.setState(VideoCaptionsPane::Ready{VideoCaptionsPane::Availability::unavailable});
      return;
    }
    captions.checkAvailability(*chosen);
  });
}

void VideoEditorCaptions::checkAvailability(const QString& language) {
  const int token = ++check_;
  setState(VideoCaptionsPane::Checking{});
  std::weak_ptr<VideoEditorCaptions*> alive = alive_;
  maker().availability(language, [alive, token](CaptionTranscriber::Availability availability) {
    const auto self = alive.lock();
    if (!self || !*self || (*self)->check_ != token || (*self)->isMaking()) return;
    (*self)->setState(VideoCaptionsPane::Ready{paneAvailability(availability)});
  });
}

void VideoEditorCaptions::makeCaptions() {
  const auto info = host_.info();
  if (isMaking() || !info || !host_.window()) return;
  const QString language = language_.value_or(preferredLanguage());
  const auto* ready = std::get_if<VideoCaptionsPane::Ready>(&state_);
  const bool downloading = ready && ready->availability == VideoCaptionsPane::Availability::needsModel;
  ++check_;
  setState(VideoCaptionsPane::Making{0, downloading});
  std::weak_ptr<VideoEditorCaptions*> alive = alive_;
  auto progress = [alive](double fraction) {
    MainQueue::async([alive, fraction] {
      const auto self = alive.lock();
      if (!self || !*self || !(*self)->isMaking()) return;
      VideoEditorCaptions& captions = **self;
      const auto* making = std::get_if<VideoCaptionsPane::Making>(&captions.state_);
      if (!making || fraction <= making->progress) return;
      captions.state_ = VideoCaptionsPane::Making{fraction, making->downloading && fraction <= 0.05};
      if (captions.pane_ && captions.hooks_.soundTabShown && captions.hooks_.soundTabShown()) {
        captions.pane_->showStatus(captions.state_);
      }
    });
  };
  cancel_ = maker().transcribe(host_.videoURL(), language, info->duration, std::move(progress),
                               [alive](VideoCaptionMaker::Result result) {
                                 const auto self = alive.lock();
                                 if (!self || !*self || !(*self)->isMaking()) return;
                                 VideoEditorCaptions& captions = **self;
                                 captions.cancel_.reset();
                                 if (!result) {
                                   captions.setState(VideoCaptionsPane::Failed{result.error().message()});
                                   return;
                                 }
                                 captions.captionsMade(std::move(*result));
                               });
}

void VideoEditorCaptions::captionsMade(RecordingCaptions captions) {
  if (captions.lines.empty()) {
    setState(VideoCaptionsPane::Failed{L10n::localized(QStringLiteral("No speech was heard in this recording."))});
    return;
  }
  state_ = VideoCaptionsPane::Ready{VideoCaptionsPane::Availability::ready};
  store(captions);
  VideoEdit edit = host_.edit();
  if (!edit.captions || !edit.captions->shows) {
    VideoCaptionOptions options = edit.captions.value_or(VideoCaptionOptions{});
    options.shows = true;
    edit.captions = options;
    host_.commit(edit);
  }
  refreshPane();
  if (pane_ && hooks_.soundTabShown && hooks_.soundTabShown()) pane_->layoutLinesIfShown();
}

void VideoEditorCaptions::cancelCaptions() {
  if (!cancel_) return;
  cancel_->store(true);
  cancel_.reset();
  if (language_) {
    checkAvailability(*language_);
  } else {
    setState(VideoCaptionsPane::Checking{});
  }
}

void VideoEditorCaptions::setLanguage(const QString& language) {
  if (isMaking()) return;
  language_ = language;
  checkAvailability(language);
}

void VideoEditorCaptions::setText(int line, const QString& text) {
  auto captions = host_.captions();
  if (!captions) return;
  const QString leftOut = captions->setText(text, line);
  store(captions);
  // Said rather than dropped without a word: a line holds a few rows, not a pasted page.
  if (!leftOut.isEmpty())
    Toast::show(L10n::localized(QStringLiteral("Some words didn't fit in the line")),
                L10n::localized(QStringLiteral("Left out: %@"),
                                {leftOut.size() > 60 ? leftOut.left(60) + QStringLiteral("…") : leftOut}));
}

void VideoEditorCaptions::removeLine(int line) {
  auto captions = host_.captions();
  if (!captions) return;
  captions->removeLine(line);
  store(captions);
}

void VideoEditorCaptions::removeAll() {
  store(std::nullopt);
  if (host_.edit().captions) {
    VideoEdit edit = host_.edit();
    edit.captions.reset();
    host_.commit(edit);
  }
}

void VideoEditorCaptions::storeWithoutUndo(const std::optional<RecordingCaptions>& captions) {
  const auto id = host_.entryID();
  if (!id) return;
  // Shown at once and written away from the interface, in the order stored: an hour of lines takes a while to
  // encode and write.
  const int token = ++stored_;
  withdrawLastStep_ = {};
  if (hooks_.adopt) hooks_.adopt(captions);
  refreshPane();
  std::weak_ptr<VideoEditorCaptions*> alive = alive_;
  writeQueue().async([alive, token, captions, id = *id] {
    CaptureStoreCaptionLibrary library(RecordingServices::store());
    auto written = library.setCaptions(captions, id);
    if (written) return;
    // The history keeps what it had; the editor shows that again unless a later change was stored since.
    MainQueue::async([alive, token, error = written.error(), kept = library.captions(id)] {
      CaptureUI::present(error);
      const auto self = alive.lock();
      if (!self || !*self || (*self)->stored_ != token) return;
      // The change did not happen: there is nothing to undo.
      if (const auto withdraw = std::exchange((*self)->withdrawLastStep_, {})) withdraw();
      if ((*self)->hooks_.adopt) (*self)->hooks_.adopt(kept);
      (*self)->refreshPane();
    });
  });
}

void VideoEditorCaptions::store(const std::optional<RecordingCaptions>& captions) {
  const auto previous = host_.captions();
  if (previous == captions) return;
  storeWithoutUndo(captions);
  if (host_.captions() != captions || !hooks_.pushUndo) return;
  std::weak_ptr<VideoEditorCaptions*> alive = alive_;
  const auto storing = [alive](std::optional<RecordingCaptions> value) {
    return [alive, value] {
      if (const auto self = alive.lock(); self && *self) (*self)->storeWithoutUndo(value);
    };
  };
  withdrawLastStep_ = hooks_.pushUndo(storing(previous), storing(captions));
}

void VideoEditorCaptions::moveLine(int line, double start, double end, bool isFinal) {
  auto captions = host_.captions();
  if (!captions) return;
  auto moved = *captions;
  moved.moveLine(line, start, end);
  if (!isFinal) {
    if (hooks_.preview) hooks_.preview(moved);
    return;
  }
  if (moved == *captions) {
    // Puts the stored timing back on the preview.
    if (hooks_.adopt) hooks_.adopt(captions);
    return;
  }
  store(moved);
}

void VideoEditorCaptions::showLine(int line) {
  const auto captions = host_.captions();
  if (!captions || line < 0 || line >= int(captions->lines.size()) || !hooks_.seek) return;
  const auto& chosen = captions->lines[std::size_t(line)];
  hooks_.seek(chosen.start + std::min((chosen.end - chosen.start) / 4, 0.15));
}

}  // namespace pictavo
