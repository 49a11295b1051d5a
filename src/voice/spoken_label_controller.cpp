#include "voice/spoken_label_controller.h"

#include "annotate/spoken_label_look.h"

#include "foundation/actions/key_combo_events.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/app_settings_keys.h"
#include "foundation/widgets/feedback/notice_center.h"
#include "foundation/widgets/feedback/toast.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/log/log.h"
#include "voice/soniox_stream.h"
#include "voice/speech_languages.h"
#include "voice/spoken_label_views.h"
#include "voice/voice_settings.h"
#include "foundation/widgets/layout/view_tree.h"
#include "speech/local_speech.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

constexpr AnnotationTool qualifyingTools[] = {AnnotationTool::arrow,   AnnotationTool::line, AnnotationTool::rectangle,
                                              AnnotationTool::ellipse, AnnotationTool::step, AnnotationTool::brush};

bool qualifies(std::optional<AnnotationTool> tool) {
  return tool && std::find(std::begin(qualifyingTools), std::end(qualifyingTools), *tool) != std::end(qualifyingTools);
}

const QString permissionsChanged = QStringLiteral("Orbeni.PermissionsChanged");

// Shared by every controller of the process: at most one session listens at a time.
std::weak_ptr<SpokenLabelSession>& activeSession() {
  static std::weak_ptr<SpokenLabelSession> session;
  return session;
}

std::optional<std::pair<SpokenLabelFailure, QDateTime>>& pauseReason() {
  static std::optional<std::pair<SpokenLabelFailure, QDateTime>> reason;
  return reason;
}

// The scroll view whose visible area shows `view`, if any.
QAbstractScrollArea* enclosingScrollView(QWidget* view) {
  for (QWidget* w = view->parentWidget(); w; w = w->parentWidget()) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w); area && area->viewport()->isAncestorOf(view)) return area;
  }
  return nullptr;
}

// A point of the canvas widget (y down) in overlay points (y up from the overlay's bottom edge).
QPointF overlayPoint(QWidget* view, const SpokenLabelOverlayView& overlay, QPointF p) {
  const QPointF local = overlay.mapFromGlobal(view->mapToGlobal(p));
  return {local.x(), overlay.height() - local.y()};
}

// Calls back whenever a watched widget moves or changes size: a scroll moves the canvas in its scroll view, a
// zoom resizes it, and a resized window resizes the scroll view.
class GeometryWatch final : public QObject {
 public:
  explicit GeometryWatch(std::function<void()> changed) : changed_(std::move(changed)) {}
  void watch(QObject* object) {
    object->installEventFilter(this);
    watched_.emplace_back(object);
  }
  // Stops at once; the watch itself goes later, as it may be the one calling back now.
  static void stop(QPointer<QObject>& watch) {
    if (auto* w = static_cast<GeometryWatch*>(watch.data())) {
      for (const auto& object : w->watched_) {
        if (object) object->removeEventFilter(w);
      }
      w->changed_ = nullptr;
      w->deleteLater();
    }
    watch = nullptr;
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && changed_) {
      const auto changed = changed_;  // the call may stop this watch
      changed();
    }
    return false;
  }

 private:
  std::function<void()> changed_;
  std::vector<QPointer<QObject>> watched_;
};

}  // namespace

SpokenLabelServices& SpokenLabelController::liveServices() {
  static SpokenLabelServices services = [] {
    SpokenLabelServices s;
    s.microphoneStatus = [] { return MicrophoneStatus::notDetermined; };
    s.makeMicrophone = [] { return std::make_unique<MicrophoneCapture>(); };
    s.makeStream = [](const VoiceKey& key) { return std::make_unique<SonioxStream>(key); };
    s.keys = &VoiceKeyClient::shared();
    s.languages = [] { return SonioxConfig::preferredLanguages(); };
    s.script = [](const QString& text) { return SonioxConfig::script(text, SonioxConfig::prefersTraditionalChinese()); };
    s.local = &LocalSpeech::shared();
    return s;
  }();
  return services;
}

SpokenLabelControllerFactory SpokenLabelController::factory() {
  return [](SpokenLabelCanvas& canvas) -> std::unique_ptr<SpokenLabelControl> {
    return std::make_unique<SpokenLabelController>(canvas, AppSettings::shared(), liveServices());
  };
}

