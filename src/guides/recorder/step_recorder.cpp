#include "guides/recorder/step_recorder.h"

#include "capture/engine/screen_capture_manager.h"
#include "capture/store/capture_document.h"
#include "capture/store/capture_error.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/widgets/feedback/notice_center.h"
#include "foundation/widgets/feedback/toast.h"
#include "guides/recorder/step_recorder_hud.h"
#include "guides/tutorial_library.h"
#include "guides/tutorial_thumbnails.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/display/desktop_coordinates.h"
#include "platform/display/display_server.h"
#include "platform/log/log.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyleHints>

#include <algorithm>
#include <unistd.h>

namespace pictavo {
namespace {

constexpr const char* problemKey = "recorder.problem";

DispatchQueue& encodeQueue() {
  static DispatchQueue queue(QStringLiteral("com.tessarine.quensor.recorder.encode"));
  return queue;
}

QString text(const char* key) { return L10n::localized(QString::fromUtf8(key)); }

// The clicked application's window under `point` (model points): the frontmost window of another process that
// the window choice of a screenshot offers and that shows at least 20 × 20 points of itself on the screen, with
// that visible part; never the desktop.
std::optional<ScreenCaptureManager::ListedWindow> windowUnder(display::DisplayServer& display,
                                                               const display::DesktopCoordinates& coordinates,
                                                               const QRectF& screen, QPointF point) {
  const auto windows = ScreenCaptureManager::listedWindows(display, coordinates);
  if (!windows) return std::nullopt;
  for (const auto& [window, frame] : *windows) {
    if (window.id == 0 || window.hidden) continue;
    const QRectF visible = frame.intersected(screen);
    if (visible.width() < ScreenCaptureManager::minimumVisibleSide ||
        visible.height() < ScreenCaptureManager::minimumVisibleSide)
      continue;
    if (visible.contains(point)) return ScreenCaptureManager::ListedWindow{window, visible};
  }
  return std::nullopt;
}

// A rectangle of model points (bottom-left origin, y up) in the points of `screen` from its top-left corner.
QRectF onScreen(const QRectF& points, const QRectF& screen) {
  return {points.x() - screen.x(), screen.y() + screen.height() - (points.y() + points.height()), points.width(),
          points.height()};
}

bool isRecordingActivity(const CaptureActivity& activity) {
  return std::holds_alternative<CaptureActivity::Recording>(activity.value);
}

}  // namespace

StepRecorder& StepRecorder::shared() {
  // Never destroyed: its windows must not outlive the application object at exit.
  static StepRecorder* recorder = new StepRecorder;
  return *recorder;
}

StepRecorder::StepRecorder() {
  ticker_.setInterval(1000);
  QObject::connect(&ticker_, &QTimer::timeout, [this] { refresh(false); });
  hooks.saveGuide = [](const TutorialDocument& guide) { return TutorialLibrary::save(guide, TutorialLibrary::directory()); };
  hooks.canRecordScreen = [] { return true; };
  hooks.isQuitting = [] { return false; };
  hooks.ownWindows = [] { return std::vector<std::uint32_t>{}; };
  hooks.coordinates = [](display::DisplayServer& display) { return display::DesktopCoordinates::current(display); };
}

StepRecorder::~StepRecorder() { *alive_ = false; }


std::optional<CaptureActivity> StepRecorder::activity() const {
  if (!monitor_ && !finishing_) return std::nullopt;
  const QDateTime startedAt = QDateTime::currentDateTime().addMSecs(-qint64(elapsed() * 1000));
  return CaptureActivity{CaptureActivity::Recording{startedAt, int(guide_.steps.size()), paused_}};
}

double StepRecorder::elapsed() const {
  return accumulated_ + (resumedAt_ ? double(resumedAt_->msecsTo(QDateTime::currentDateTime())) / 1000 : 0);
}

void StepRecorder::foldRunningSpan() {
  accumulated_ = elapsed();
  resumedAt_.reset();
}

bool StepRecorder::atLimit() const {
  return int(guide_.steps.size()) + pending_ >= TutorialDocument::maxSteps || totalBytes_ >= maxBytes;
}

StepRecorderHUD& StepRecorder::hud() {
  if (hud_) return *hud_;
  hud_ = std::make_unique<StepRecorderHUD>();
  std::weak_ptr<bool> alive = alive_;
  hud_->onPause = [this, alive] {
    if (alive.lock()) togglePause();
  };
  hud_->onFinish = [this, alive] {
    if (alive.lock()) stop();
  };
  hud_->onDiscard = [this, alive] {
    if (alive.lock()) discard();
  };
  return *hud_;
}

void StepRecorder::refresh(bool announce) {
  hud().update(int(guide_.steps.size()), paused_, pending_, finishing_, full_, elapsed());
  if (!announce) return;
  ActivityMonitor& monitor = ActivityMonitor::shared();
  if (std::holds_alternative<CaptureActivity::ScreenRecording>(monitor.current().value)) return;
  if (const auto current = activity()) monitor.update(*current);
}

// MARK: - Lifecycle

void StepRecorder::start(const std::optional<TutorialDocument>& continuing) {
  if (hooks.isQuitting() || finishing_) return;
  if (monitor_) return hud().show();
  if (!hooks.canRecordScreen()) return CaptureUI::showScreenRecordingNotice(false);
  session_ = QUuid::createUuid();
  guide_ = continuing.value_or(TutorialDocument());
  original_ = continuing;
  sequence_ = 0;
  totalBytes_ = 0;
  for (const TutorialStep& step : guide_.steps) {
    sequence_ = std::max(sequence_, step.sequence + 1);
    totalBytes_ += step.imagePNG.size();
  }
  pending_ = 0;
  paused_ = full_ = false;
  lateTitles_.clear();
  accumulated_ = 0;
  resumedAt_ = QDateTime::currentDateTime();
  pressed_.clear();
  presses_.clear();
  std::weak_ptr<bool> alive = alive_;
  monitor_ = hooks.watchClicks ? hooks.watchClicks([this, alive](const StepMouseEvent& event) {
    if (alive.lock()) handleMouseEvent(event);
  })
                               : nullptr;
  if (!monitor_) return CaptureUI::present(CaptureError::captureFailed());
  Log(QStringLiteral("Guides")).info(QStringLiteral("step recording started"));
  hud().show();
  hud().showHint(continuing.has_value());
  ticker_.start();
  refresh();
  if (atLimit()) markFull();
}

void StepRecorder::togglePause() {
  if (!monitor_ || finishing_) return;
  if (full_) return showLimitNotice();
  if (paused_) {
    resumedAt_ = QDateTime::currentDateTime();
    // A button held across the pause makes no step.
    pressed_.clear();
    dismissProblem();
  } else {
    foldRunningSpan();
  }
  paused_ = !paused_;
  refresh();
}

void StepRecorder::stop() {
  if (!monitor_ && !finishing_ && pending_ == 0) return;
  monitor_.reset();
  foldRunningSpan();
  ticker_.stop();
  finishing_ = true;
  dismissProblem();
  if (pending_ > 0) return refresh();
  finish();
}

void StepRecorder::finish() {
  if (!quitReplies_.empty()) return finishForQuit();
  finishing_ = full_ = false;
  session_ = QUuid::createUuid();
  lateTitles_.clear();
  hud().hide();
  if (isRecordingActivity(ActivityMonitor::shared().current())) ActivityMonitor::shared().update({});
  original_.reset();
  if (guide_.steps.empty()) {
    Toast::show(text("No steps were recorded"), std::nullopt, QStringLiteral("record.circle"));
    return;
  }
  // The editor opens once the last snapshot is on disk, so it never reads or writes under it; the interface
  // goes on meanwhile.
  std::weak_ptr<bool> alive = alive_;
  TutorialLibrary::saveQueue().async([this, alive, finished = guide_] {
    MainQueue::async([this, alive, finished] {
      if (alive.lock() && hooks.openGuide) hooks.openGuide(finished);
    });
  });
}

void StepRecorder::discard() {
  if (!monitor_) return;
  const int lost = int(guide_.steps.size()) - int(original_ ? original_->steps.size() : 0) + pending_;
  if (lost > 0) {
    const QUuid asked = session_;
    const bool confirmed = CaptureUI::confirm(text("Discard this recording?"),
                                              text("The steps recorded in this session will be deleted. This can't be "
                                                   "undone."),
                                              text("Discard"));
    // The recording may have ended while the question was open.
    if (!confirmed || !monitor_ || asked != session_) return;
  }
  monitor_.reset();
  ticker_.stop();
  session_ = QUuid::createUuid();
  pending_ = 0;
  finishing_ = full_ = false;
  lateTitles_.clear();
  dismissProblem();
  {
    std::lock_guard lock(saveLock_);
    queuedSave_.reset();
  }
  const std::optional<TutorialDocument> restored = std::exchange(original_, std::nullopt);
  const QUuid discarded = guide_.id;
  guide_ = restored.value_or(TutorialDocument());
  hud().hide();
  if (isRecordingActivity(ActivityMonitor::shared().current())) ActivityMonitor::shared().update({});
  Toast::show(text("Recording discarded"), std::nullopt, QStringLiteral("trash"));
  // After the saves queued before it, off the interface thread: a new guide leaves no file behind; a continued
  // one is written back as it was, then opens again.
  std::weak_ptr<bool> alive = alive_;
  TutorialLibrary::saveQueue().async([this, alive, restored, discarded, save = hooks.saveGuide] {
    const std::filesystem::path folder = TutorialLibrary::directory();
    if (restored) {
      if (save) (void)save(*restored);
    } else if (std::filesystem::exists(TutorialLibrary::fileURL(discarded, folder))) {
      (void)TutorialLibrary::delete_(discarded, folder);
    }
    if (!restored) return;
    MainQueue::async([this, alive, restored] {
      if (alive.lock() && hooks.openGuide) hooks.openGuide(*restored);
    });
  });
}

void StepRecorder::prepareForQuit(std::function<void(bool)> reply) {
  if (!monitor_ && !finishing_ && pending_ == 0) return reply(true);
  quitReplies_.push_back(std::move(reply));
  if (!quitSaveInFlight_) stop();
}

void StepRecorder::finishForQuit() {
  if (quitSaveInFlight_) return;
  quitSaveInFlight_ = true;
  session_ = QUuid::createUuid();
  hud().hide();
  if (isRecordingActivity(ActivityMonitor::shared().current())) ActivityMonitor::shared().update({});
  std::weak_ptr<bool> alive = alive_;
  TutorialLibrary::saveQueue().async([this, alive, guide = guide_, save = hooks.saveGuide] {
    std::optional<StoreError> failure;
    if (!guide.steps.empty()) {
      if (auto saved = save(guide); !saved) failure = saved.error();
    }
    MainQueue::async([this, alive, guide, failure] {
      if (!alive.lock()) return;
      finishing_ = full_ = false;
      original_.reset();
      quitSaveInFlight_ = false;
      if (failure) {
        if (hooks.showUnsavedGuide) hooks.showUnsavedGuide(guide);
        CaptureUI::present(*failure);
      }
      for (auto& reply : std::exchange(quitReplies_, {})) reply(!failure);
    });
  });
}

// MARK: - Notices

void StepRecorder::dismissProblem() {
  if (problemNotice_) NoticeCenter::shared().dismiss(problemNotice_);
  problemNotice_ = nullptr;
}

void StepRecorder::markFull() {
  if (full_) return;
  if (!paused_) {
    foldRunningSpan();
    paused_ = true;
  }
  full_ = true;
  refresh();
  showLimitNotice();
}

void StepRecorder::showLimitNotice() {
  Notice notice;
  notice.style = Notice::Style::warning;
  notice.title = text("This guide is full");
  notice.message = int(guide_.steps.size()) + pending_ >= TutorialDocument::maxSteps
                       ? L10n::localized(QStringLiteral("A guide holds up to %d steps. Stop and edit this one, then start a new "
                                                        "recording to keep going."),
                                         {qint64(TutorialDocument::maxSteps)})
                       : text("This guide's screenshots have reached the size limit. Stop and edit this one, then start a "
                              "new recording to keep going.");
  notice.actions = {{text("Stop & Edit"), true, [this] { stop(); }}};
  notice.key = QString::fromLatin1(problemKey);
  problemNotice_ = NoticeCenter::shared().show(notice);
}

void StepRecorder::showProblem(const QString& title, const QString& message) {
  if (!paused_ && monitor_) {
    foldRunningSpan();
    paused_ = true;
  }
  refresh();
  Notice notice;
  notice.style = Notice::Style::warning;
  notice.title = title;
  notice.message = message;
  notice.actions = {{text("Finish"), false, [this] { stop(); }},
                    {text("Resume"), true, [this] {
                       if (paused_) togglePause();
                     }}};
  notice.key = QString::fromLatin1(problemKey);
  problemNotice_ = NoticeCenter::shared().show(notice);
}

// MARK: - Clicks

void StepRecorder::handleMouseEvent(const StepMouseEvent& event) {
  if (finishing_ || !monitor_) return;
  if (event.button != 1 && event.button != 3) return;
  if (event.pressed) {
    Press& last = presses_[event.button];
    const QPoint moved = event.pixel - last.pixel;
    const bool again = last.count > 0 && event.time - last.time <= std::uint32_t(QGuiApplication::styleHints()->mouseDoubleClickInterval()) &&
                       moved.manhattanLength() <= 4;
    last = {event.time, event.pixel, again ? last.count + 1 : 1, event.onOwnWindow};
    if (!paused_) pressed_.insert(event.button);
    return;
  }
  if (paused_ || pressed_.erase(event.button) == 0) return;
  const Press& press = presses_[event.button];
  // One step for a double or triple click; none for a click on the application's own windows.
  if (press.count >= 2 || press.onOwnWindow) return;
  // Stored as the symbols guide files keep: Ctrl as Command, Super as Control, Alt as Option.
  const Qt::KeyboardModifiers held = event.modifiers;
  recordClick(ClickStyle::of(event.button == 3, held & Qt::MetaModifier, held & Qt::AltModifier,
                             held & Qt::ShiftModifier, held & Qt::ControlModifier),
              event.pixel);
}

void StepRecorder::recordClick(const ClickStyle& style, QPoint pixel) {
  display::DisplayServer* display = hooks.display ? hooks.display() : nullptr;
  if (!display) return;
  std::optional<display::Monitor> screen;
  for (const display::Monitor& monitor : display->monitors()) {
    if (monitor.geometry.contains(pixel)) {
      screen = monitor;
      break;
    }
  }
  if (!screen) return;
  if (atLimit()) return markFull();
  if (pending_ > maxPending - 1) {
    return showProblem(text("Recording paused"),
                       text("Clicks came faster than screenshots could be saved, so your last click wasn't recorded. "
                            "Resume when you're ready."));
  }
  // The ripple in Qt's points: the root window's pixels over the device pixel ratio.
  const double ratio = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1;
  hud().showRipple(guide_.markerQColor(), int(guide_.steps.size()) + pending_ + 1, style.rightClick,
                    QPointF(pixel) / ratio);
  // What a step keeps is in the screen's points; only the grab is in pixels.
  const display::DesktopCoordinates coordinates = hooks.coordinates(*display);
  const display::DesktopCoordinates::Screen* place = coordinates.screenWithId(screen->id);
  if (!place) return;
  const QRectF screenFrame = coordinates.frame(*place);
  const QPointF clicked = coordinates.toPoints(pixel);
  const QPointF local(clicked.x() - screenFrame.x(), screenFrame.y() + screenFrame.height() - clicked.y());
  QRectF crop(QPointF(), screenFrame.size());
  QRect grabbed = screen->geometry;
  TutorialStep step;
  std::optional<std::uint32_t> process;
  if (const auto window = windowUnder(*display, coordinates, screenFrame, clicked)) {
    if (window->window.pid) process = std::uint32_t(*window->window.pid);
    crop = onScreen(window->frame, screenFrame);
    grabbed = coordinates.toPixels(window->frame) & screen->geometry;
    // Another application names its own window: only what a step can show is kept.
    if (!window->window.className.isEmpty())
      step.appName = TutorialStep::bounded(window->window.className, TutorialStep::maxAppTextLength);
    if (!window->window.title.isEmpty())
      step.windowTitle = TutorialStep::bounded(window->window.title, TutorialStep::maxAppTextLength);
  }
  step.title = stepTitle(style, std::nullopt, std::nullopt, local, step.appName);
  step.sequence = sequence_++;
  step.logicalSize = crop.size();
  // In the picture from its bottom-left corner; the screen point from the screen's top-left corner.
  step.clickPoint = QPointF(local.x() - crop.x(), crop.y() + crop.height() - local.y());
  step.screenPoint = local;
  step.isRightClick = style.rightClick;
  if (!style.modifiers.isEmpty()) step.modifiers = style.modifiers;
  ++pending_;
  refresh(false);
  if (hooks.describeElement) {
    std::weak_ptr<bool> alive = alive_;
    hooks.describeElement(pixel, process, [this, alive, session = session_, id = step.id, first = step.title, style,
                                           point = local, app = step.appName](std::optional<QString> label,
                                                                                        std::optional<QString> noun) {
      if (!alive.lock() || (!label && !noun)) return;
      const QString title = stepTitle(style, label, noun, point, app);
      if (title != first) applyLateTitle(session, id, first, title);
    });
  }

  // Only the clicked window's part of the screen, so the application's windows elsewhere cost nothing; one over
  // that part reads as black where nothing else is known beneath it, rather than losing the step. Taken now: a
  // picture that waited for the queue could hold the ripple of a later click, which is not among those left out.
  std::optional<QImage> shot =
      display->grabScreen(grabbed, hooks.ownWindows(), hooks.showsCursor && hooks.showsCursor(), display::BareDesktop::flat);
  std::weak_ptr<bool> alive = alive_;
  encodeQueue().async([this, alive, shot = std::move(shot), session = session_, step = std::move(step)]() mutable {
    std::optional<QByteArray> png;
    QImage thumbnail;
    if (shot && !shot->isNull()) {
      if (auto encoded = CaptureDocument::pngData(*shot)) {
        png = std::move(*encoded);
        thumbnail = TutorialThumbnails::downscaled(*shot);
      }
    }
    MainQueue::async([this, alive, session, step = std::move(step), png = std::move(png), thumbnail]() mutable {
      if (alive.lock()) storeStep(session, std::move(step), std::move(png), thumbnail);
    });
  });
}

void StepRecorder::storeStep(const QUuid& session, TutorialStep step, std::optional<QByteArray> png, QImage thumbnail) {
  // A click of an earlier session: start and discard already reset the counters.
  if (session != session_) return;
  const auto late = lateTitles_.extract(step.id);
  if (png) {
    if (late) step.title = late.mapped();
    step.imagePNG = std::move(*png);
    totalBytes_ += step.imagePNG.size();
    guide_.steps.push_back(std::move(step));
    // Pictures may finish out of click order; the guide keeps the order of the clicks.
    const std::int64_t sequence = step.sequence;
    std::stable_sort(guide_.steps.begin(), guide_.steps.end(),
                     [](const TutorialStep& a, const TutorialStep& b) { return a.sequence < b.sequence; });
    scheduleSave();
    const auto stored = std::ranges::find(guide_.steps, sequence, &TutorialStep::sequence);
    hud().showStep(int(stored - guide_.steps.begin()) + 1, stored->title, stored->appName,
                   TutorialThumbnails::image(*stored, guide_.markerQColor(), thumbnail));
  } else if (!finishing_) {
    showProblem(text("A step couldn't be captured"),
                text("Pictavo couldn't save the screenshot for your last click. Check Screen Recording permission, then "
                     "resume."));
  }
  endPendingStep();
}

void StepRecorder::applyLateTitle(const QUuid& session, const QUuid& id, const QString& first, const QString& title) {
  if (session != session_) return;
  const auto stored = std::ranges::find(guide_.steps, id, &TutorialStep::id);
  if (stored != guide_.steps.end()) {
    // The user may have renamed it meanwhile; the card already shown keeps the first title.
    if (stored->title != first) return;
    stored->title = title;
    return scheduleSave();
  }
  if (pending_ > 0) lateTitles_[id] = title;
}

void StepRecorder::endPendingStep() {
  --pending_;
  if (!finishing_ && atLimit()) markFull();
  if (finishing_ && pending_ == 0) return finish();
  refresh();
}

// MARK: - Saving

void StepRecorder::scheduleSave() {
  {
    std::lock_guard lock(saveLock_);
    const bool scheduled = queuedSave_.has_value();
    queuedSave_ = guide_;
    if (scheduled) return;
  }
  std::weak_ptr<bool> alive = alive_;
  TutorialLibrary::saveQueue().async([this, alive, session = session_, save = hooks.saveGuide] {
    std::optional<TutorialDocument> guide;
    {
      if (!alive.lock()) return;
      std::lock_guard lock(saveLock_);
      guide = std::exchange(queuedSave_, std::nullopt);
    }
    if (!guide) return;
    auto saved = save(*guide);
    if (saved) return;
    MainQueue::async([this, alive, session, error = saved.error()] {
      if (!alive.lock()) return;
      if (session == session_ && monitor_)
        return showProblem(text("A step couldn't be captured"), toPlatformError(error).message());
      CaptureUI::present(error);
    });
  });
}

}  // namespace pictavo
