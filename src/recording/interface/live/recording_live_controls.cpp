#include "recording/interface/live/recording_live_controls.h"

#include "foundation/actions/app_action.h"
#include "foundation/actions/recording_hot_keys.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/x11/raw_input_reader.h"
#include "recording/interface/chrome/keystroke_formatter.h"
#include "recording/interface/chrome/recording_chrome_window.h"
#include "recording/interface/chrome/recording_click_rings.h"
#include "recording/interface/chrome/recording_frame_window.h"
#include "recording/interface/chrome/recording_keystroke_hud.h"
#include "recording/interface/live/microphone_watch.h"
#include "recording/interface/pill/background_cursor.h"
#include "recording/interface/pill/recording_control_pill.h"
#include "recording/interface/recording_access.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace pictavo {
namespace {

// The privacy of the key being handed to the coordinator, for its `isSecureInput` hook.
std::optional<SecureInputMonitor::Answer>& liveKeyPrivacy() {
  static std::optional<SecureInputMonitor::Answer> privacy;
  return privacy;
}

// The visible frame of the first screen that meets the area, else the primary screen's, else the area.
QRectF liveVisibleFrame(const QRectF& area) {
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (RecordingChromeWindow::modelRect(screen->geometry()).intersects(area)) {
      return RecordingChromeWindow::modelRect(screen->availableGeometry());
    }
  }
  if (const QScreen* primary = QGuiApplication::primaryScreen()) {
    return RecordingChromeWindow::modelRect(primary->availableGeometry());
  }
  return area;
}

// A rectangle of a widget of height `height`, from Qt's orientation to the model's.
QRectF liveFlipped(const QRect& r, double height) { return QRectF(r.x(), height - r.y() - r.height(), r.width(), r.height()); }

}  // namespace