SpokenLabelController::SpokenLabelController(SpokenLabelCanvas& canvas, AppSettings& settings,
                                             SpokenLabelServices services)
    : canvas_(&canvas), settings_(settings), services_(std::move(services)),
      self_(std::make_shared<SpokenLabelController*>(this)) {
  canvas.setShapeFinishedHandler([self = std::weak_ptr(self_)](const AnnotationItem& item) {
    if (auto c = self.lock(); c && *c) (*c)->shapeFinished(item);
  });
  auto changed = [self = std::weak_ptr(self_)](const Notification&) {
    MainQueue::async([self] {
      if (auto c = self.lock(); c && *c) (*c)->availabilityChanged();
    });
  };
  observers_.push_back(settings_.notificationCenter().addObserver(AppSettings::didChangeNotification(), changed));
  observers_.push_back(NotificationCenter::defaultCenter().addObserver(permissionsChanged, changed));
  qApp->installEventFilter(this);
  prepareAhead(settings_, services_);
}

void SpokenLabelController::prepareAhead(const AppSettings& settings, const SpokenLabelServices& services) {
  if (settings.speakAfterEachShape() && services.microphoneStatus &&
      services.microphoneStatus() == MicrophoneStatus::authorized && services.local) {
    services.local->prepare();
  }
}

SpokenLabelController::~SpokenLabelController() {
  *self_ = nullptr;
  close();
  GeometryWatch::stop(overlayObservers_);
  delete overlay_;
  delete toggle_;
}

SpokenLabelAvailability SpokenLabelController::availability() const {
  if (!settings_.speakAfterEachShape()) return SpokenLabelAvailability::off;
  switch (services_.microphoneStatus ? services_.microphoneStatus() : MicrophoneStatus::denied) {
    case MicrophoneStatus::authorized:
      // Said once a shape could not listen; until then a recogniser still looking may yet be found.
      if (unusable_ && !speechUsable()) return relayPaused() ? SpokenLabelAvailability::speechPaused
                                                           : SpokenLabelAvailability::noSpeechModel;
      return SpokenLabelAvailability::on;
    case MicrophoneStatus::notDetermined:
      return SpokenLabelAvailability::needsMicrophone;
    default:
      return SpokenLabelAvailability::microphoneDenied;
  }
}

void SpokenLabelController::setOnAvailabilityChange(std::function<void(SpokenLabelAvailability)> handler) {
  onAvailabilityChange_ = std::move(handler);
  if (onAvailabilityChange_) onAvailabilityChange_(availability());
}

QWidget* SpokenLabelController::toggleButton() {
  if (!toggle_) {
    toggle_ = new SpokenLabelToggle([self = std::weak_ptr(self_)] {
      if (auto c = self.lock(); c && *c) (*c)->toggle();
    });
    toggle_->setAvailability(availability());
  }
  return toggle_;
}

void SpokenLabelController::availabilityChanged() {
  const SpokenLabelAvailability now = availability();
  if (toggle_) toggle_->setAvailability(now);
  if (onAvailabilityChange_) onAvailabilityChange_(now);
  if (now == SpokenLabelAvailability::on || now == SpokenLabelAvailability::noSpeechModel ||
      now == SpokenLabelAvailability::speechPaused) {
    if (services_.local) services_.local->prepare();
    return;
  }
  for (const auto& session : std::vector(sessions_)) {
    if (session->phase() == SpokenLabelSession::Phase::listening) session->end(SpokenLabelSession::Cancelled{});
  }
}

void SpokenLabelController::toggle() {
  const auto status = services_.microphoneStatus ? services_.microphoneStatus() : MicrophoneStatus::denied;
  if (!settings_.speakAfterEachShape()) {
    settings_.setValue(AppSettingsKeys::speakAfterEachShape, true);
    turnOn();
  } else if (status == MicrophoneStatus::authorized) {
    settings_.setValue(AppSettingsKeys::speakAfterEachShape, false);
    Toast::show(L10n::localized(QStringLiteral("Speak After Each Shape: Off")),
                L10n::localized(QStringLiteral("Shapes won't listen for a label.")), QStringLiteral("mic.slash.fill"));
  } else if (status == MicrophoneStatus::notDetermined) {
    turnOn();
  } else {
    showMicrophoneAlert(settings_, services_);
  }
  availabilityChanged();
}

