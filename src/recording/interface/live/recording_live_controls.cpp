#include "recording/interface/live/recording_live_controls.h"

#include "foundation/actions/app_action.h"
#include "foundation/actions/recording_hot_keys.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/feedback/notice_center.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/x11/raw_input_reader.h"
#include "platform/x11/secure_input_monitor.h"
#include "recording/interface/chrome/keystroke_formatter.h"
#include "recording/interface/chrome/recording_chrome_window.h"
#include "recording/interface/chrome/recording_click_rings.h"
#include "recording/interface/chrome/recording_frame_window.h"
#include "recording/interface/chrome/recording_keystroke_hud.h"
#include "recording/interface/live/microphone_watch.h"
#include "recording/interface/recording_access.h"
#include "recording/session/recording_engine.h"

#include <QTimer>

#include <cmath>

namespace pictavo {

struct RecordingLiveControls::State {
  Hooks hooks;
  RecordingOptions options;
  std::optional<RecordingTarget> target;
  std::unique_ptr<RecordingFrameWindow> frame;
  std::unique_ptr<RecordingClickRings> rings;
  std::unique_ptr<RecordingKeystrokeHUD> keystrokes;
  std::unique_ptr<QTimer> tick;
  x11::RawInputReader::Subscription input;
  std::unique_ptr<SecureInputMonitor> secureInput;
  std::unique_ptr<MicrophoneWatch> microphone;
  // Cleared when the controls go, so that input already on its way to the main thread is dropped.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);