struct RecordingLiveControls::State {
  ExtraWindows extra;
  Controls controls;
  RecordingOptions options;
  std::optional<RecordingTarget> target;
  RecordingState state;
  std::unique_ptr<RecordingFrameWindow> frame;
  std::unique_ptr<HUDPanel> pillPanel;
  RecordingControlPill* pill = nullptr;  // owned by the panel
  std::unique_ptr<RecordingClickRings> rings;
  std::unique_ptr<RecordingKeystrokeHUD> keystrokes;
  std::unique_ptr<RecordingHotKeys> hotKeys;
  MainTimers::Handle hideNote;
  x11::RawInputReader::Subscription input;
  std::unique_ptr<SecureInputMonitor> secureInput;
  std::unique_ptr<MicrophoneWatch> microphone;
  // Replaced at every tear-down, so that input already on its way to the main thread is dropped.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

RecordingLiveControls::RecordingLiveControls(ExtraWindows extra) : d_(std::make_unique<State>()) {
  d_->extra = std::move(extra);
}

RecordingLiveControls::~RecordingLiveControls() { tearDown(false); }

void RecordingLiveControls::stateChanged(const RecordingState& state) { d_->state = state; }

void RecordingLiveControls::showFrame(const QRectF& area) {
  if (d_->frame) {
    d_->frame->setArea(area);
  } else {
    d_->frame = std::make_unique<RecordingFrameWindow>(area, RecordingFrameWindow::screenFrames());
  }
  d_->frame->orderFront();
}

void RecordingLiveControls::setPaused(bool paused) {
  if (d_->frame) d_->frame->setPaused(paused);
}

void RecordingLiveControls::buildControls(const RecordingTarget& target, const RecordingOptions& options,
                                          Controls controls) {
  d_->target = target;
  d_->options = options;
  d_->controls = std::move(controls);
  if (d_->pillPanel) return;
  const AppSettings& settings = AppSettings::shared();
  const auto recordScreen = settings.shortcut(AppAction::recordScreen);
  const auto marker = settings.shortcut(AppAction::addRecordingMarker);
  auto* pill = new RecordingControlPill(options, recordScreen ? std::optional(recordScreen->displayString())
                                                              : std::nullopt);
  std::weak_ptr<bool> alive = d_->alive;
  auto relay = [this, alive](std::function<void()> Controls::*member) {
    return [this, alive, member] {
      if (alive.lock() && d_->controls.*member) (d_->controls.*member)();
    };
  };
  pill->onPause = relay(&Controls::pause);
  pill->onRestart = relay(&Controls::restart);
  pill->onDiscard = relay(&Controls::discard);
  pill->onStop = relay(&Controls::stop);
  pill->onMarker = relay(&Controls::marker);
  if (marker) pill->setMarkerShortcut(marker->displayString());
  d_->pillPanel = std::make_unique<HUDPanel>(pill->size(), HUDPanel::statusBarLevel);
  // Listed before it is first mapped: no picture of the recording, its first included, shows the controls.
  d_->pillPanel->setKeptOutOfRecordings(true);
  d_->pillPanel->setContentView(pill);
  d_->pill = pill;
  pill->onResize = [this, alive] {
    if (alive.lock()) placePill();
  };
  placePill();
}

void RecordingLiveControls::placePill() {
  if (!d_->pillPanel || !d_->pill || !d_->target) return;
  const QRectF area = d_->target->rect;
  const double height = d_->pill->height();
  d_->pillPanel->resize(d_->pill->size());
  const QPointF origin = positionPill(area, liveFlipped(d_->pill->cardFrame(), height),
                                      liveFlipped(d_->pill->placementFrame(), height), liveVisibleFrame(area));
  d_->pillPanel->setGeometry(RecordingChromeWindow::qtRect(QRectF(origin, QSizeF(d_->pill->size()))));
  placeKeystrokeCard();
}

void RecordingLiveControls::placeKeystrokeCard() {
  if (!d_->keystrokes || !d_->target) return;
  d_->keystrokes->position(d_->target->rect,
                           pillCardFrame() ? std::optional(pillCardFrame()->y() + pillCardFrame()->height())
                                           : std::nullopt);
}

void RecordingLiveControls::showControls(const RecordingTarget& target, const RecordingOptions& options) {
  d_->target = target;
  d_->options = options;
  if (d_->pillPanel && d_->pill) {
    BackgroundCursor::set(true);
    d_->pillPanel->orderFrontRegardless();
    d_->pill->animateIn();
    d_->pill->setShowsNote(true);
    std::weak_ptr<bool> alive = d_->alive;
    d_->hideNote.cancel();
    d_->hideNote = MainTimers::shared().schedule(std::chrono::seconds(5), [this, alive] {
      if (alive.lock() && d_->pill) d_->pill->setShowsNote(false);
    });
  }
  const auto& seesClicks = RecordingAccess::canSeeClicks();
  if (options.showsLiveClicks() && seesClicks && !seesClicks()) {
    if (const auto& explain = RecordingAccess::explainInputAccess()) explain();
  } else if (options.showsLiveClicks() && !d_->rings) {
    d_->rings = std::make_unique<RecordingClickRings>(RecordingClickRings::colorFor(options.clickColor));
  }
  const auto& canListen = RecordingAccess::canListenToKeys();
  if (options.showsLiveKeystrokes() && (!canListen || canListen()) && !d_->keystrokes) {
    d_->keystrokes = std::make_unique<RecordingKeystrokeHUD>(target.rect);
    placeKeystrokeCard();
  }
}

void RecordingLiveControls::refresh(Phase phase, double elapsed, float level) {
  if (!d_->pill) return;
  using P = RecordingControlPill::Phase;
  d_->pill->update(phase == Phase::starting ? P::starting : phase == Phase::paused ? P::paused : P::recording,
                   elapsed, level);
}

void RecordingLiveControls::flashMarker() {
  if (d_->pill) d_->pill->flashMarker();
}

bool RecordingLiveControls::registerPauseShortcut(const KeyCombo& combo, std::function<void()> handler) {
  if (!d_->hotKeys) d_->hotKeys = std::make_unique<RecordingHotKeys>();
  if (!d_->hotKeys->register_(combo, std::move(handler))) return false;
  if (d_->pill) d_->pill->setPauseShortcut(combo.displayString());
  return true;
}

void RecordingLiveControls::startInput(const RecordingTarget& target, const RecordingOptions& options) {
  d_->target = target;
  d_->options = options;
  const auto& canListen = RecordingAccess::canListenToKeys();
  const bool keys = options.showsKeystrokes && (!canListen || canListen());
  std::weak_ptr<bool> alive = d_->alive;
  if (!d_->input && (d_->rings || keys)) {
    x11::RawInputReader::ButtonHandler onButton;
    if (d_->rings) {
      onButton = [this, alive](const x11::RawInputReader::Button& event) {
        // Left and right presses on other programs' windows, as a global monitor sees them.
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
        const KeystrokePress press{event.keyCode, event.modifiers, event.characters, event.isRepeat};
        // Asked at the press, on the reader's thread: the focus may move before the main thread gets to it.
        const auto privacy = secureInputAnswer(event.activeProcess);
        MainQueue::async([this, alive, press, privacy] {
          if (alive.lock()) keyPressed(press, privacy);
        });
      };
    }
    d_->input = x11::RawInputReader::subscribe(std::move(onButton), std::move(onKey));
  }
  if (options.microphoneID && options.format == RecordingFormat::video && !d_->microphone) {
    d_->microphone = MicrophoneWatch::start(*options.microphoneID, [this, alive] {
      if (alive.lock() && d_->controls.microphoneDisconnected) d_->controls.microphoneDisconnected();
    });
  }
}

SecureInputMonitor::Answer RecordingLiveControls::secureInputAnswer(std::optional<std::uint32_t> activeProcess) const {
  return d_->secureInput ? d_->secureInput->answer(activeProcess) : SecureInputMonitor::Answer::unknown;
}

std::optional<bool> RecordingLiveControls::isSecureInput() {
  const auto& privacy = liveKeyPrivacy();
  if (!privacy || *privacy == SecureInputMonitor::Answer::unknown) return std::nullopt;
  return *privacy == SecureInputMonitor::Answer::secure;
}

void RecordingLiveControls::keyPressed(const KeystrokePress& press, SecureInputMonitor::Answer privacy) {
  // Keys typed into the speaker notes are notes.
  if (d_->extra.notesHaveFocus && d_->extra.notesHaveFocus()) return;
  // Nothing of a password reaches the coordinator, whether or not its own check is wired.
  if (!d_->controls.keyPressed || privacy == SecureInputMonitor::Answer::secure) return;
  const bool combination = KeystrokeFormatter::isCombination(press.modifiers);
  const auto text = KeystrokeFormatter::text(press, d_->options.keystrokeScope);
  KeyPress key;
  key.combo = KeyCombo{press.keyCode.value_or(0xFFFF), press.modifiers & KeyCombo::allModifiers};
  key.plain = !combination;
  key.isRepeat = press.isRepeat;
  key.text = text;
  liveKeyPrivacy() = privacy;
  const bool shows = d_->controls.keyPressed(key);
  liveKeyPrivacy().reset();
  if (!shows || !text || !d_->keystrokes) return;
  d_->keystrokes->show(*text, !combination && KeystrokeFormatter::characterCount(*text) == 1);
}

void RecordingLiveControls::mousePressed(QPointF point, int button) {
  if (button != 1 && button != 3) return;
  if (!d_->state.is(RecordingState::Kind::recording) || !d_->rings || !d_->target) return;
  if (!d_->target->rect.adjusted(-32, -32, 32, 32).contains(point)) return;
  d_->rings->show(point);
}

void RecordingLiveControls::areaMoved(const QRectF& area, QPointF) {
  if (!d_->target) return;
  d_->target->rect = area;
  if (d_->frame) d_->frame->setArea(area);
  placePill();
  placeKeystrokeCard();
}

std::optional<QRectF> RecordingLiveControls::pillCardFrame() const {
  if (!d_->pillPanel || !d_->pill) return std::nullopt;
  const QRect card = d_->pill->cardFrame().translated(d_->pillPanel->geometry().topLeft());
  return RecordingChromeWindow::modelRect(card);
}

RecordingLiveControls::ExtraWindows& RecordingLiveControls::extraWindows() { return d_->extra; }

std::vector<std::uint32_t> RecordingLiveControls::excludedWindows() const {
  std::vector<std::uint32_t> numbers;
  auto add = [&](std::optional<std::uint32_t> number) {
    if (number && *number > 0) numbers.push_back(*number);
  };
  if (d_->frame) add(d_->frame->windowNumber());
  if (d_->pillPanel) add(std::uint32_t(d_->pillPanel->internalWinId()));
  if (d_->extra.notes) add(d_->extra.notes());
  if (d_->options.recordsCamera() && d_->extra.camera) add(d_->extra.camera());
  if (d_->extra.sharePill) add(d_->extra.sharePill());
  return numbers;
}

void RecordingLiveControls::tearDown(bool animated) {
  *d_->alive = false;
  d_->alive = std::make_shared<bool>(true);
  d_->input = {};
  d_->secureInput.reset();
  d_->microphone.reset();
  d_->hideNote.cancel();
  if (d_->hotKeys) d_->hotKeys->unregisterAll();
  d_->hotKeys.reset();
  if (d_->rings) d_->rings->removeAll();
  d_->rings.reset();
  if (d_->keystrokes) d_->keystrokes->close();
  d_->keystrokes.reset();
  d_->pill = nullptr;
  d_->pillPanel.reset();
  if (d_->frame) d_->frame->close(animated);
  d_->frame.reset();
  d_->controls = {};
  d_->target.reset();
}

QPointF RecordingLiveControls::positionPill(const QRectF& area, const QRectF& card, const QRectF& content,
                                            const QRectF& visibleFrame) {
  const double x0 = std::round(area.center().x() - card.center().x());
  double y = area.y() - 12 - (card.y() + card.height());
  if (y + content.y() < visibleFrame.y() + 8) {
    y = std::max(visibleFrame.y() + 8, area.y() + 16) - content.y();
  }
  const double right = visibleFrame.x() + visibleFrame.width() - 8 - (content.x() + content.width());
  return QPointF(std::max(visibleFrame.x() + 8 - content.x(), std::min(x0, right)), y);
}

HUDPanel* RecordingLiveControls::pillPanel() const { return d_->pillPanel.get(); }
RecordingControlPill* RecordingLiveControls::pill() const { return d_->pill; }
RecordingFrameWindow* RecordingLiveControls::frameWindow() const { return d_->frame.get(); }
RecordingClickRings* RecordingLiveControls::clickRings() const { return d_->rings.get(); }
RecordingKeystrokeHUD* RecordingLiveControls::keystrokeHUD() const { return d_->keystrokes.get(); }

}  // namespace pictavo