void SpokenLabelController::turnOn() {
  const std::optional<QUuid> tipped = tip_ ? std::optional(tip_->shapeID) : std::nullopt;
  tip_.reset();
  dropMonitorIfIdle();
  refreshOverlay();
  const auto status = services_.microphoneStatus ? services_.microphoneStatus() : MicrophoneStatus::denied;
  auto onToast = [] {
    Toast::show(L10n::localized(QStringLiteral("Speak After Each Shape: On")),
                L10n::localized(QStringLiteral("Draw a shape, then speak to label it.")), QStringLiteral("mic.fill"));
  };
  if (status == MicrophoneStatus::authorized) {
    onToast();
  } else if (status != MicrophoneStatus::notDetermined || !services_.requestMicrophone) {
    showMicrophoneAlert(settings_, services_);
  } else {
    services_.requestMicrophone([self = std::weak_ptr(self_), tipped, onToast](bool granted) {
      MainQueue::async([self, tipped, granted, onToast] {
        auto c = self.lock();
        if (!c || !*c) return;
        SpokenLabelController& controller = **c;
        controller.availabilityChanged();
        if (!granted) {
          showMicrophoneNotice(controller.settings_);
        } else if (tipped && controller.shape(*tipped)) {
          controller.startSession(*tipped);
        } else {
          onToast();
        }
      });
    });
  }
}

void SpokenLabelController::showMicrophoneAlert(AppSettings& settings, const SpokenLabelServices& services) {
  if (services.refreshMicrophone) {
    services.refreshMicrophone([&settings, status = services.microphoneStatus] {
      if (!status || status() != MicrophoneStatus::authorized) showMicrophoneNotice(settings);
    });
  } else {
    showMicrophoneNotice(settings);
  }
}

void SpokenLabelController::showMicrophoneNotice(AppSettings& settings) {
  Notice notice;
  notice.style = Notice::Style::permission;
  notice.title = L10n::localized(QStringLiteral("Microphone access needed"));
  notice.message = L10n::localized(QStringLiteral(
      "Speak After Each Shape turns what you say into labels. Connect a microphone or turn it on in the sound "
      "settings, or turn the feature off."));
  notice.actions.push_back({L10n::localized(QStringLiteral("Turn Off")), false,
                            [&settings] { settings.setValue(AppSettingsKeys::speakAfterEachShape, false); }});
  notice.key = QStringLiteral("permission.spokenLabels");
  NoticeCenter::shared().show(notice);
}

void SpokenLabelController::settingTurnedOn(AppSettings& settings) {
  const SpokenLabelServices& services = liveServices();
  const auto status = services.microphoneStatus ? services.microphoneStatus() : MicrophoneStatus::denied;
  if (status == MicrophoneStatus::authorized) return;
  if (status == MicrophoneStatus::notDetermined && services.requestMicrophone) {
    services.requestMicrophone([&settings](bool granted) {
      if (!granted) MainQueue::async([&settings] { showMicrophoneNotice(settings); });
    });
    return;
  }
  showMicrophoneAlert(settings, services);
}

bool SpokenLabelController::relayPaused() const {
  return services_.keys && services_.makeStream && services_.keys->hasRelay() && services_.keys->isPaused();
}

bool SpokenLabelController::speechUsable() const {
  const bool remote = services_.keys && services_.makeStream && !services_.keys->isPaused();
  return remote || (services_.local && services_.local->isReady());
}

std::optional<AnnotationItem> SpokenLabelController::shape(const QUuid& id) const {
  if (!canvas_) return std::nullopt;
  for (const AnnotationItem& item : canvas_->spokenLabelAnnotations()) {
    if (item.id == id) return item;
  }
  return std::nullopt;
}

void SpokenLabelController::shapeFinished(const AnnotationItem& item) {
  ++restGeneration_;
  resting_ = false;
  const auto anchor = SpokenLabelPlacement::anchor(item);
  if (closed_ || !canvas_ || !qualifies(item.tool) || !anchor || canvas_->editsText()) {
    dropMonitorIfIdle();
    return;
  }
  const auto status = services_.microphoneStatus ? services_.microphoneStatus() : MicrophoneStatus::denied;
  if (settings_.speakAfterEachShape() && status == MicrophoneStatus::authorized) {
    if (unusable_ && speechUsable()) {
      unusable_ = false;
      availabilityChanged();
    }
    if (!speechUsable()) {
      sayUnusable(*anchor);
    } else if (item.tool == AnnotationTool::brush) {
      const int generation = restGeneration_;
      resting_ = true;
      ensureMonitor();
      services_.clock().schedule(500ms, [self = std::weak_ptr(self_), generation, id = item.id] {
        auto c = self.lock();
        if (!c || !*c || (*c)->restGeneration_ != generation) return;
        (*c)->resting_ = false;
        (*c)->startSession(id);
      });
    } else {
      startSession(item.id);
    }
  } else if (settings_.speakAfterEachShape() && status == MicrophoneStatus::notDetermined) {
    showTip(item, *anchor);
  } else if (settings_.speakAfterEachShape()) {
    sayNoMicrophone(*anchor);
  }
  dropMonitorIfIdle();
}