  Phase phase() const { return hooks.phase ? hooks.phase() : Phase::idle; }
  RecordingEngine* engine() const { return hooks.engine ? hooks.engine() : nullptr; }
};

RecordingLiveControls::RecordingLiveControls(Hooks hooks, RecordingOptions options)
    : d_(std::make_unique<State>()) {
  d_->hooks = std::move(hooks);
  d_->options = std::move(options);
}

RecordingLiveControls::~RecordingLiveControls() { tearDown(false); }

void RecordingLiveControls::buildControls(const RecordingTarget& target) {
  d_->target = target;
  if (d_->options.recordsCamera() && d_->hooks.prepareCamera) d_->hooks.prepareCamera(target);
  if (!d_->frame) {
    d_->frame = std::make_unique<RecordingFrameWindow>(target.rect, RecordingFrameWindow::screenFrames());
    d_->frame->orderFront();
  }
}

void RecordingLiveControls::showRecordingChrome(const RecordingTarget& target) {
  buildControls(target);
  if (d_->options.showsCamera && d_->hooks.showCamera) d_->hooks.showCamera(target);
  if (d_->options.showsLiveClicks() && !d_->rings) {
    d_->rings = std::make_unique<RecordingClickRings>(RecordingClickRings::colorFor(d_->options.clickColor));
  }
  const auto& canListen = RecordingAccess::canListenToKeys();
  if (d_->options.showsLiveKeystrokes() && (!canListen || canListen()) && !d_->keystrokes) {
    d_->keystrokes = std::make_unique<RecordingKeystrokeHUD>(target.rect);
    d_->keystrokes->position(target.rect);
  }
  if (!d_->tick) {
    d_->tick = std::make_unique<QTimer>();
    d_->tick->setInterval(100);
    QObject::connect(d_->tick.get(), &QTimer::timeout, [this] { refreshPill(); });
    d_->tick->start();
  }
}

void RecordingLiveControls::startInputMonitors() {
  if (!d_->target) return;
  const auto& canListen = RecordingAccess::canListenToKeys();
  const bool keys = d_->options.showsKeystrokes && (!canListen || canListen());
  if (!d_->input && (d_->rings || keys)) {
    std::weak_ptr<bool> alive = d_->alive;
    x11::RawInputReader::ButtonHandler onButton;
    if (d_->rings) {
      onButton = [this, alive](const x11::RawInputReader::Button& event) {
        // Only presses of the left and right buttons on other programs' windows, like a global monitor.
        if (!event.pressed || event.onOwnWindow || (event.button != 1 && event.button != 3)) return;
        const QPointF point = RecordingChromeWindow::modelPoint(event.pixel);
        MainQueue::async([this, alive, point, button = int(event.button)] {
          if (alive.lock()) mousePressed(point, button);
        });
      };
    }
    x11::RawInputReader::KeyHandler onKey;
    if (keys) {
      d_->secureInput = SecureInputMonitor::start();
      onKey = [this, alive](const x11::RawInputReader::Key& event) {
        KeystrokePress press{event.keyCode, event.modifiers, event.characters, event.isRepeat};
        // Asked at the press, on the reader's thread: the focus may move before the main thread gets to it.
        const auto privacy = secureInputAnswer(event.activeProcess);
        MainQueue::async([this, alive, press, privacy] {
          if (alive.lock()) keyPressed(press, privacy);
        });
      };
    }
    d_->input = x11::RawInputReader::subscribe(std::move(onButton), std::move(onKey));
  }
  if (d_->options.microphoneID && d_->options.format == RecordingFormat::video && !d_->microphone) {
    std::weak_ptr<bool> alive = d_->alive;
    d_->microphone = MicrophoneWatch::start(*d_->options.microphoneID, [this, alive] {
      if (alive.lock()) microphoneDidDisconnect();
    });
  }
}

SecureInputMonitor::Answer RecordingLiveControls::secureInputAnswer(std::optional<std::uint32_t> activeProcess) const {
  return d_->secureInput ? d_->secureInput->answer(activeProcess) : SecureInputMonitor::Answer::unknown;
}

std::optional<KeyCombo> RecordingLiveControls::pauseShortcutFor(const std::optional<KeyCombo>& recordScreen,
                                                                const std::vector<KeyCombo>& allShortcuts) {
  if (!recordScreen || (recordScreen->modifiers & KeyCombo::shift) != 0) return std::nullopt;
  const KeyCombo candidate{recordScreen->keyCode, recordScreen->modifiers | KeyCombo::shift};
  for (const KeyCombo& taken : allShortcuts) {
    if (taken == candidate) return std::nullopt;
  }
  return candidate;
}

void RecordingLiveControls::registerPauseShortcut(RecordingHotKeys& hotKeys) {
  const AppSettings& settings = AppSettings::shared();
  std::vector<KeyCombo> all;
  for (const AppAction action : allCases<AppAction>()) {
    if (auto combo = settings.shortcut(action)) all.push_back(*combo);
  }
  const auto candidate = pauseShortcutFor(settings.shortcut(AppAction::recordScreen), all);
  if (!candidate) return;
  std::weak_ptr<bool> alive = d_->alive;
  const bool registered = hotKeys.register_(*candidate, [this, alive] {
    if (alive.lock() && d_->hooks.togglePause) d_->hooks.togglePause();
  });
  if (registered) pauseShortcut_ = candidate;
}

void RecordingLiveControls::setTarget(const RecordingTarget& target) {
  d_->target = target;
  if (d_->frame) d_->frame->setArea(target.rect);
  if (d_->keystrokes) d_->keystrokes->position(target.rect);
}

void RecordingLiveControls::setPaused(bool paused) {
  if (d_->frame) d_->frame->setPaused(paused);
}

void RecordingLiveControls::refreshPill() {}

std::vector<std::uint32_t> RecordingLiveControls::excludedWindowNumbers() const {
  std::vector<std::uint32_t> numbers;
  auto add = [&](std::optional<std::uint32_t> number) {
    if (number && *number > 0) numbers.push_back(*number);
  };
  if (d_->frame) add(d_->frame->windowNumber());
  if (d_->hooks.notesWindow) add(d_->hooks.notesWindow());
  if (d_->options.recordsCamera() && d_->hooks.cameraWindow) add(d_->hooks.cameraWindow());
  if (d_->hooks.sharePillWindow) add(d_->hooks.sharePillWindow());
  return numbers;
}

void RecordingLiveControls::tearDown(bool animated) {
  *d_->alive = false;
  d_->alive = std::make_shared<bool>(true);
  d_->input = {};
  d_->secureInput.reset();
  d_->microphone.reset();
  d_->tick.reset();
  if (d_->rings) d_->rings->removeAll();
  d_->rings.reset();
  if (d_->keystrokes) d_->keystrokes->close();
  d_->keystrokes.reset();
  if (d_->frame) d_->frame->close(animated);
  d_->frame.reset();
  pauseShortcut_.reset();
}

void RecordingLiveControls::keyPressed(const KeystrokePress& press, SecureInputMonitor::Answer privacy) {
  if (d_->phase() != Phase::recording || !d_->options.showsKeystrokes) return;
  if (d_->hooks.notesHaveFocus && d_->hooks.notesHaveFocus()) return;
  if (press.keyCode) {
    const KeyCombo combo{*press.keyCode, press.modifiers & KeyCombo::allModifiers};
    const AppSettings& settings = AppSettings::shared();
    if (combo == pauseShortcut_ || combo == settings.shortcut(AppAction::recordScreen) ||
        combo == settings.shortcut(AppAction::addRecordingMarker)) {
      return;
    }
  }
  if (privacy == SecureInputMonitor::Answer::secure) return;
  const bool combination = KeystrokeFormatter::isCombination(press.modifiers);
  RecordingEngine* engine = d_->engine();
  if (!combination && !press.isRepeat && engine) engine->noteTyping();
  // Without a word from the accessibility bus a plain key may be a password's: only combinations show. The
  // typing moment above carries no text, so it still counts.
  if (privacy == SecureInputMonitor::Answer::unknown && !combination) return;
  const auto text = KeystrokeFormatter::text(press, d_->options.keystrokeScope);
  if (!text) return;
  if (d_->keystrokes) {
    d_->keystrokes->show(*text, !combination && KeystrokeFormatter::characterCount(*text) == 1);
  }
  if (engine) engine->addKey(*text);
}

void RecordingLiveControls::mousePressed(QPointF point, int button) {
  if (button != 1 && button != 3) return;
  if (d_->phase() != Phase::recording || !d_->rings || !d_->target) return;
  if (!d_->target->rect.adjusted(-32, -32, 32, 32).contains(point)) return;
  d_->rings->show(point);
}

void RecordingLiveControls::microphoneDidDisconnect() {
  const Phase phase = d_->phase();
  if ((phase != Phase::recording && phase != Phase::paused) || !d_->options.microphoneID) return;
  d_->options.microphoneID.reset();
  refreshPill();
  Notice notice;
  notice.style = Notice::Style::warning;
  notice.title = QStringLiteral("The microphone was disconnected");
  notice.message =
      QStringLiteral("Recording goes on without it. Reconnect it and start a new recording to record your voice.");
  notice.key = QStringLiteral("recording.microphone");
  notice.autoDismiss = 10.0;
  NoticeCenter::shared().show(notice);
}

QPointF RecordingLiveControls::positionPill(const QRectF& area, const QRectF& card, const QRectF& content,
                                            const QRectF& visibleFrame) {
  const double x0 = std::round(area.center().x() - card.center().x());
  double y = area.y() - 12 - (card.y() + card.height());
  if (y + content.y() < visibleFrame.y() + 8) {
    const double bottom = std::max(visibleFrame.y() + 8, area.y() + 16);
    y = bottom - content.y();
  }
  const double x = std::max(visibleFrame.x() + 8 - content.x(),
                            std::min(x0, visibleFrame.x() + visibleFrame.width() - 8 - (content.x() + content.width())));
  return QPointF(x, y);
}

QWidget* RecordingLiveControls::pillPanel() const { return nullptr; }
RecordingFrameWindow* RecordingLiveControls::frameWindow() const { return d_->frame.get(); }
RecordingClickRings* RecordingLiveControls::clickRings() const { return d_->rings.get(); }
RecordingKeystrokeHUD* RecordingLiveControls::keystrokeHUD() const { return d_->keystrokes.get(); }

}  // namespace pictavo