void SpokenLabelController::startSession(const QUuid& shapeID) {
  const auto status = services_.microphoneStatus ? services_.microphoneStatus() : MicrophoneStatus::denied;
  if (closed_ || !canvas_ || !settings_.speakAfterEachShape() || status != MicrophoneStatus::authorized ||
      !speechUsable() || canvas_->editsText() || !shape(shapeID)) {
    dropMonitorIfIdle();
    return;
  }
  if (auto active = activeSession().lock(); active && active->phase() == SpokenLabelSession::Phase::listening) {
    if (active->autoStop().hasHeard()) active->stop();
    else active->end(SpokenLabelSession::Cancelled{});
  }
  auto session = std::make_shared<SpokenLabelSession>(shapeID, services_);
  if (takesGuide()) session->guide = L10n::localized(QStringLiteral("Speak to label it, or keep drawing to skip"));
  SpokenLabelSession* raw = session.get();
  auto self = std::weak_ptr(self_);
  session->onChange = [self] {
    if (auto c = self.lock(); c && *c) (*c)->refreshOverlay();
  };
  session->onLevel = [self, raw] {
    if (auto c = self.lock(); c && *c && (*c)->overlay_) (*c)->overlay_->setLevel(raw->level(), raw);
  };
  session->onEnd = [self, raw](const SpokenLabelSession::Outcome& outcome) {
    if (auto c = self.lock(); c && *c) (*c)->sessionEnded(raw, outcome);
  };
  sessions_.push_back(session);
  note_.reset();
  tip_.reset();
  activeSession() = session;
  ensureMonitor();
  refreshOverlay();
  session->start();
}

bool SpokenLabelController::takesGuide() {
  if (settings_.value(VoiceSettingsKeys::succeeded)) return false;
  if (guides_) return true;
  const int count = settings_.value(VoiceSettingsKeys::guideCanvases);
  if (count > 2) return false;
  settings_.setValue(VoiceSettingsKeys::guideCanvases, count + 1);
  guides_ = true;
  return true;
}

std::optional<AnnotationItem> SpokenLabelController::labelFor(const AnnotationItem& shape, const QString& text) const {
  const auto anchor = SpokenLabelPlacement::anchor(shape);
  if (!anchor || !canvas_) return std::nullopt;
  RgbaColor color = shape.color;
  color.alpha = 1;
  AnnotationItem::Options options;
  options.text = text;
  options.textStyle = canvas_->labelTextStyle();
  AnnotationItem label(AnnotationTool::text, color, shape.size, {}, {}, options);
  const double limit = 320 + 2 * label.textInsets().width();
  if (label.textBoxSize().width() > limit) label.textWidth = limit;
  const auto annotations = canvas_->spokenLabelAnnotations();
  label.startPoint = SpokenLabelPlacement::labelOrigin(*anchor, label.textBoxSize(),
                                                       SpokenLabelPlacement::textBoxes(annotations), canvas_->labelBounds());
  label.endPoint = label.startPoint;
  return label;
}

void SpokenLabelController::sessionEnded(SpokenLabelSession* session, const SpokenLabelSession::Outcome& outcome) {
  const auto found = std::find_if(sessions_.begin(), sessions_.end(), [&](const auto& s) { return s.get() == session; });
  if (found == sessions_.end()) return;
  // The session is still running its own end(): it goes once that has returned.
  MainQueue::async([keep = *found] {});
  sessions_.erase(found);
  const auto target = shape(session->shapeID());
  if (const auto* heard = std::get_if<SpokenLabelSession::Heard>(&outcome); heard && target && canvas_) {
    if (const auto label = labelFor(*target, heard->text)) {
      canvas_->addSpokenLabel(*label);
      settings_.setValue(VoiceSettingsKeys::succeeded, true);
    }
  } else if (const auto* failure = std::get_if<SpokenLabelFailure>(&outcome)) {
    if (target) {
      if (const auto anchor = SpokenLabelPlacement::anchor(*target)) addNote(failure->message(), *anchor);
    }
    if (const auto pause = failure->pauseSeconds(); pause && services_.keys) {
      services_.keys->pause(failure->kind == SpokenLabelFailure::Kind::offline, *pause);
      if (const auto until = services_.keys->pausedUntil()) {
        pauseReason() = std::pair(*failure, *until);
        saidPause_ = *until;
      }
    }
    // With no recogniser on this computer the next shapes cannot listen: the button says so now.
    if (!speechUsable()) markUnusable();
  }
  dropMonitorIfIdle();
  refreshOverlay();
  const bool transcribing = std::any_of(sessions_.begin(), sessions_.end(), [](const auto& s) {
    return s->phase() == SpokenLabelSession::Phase::transcribing;
  });
  if (!pendingExports_.empty() && !transcribing) {
    MainQueue::async([self = std::weak_ptr(self_)] {
      if (auto c = self.lock(); c && *c) (*c)->flushExports();
    });
  }
}

void SpokenLabelController::sayPause(const SpokenLabelPlacement::Anchor& anchor) {
  if (!services_.keys) return;
  const auto until = services_.keys->pausedUntil();
  if (!until || saidPause_ == until) return;
  if (!pauseReason() || pauseReason()->second != *until) return;
  saidPause_ = *until;
  SpokenLabelFailure failure = pauseReason()->first;
  if (failure.kind == SpokenLabelFailure::Kind::rateLimited) {
    failure.retryAfter = std::max<std::int64_t>(0, QDateTime::currentDateTimeUtc().secsTo(*until));
  }
  addNote(failure.message(), anchor);
  refreshOverlay();
}

void SpokenLabelController::sayUnusable(const SpokenLabelPlacement::Anchor& anchor) {
  markUnusable();
  // A relay that refused has its own note, once per pause.
  if (services_.keys && services_.keys->pausedUntil() && pauseReason() &&
      pauseReason()->second == *services_.keys->pausedUntil()) {
    sayPause(anchor);
    return;
  }
  const QString note = relayPaused() ? SpokenLabelFailure{SpokenLabelFailure::Kind::unavailable, std::nullopt}.message()
                                     : SpokenLabelLook::noSpeechModelText();
  if (saidUnavailable_ == note) return;
  saidUnavailable_ = note;
  Log(QStringLiteral("SpokenLabels")).info(QStringLiteral("A shape can't listen: %1").arg(whyUnusable()));
  addNote(note, anchor);
  refreshOverlay();
}

void SpokenLabelController::markUnusable() {
  if (unusable_) return;
  unusable_ = true;
  availabilityChanged();
  // Back to the button's look once the relay's rest is over.
  if (const auto until = services_.keys ? services_.keys->pausedUntil() : std::nullopt; until && relayPaused()) {
    const auto wait = std::chrono::milliseconds(std::max<qint64>(0, QDateTime::currentDateTimeUtc().msecsTo(*until)));
    services_.clock().schedule(wait + 10ms, [self = std::weak_ptr(self_)] {
      if (auto c = self.lock(); c && *c) {
        (*c)->unusable_ = !(*c)->speechUsable();
        (*c)->availabilityChanged();
      }
    });
  }
}

void SpokenLabelController::sayNoMicrophone(const SpokenLabelPlacement::Anchor& anchor) {
  if (saidNoMicrophone_) return;
  saidNoMicrophone_ = true;
  Log(QStringLiteral("SpokenLabels")).info(QStringLiteral("A shape can't listen: the sound server offers no microphone"));
  addNote(SpokenLabelFailure{SpokenLabelFailure::Kind::microphoneUnavailable, std::nullopt}.message(), anchor);
  refreshOverlay();
}

QString SpokenLabelController::whyUnusable() const {
  QString relay;
  if (!services_.keys || !services_.makeStream || !services_.keys->hasRelay()) {
    relay = QStringLiteral("no voice relay is set");
  } else if (const auto until = services_.keys->pausedUntil()) {
    relay = QStringLiteral("the voice relay is paused until %1").arg(until->toString(Qt::ISODate));
  } else {
    relay = QStringLiteral("the voice relay is paused");
  }
  QString local = QStringLiteral("there is no on-device recogniser");
  if (services_.local) {
    local = services_.local->whyNotReady();
    if (local.isEmpty()) local = QStringLiteral("the on-device recogniser is not ready");
  }
  return relay + QStringLiteral(", and ") + local;
}

void SpokenLabelController::addNote(const QString& text, const SpokenLabelPlacement::Anchor& anchor) {
  note_ = Note{text, anchor, QDateTime::currentDateTimeUtc().addSecs(4)};
  services_.clock().schedule(4s, [self = std::weak_ptr(self_), generation = ++noteGeneration_] {
    if (auto c = self.lock(); c && *c && (*c)->noteGeneration_ == generation) {
      (*c)->note_.reset();
      (*c)->refreshOverlay();
    }
  });
}

void SpokenLabelController::showTip(const AnnotationItem& item, const SpokenLabelPlacement::Anchor& anchor) {
  if (settings_.value(VoiceSettingsKeys::tipShown)) return;
  settings_.setValue(VoiceSettingsKeys::tipShown, true);
  std::optional<QRectF> stroke;
  if (item.tool == AnnotationTool::brush && !item.points.empty()) {
    stroke = SpokenLabelPlacement::boundingRect(item.points, StrokeSizes::lineWidth(item.size) / 2);
  }
  tip_ = Tip{item.id, anchor, stroke, QDateTime::currentDateTimeUtc().addSecs(10)};
  ensureMonitor();
  refreshOverlay();
  services_.clock().schedule(10s, [self = std::weak_ptr(self_), id = item.id] {
    auto c = self.lock();
    if (!c || !*c || !(*c)->tip_ || (*c)->tip_->shapeID != id) return;
    (*c)->tip_.reset();
    (*c)->dropMonitorIfIdle();
    (*c)->refreshOverlay();
  });
}

void SpokenLabelController::dismissTip() {
  tip_.reset();
  dropMonitorIfIdle();
  refreshOverlay();
}

bool SpokenLabelController::waitForLabels(std::function<void()> then) {
  if (exportBypass_) return false;
  for (const auto& session : std::vector(sessions_)) {
    if (session->phase() == SpokenLabelSession::Phase::listening) session->stop();
  }
  const bool transcribing = std::any_of(sessions_.begin(), sessions_.end(), [](const auto& s) {
    return s->phase() == SpokenLabelSession::Phase::transcribing;
  });
  if (!transcribing) return false;
  pendingExports_.push_back(std::move(then));
  if (pendingExports_.size() == 1) {
    const int generation = ++exportGeneration_;
    services_.clock().schedule(exportWait, [self = std::weak_ptr(self_), generation] {
      if (auto c = self.lock(); c && *c && (*c)->exportGeneration_ == generation) (*c)->flushExports();
    });
  }
  return true;
}

void SpokenLabelController::flushExports() {
  if (pendingExports_.empty()) return;
  auto taken = std::move(pendingExports_);
  pendingExports_.clear();
  ++exportGeneration_;
  exportBypass_ = true;
  for (auto& action : taken) action();
  exportBypass_ = false;
}

void SpokenLabelController::close() {
  if (closed_) return;
  closed_ = true;
  pendingExports_.clear();
  ++exportGeneration_;
  ++restGeneration_;
  resting_ = false;
  for (const auto& session : std::vector(sessions_)) session->end(SpokenLabelSession::Cancelled{});
  note_.reset();
  tip_.reset();
  qApp->removeEventFilter(this);
  dropMonitorIfIdle();
  refreshOverlay();
}

void SpokenLabelController::ensureMonitor() { monitoring_ = true; }

void SpokenLabelController::dropMonitorIfIdle() {
  if (sessions_.empty() && !resting_ && !tip_) monitoring_ = false;
}

bool SpokenLabelController::handleEscape() {
  if (!canvas_ || canvas_->editsText()) return false;
  if (!sessions_.empty()) {
    sessions_.back()->end(SpokenLabelSession::Cancelled{});
    return true;
  }
  if (tip_) {
    dismissTip();
    return true;
  }
  return false;
}

void SpokenLabelController::handlePress(const QPoint& globalPoint) {
  if (closed_ || !canvas_) return;
  if (auto active = activeSession().lock(); active && active->holdsUnusedKey()) return;
  QWidget* view = canvas_->spokenLabelView();
  if (!view || !qualifies(canvas_->spokenLabelTool()) || canvas_->editsText() || availability() != SpokenLabelAvailability::on) return;
  const QPointF local = view->mapFromGlobal(globalPoint);
  const QRectF visible = view->visibleRegion().boundingRect();
  if (!canvas_->viewRect(canvas_->labelBounds()).intersected(visible).contains(local)) return;
  for (const QRectF& reserved : canvas_->reservedRects()) {
    if (reserved.contains(local)) return;
  }
  if (services_.keys && services_.makeStream) services_.keys->prefetch();
}

bool SpokenLabelController::eventFilter(QObject* watched, QEvent* event) {
  if (closed_ || !canvas_ || !canvas_->spokenLabelView()) return false;
  QWidget* canvasWindow = canvas_->spokenLabelView()->window();
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != canvasWindow) return false;
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::MouseButtonPress) return false;
  // Events live on the stack, so the address alone does not tell a new one from the last.
  const std::tuple<const QEvent*, int, quint64> seen{event, int(event->type()), static_cast<QInputEvent*>(event)->timestamp()};
  if (seen == lastEvent_) return false;
  lastEvent_ = seen;
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) return monitoring_ && handleEscape();
    // Ctrl held for Ctrl+wheel is no key yet.
    if (!monitoring_ || isModifierKey(key)) return false;
  } else {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint global = mouse->globalPosition().toPoint();
    if (mouse->button() == Qt::LeftButton) handlePress(global);
    if (!monitoring_ || (overlay_ && overlay_->hitsControl(global))) return false;
  }
  // Any other press or key: the user moves on, and listening sessions stop or give way.
  ++restGeneration_;
  resting_ = false;
  for (const auto& session : std::vector(sessions_)) {
    if (session->phase() != SpokenLabelSession::Phase::listening) continue;
    if (session->autoStop().hasHeard()) session->stop();
    else session->end(SpokenLabelSession::Cancelled{});
  }
  dropMonitorIfIdle();
  return false;
}

void SpokenLabelController::refreshOverlay() {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  if (note_ && note_->until <= now) note_.reset();
  if (tip_ && tip_->until <= now) {
    tip_.reset();
    dropMonitorIfIdle();
  }
  QWidget* view = canvas_ ? canvas_->spokenLabelView() : nullptr;
  if (!view || closed_ || (sessions_.empty() && !note_ && !tip_)) {
    GeometryWatch::stop(overlayObservers_);
    delete overlay_;
    overlay_ = nullptr;
    return;
  }
  QAbstractScrollArea* scroll = enclosingScrollView(view);
  if (!overlay_) {
    // Over the scroll view, so that it does not scroll with the content and stays within what is visible.
    const bool overScroll = scroll && scroll->parentWidget();
    overlay_ = new SpokenLabelOverlayView(overScroll ? scroll->parentWidget() : view);
    overlay_->setGeometry(overScroll ? scroll->geometry() : view->rect());
    setIdentifier(overlay_, QStringLiteral("spokenLabels.overlay"));
    auto self = std::weak_ptr(self_);
    auto* watch = new GeometryWatch([self] {
      if (auto c = self.lock(); c && *c) (*c)->refreshOverlay();
    });
    if (overScroll) {
      watch->watch(scroll);
      watch->watch(scroll->viewport());
    }
    watch->watch(view);
    overlayObservers_ = watch;
    auto find = [self](SpokenLabelSession* session) -> std::shared_ptr<SpokenLabelSession> {
      auto c = self.lock();
      if (!c || !*c) return nullptr;
      for (const auto& s : (*c)->sessions_) {
        if (s.get() == session) return s;
      }
      return nullptr;
    };
    overlay_->onCancel = [find](SpokenLabelSession* s) {
      if (auto session = find(s)) session->end(SpokenLabelSession::Cancelled{});
    };
    overlay_->onStop = [find](SpokenLabelSession* s) {
      if (auto session = find(s)) session->stop();
    };
    overlay_->onTurnOn = [self] {
      if (auto c = self.lock(); c && *c) (*c)->turnOn();
    };
    overlay_->onDismissTip = [self] {
      if (auto c = self.lock(); c && *c) (*c)->dismissTip();
    };
  }
  // Its frame follows the scroll view it lies over, or the canvas it lies in.
  if (scroll && overlay_->parentWidget() == scroll->parentWidget()) {
    if (overlay_->geometry() != scroll->geometry()) overlay_->setGeometry(scroll->geometry());
  } else if (overlay_->parentWidget() == view && overlay_->geometry() != view->rect()) {
    overlay_->setGeometry(view->rect());
  }
  using namespace SpokenLabelPlacement;
  // Canvas points to overlay points: a scale and a translation, from where the canvas puts (0, 0) and (1, 1).
  const QPointF p0 = overlayPoint(view, *overlay_, canvas_->viewRect(QRectF(0, 0, 0, 0)).topLeft());
  const QPointF p1 = overlayPoint(view, *overlay_, canvas_->viewRect(QRectF(1, 1, 0, 0)).topLeft());
  const QTransform t(p1.x() - p0.x(), 0, 0, p1.y() - p0.y(), p0.x(), p0.y());
  const QRectF overlayBounds(0, 0, overlay_->width(), overlay_->height());
  QRectF viewArea = t.mapRect(canvas_->labelBounds()).intersected(overlayBounds);
  if (viewArea.width() < 40 || viewArea.height() < 40) viewArea = overlayBounds;
  const auto annotations = canvas_->spokenLabelAnnotations();
  std::vector<QRectF> viewTextBoxes;
  for (const QRectF& box : textBoxes(annotations)) viewTextBoxes.push_back(t.mapRect(box));
  std::vector<QRectF> reserved;
  for (const QRectF& r : canvas_->reservedRects()) {
    reserved.push_back(QRectF(overlayPoint(view, *overlay_, r.topLeft()), overlayPoint(view, *overlay_, r.bottomRight())).normalized());
  }

  SpokenLabelOverlayView::Content content;
  content.transform = t;
  for (const auto& session : sessions_) {
    const auto target = shape(session->shapeID());
    const auto anchor = target ? SpokenLabelPlacement::anchor(*target) : std::nullopt;
    if (!anchor) continue;
    const Anchor viewAnchor = applying(*anchor, t);
    std::optional<QRectF> previewRect;
    const QString words = session->words().trimmed();
    if (!words.isEmpty()) {
      if (const auto label = labelFor(*target, words)) {
        previewRect = t.mapRect(QRectF(label->startPoint, label->textBoxSize()));
        content.previews.push_back(*label);
      }
    }
    const QRectF capsule = capsuleFrame(viewAnchor, previewRect, viewTextBoxes, viewArea);
    content.capsules.push_back({session.get(), capsule,
                                session->phase() == SpokenLabelSession::Phase::transcribing, session->level()});
    if (session->phase() == SpokenLabelSession::Phase::listening && words.isEmpty() && session->guide) {
      const QSizeF size = SpokenLabelOverlayView::pillSize(*session->guide);
      const QRectF area = viewArea.adjusted(4, 4, -4, -4);
      const double w = size.width(), h = size.height();
      const QPointF candidates[] = {QPointF(capsule.right() + 6, capsule.center().y() - h / 2),
                                    QPointF(capsule.left() - 6 - w, capsule.center().y() - h / 2),
                                    QPointF(capsule.left(), capsule.top() - 6 - h), QPointF(capsule.left(), capsule.bottom() + 6)};
      const auto fits = [&](const QRectF& r) {
        const bool hitsText = std::any_of(viewTextBoxes.begin(), viewTextBoxes.end(), [&](const QRectF& b) { return b.intersects(r); });
        return area.contains(r) && !hitsText && !covers(viewAnchor, r);
      };
      const auto chosen = std::find_if(std::begin(candidates), std::end(candidates),
                                       [&](const QPointF& origin) { return fits(QRectF(origin, size)); });
      // None fits: the one above the capsule, moved into the area, so the guide is never lost.
      const QPointF origin = chosen != std::end(candidates) ? *chosen : clampedOrigin(QRectF(candidates[2], size), area);
      content.pills.push_back({*session->guide, QRectF(origin, size)});
    }
  }
  if (note_) {
    const QSizeF size = SpokenLabelOverlayView::pillSize(note_->text);
    const Anchor viewAnchor = applying(note_->anchor, t);
    std::vector<QRectF> obstacles = viewTextBoxes;
    obstacles.insert(obstacles.end(), reserved.begin(), reserved.end());
    // The other shapes too; the note's own shape is what it stands beside.
    const QRectF own = bounds(viewAnchor);
    for (const AnnotationItem& item : annotations) {
      if (const auto other = SpokenLabelPlacement::anchor(item)) {
        if (const QRectF box = bounds(applying(*other, t)); box != own) obstacles.push_back(box);
      }
    }
    content.pills.push_back({note_->text, noteFrame(viewAnchor, std::nullopt, size, obstacles, overlayBounds)});
  }
  if (tip_) {
    std::vector<QRectF> obstacles = viewTextBoxes;
    obstacles.insert(obstacles.end(), reserved.begin(), reserved.end());
    const std::optional<QRectF> stroke = tip_->stroke ? std::optional(t.mapRect(*tip_->stroke)) : std::nullopt;
    content.tip = noteFrame(applying(tip_->anchor, t), stroke, SpokenLabelOverlayView::tipSize(), obstacles, overlayBounds);
  }
  overlay_->apply(content);
}

}  // namespace pictavo

namespace pictavo {

SpokenLabelSettingsSwitch::SpokenLabelSettingsSwitch(AppSettings& settings, QWidget* parent)
    : SwitchControl(parent), settings_(settings) {
  setIdentifier(this, QStringLiteral("settings.speakAfterEachShape"));
  setAccessibleName(L10n::localized(QStringLiteral("Speak After Each Shape")));
  setOn(settings_.speakAfterEachShape());
  QPointer<SpokenLabelSettingsSwitch> self(this);
  observer_ = settings_.notificationCenter().addObserver(AppSettings::didChangeNotification(), [self](const Notification&) {
    MainQueue::async([self] {
      if (self) self->setOn(self->settings_.speakAfterEachShape());
    });
  });
  connect(this, &QAbstractButton::clicked, this, [this](bool on) { switched(on); });
}

SpokenLabelSettingsSwitch::~SpokenLabelSettingsSwitch() = default;

void SpokenLabelSettingsSwitch::switched(bool on) {
  settings_.setValue(AppSettingsKeys::speakAfterEachShape, on);
  if (on) SpokenLabelController::settingTurnedOn(settings_);
}

}  // namespace pictavo
