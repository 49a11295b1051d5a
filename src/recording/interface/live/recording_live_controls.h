#pragma once

#include "capture/engine/recording/recording_models.h"
#include "foundation/actions/key_combo.h"
#include "platform/x11/secure_input_monitor.h"

#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace pictavo {

class RecordingEngine;
class RecordingHotKeys;
class RecordingFrameWindow;
class RecordingClickRings;
class RecordingKeystrokeHUD;
struct KeystrokePress;

// What runs on screen and listens to the user while one recording is made: the control pill and its panel,
// the frame around the area, the click rings, the keystroke card, the pause shortcut, the clicks and keys
// handed to the engine, and the loss of the microphone. The recording coordinator owns one per recording and
// drives it; everything here reaches the coordinator only through `Hooks`. Main thread only.
class RecordingLiveControls {
 public:
  // The coordinator's state as the live input needs it.
  enum class Phase { idle, countdown, starting, recording, paused, stopping };

  struct Hooks {
    // The pill's buttons.
    std::function<void()> togglePause;
    std::function<void()> restart;
    std::function<void()> discard;
    std::function<void()> stop;  // a stop by the user
    std::function<void()> addMarker;
    // The coordinator's state at the moment of asking.
    std::function<Phase()> phase;
    // The current engine, or nullptr.
    std::function<RecordingEngine*()> engine;
    // The camera bubble: built for a recorded camera during the countdown, shown at the start, and its X
    // window (none while it has none) left out of the capture only while the camera is its own track.
    std::function<void(const RecordingTarget&)> prepareCamera;
    std::function<void(const RecordingTarget&)> showCamera;
    std::function<std::optional<std::uint32_t>()> cameraWindow;
    // The speaker-notes panel's X window, and whether it has the keyboard focus (keys typed there are notes).
    std::function<std::optional<std::uint32_t>()> notesWindow;
    std::function<bool()> notesHaveFocus;
    // The share progress window while it is visible.
    std::function<std::optional<std::uint32_t>()> sharePillWindow;
  };

  RecordingLiveControls(Hooks hooks, RecordingOptions options);
  ~RecordingLiveControls();
  RecordingLiveControls(const RecordingLiveControls&) = delete;
  RecordingLiveControls& operator=(const RecordingLiveControls&) = delete;

  // At the start of the countdown (or of a recording without one): the frame around the area, the camera
  // bubble when it is recorded, and the pill with its panel, not shown yet. Again safe at the start.
  void buildControls(const RecordingTarget& target);
  // When writing begins: shows the pill and the camera, makes the click rings, the keystroke card and the
  // 0.1 s refresh.
  void showRecordingChrome(const RecordingTarget& target);
  // Once writing has started and no quit waits: clicks, keys and the microphone watch.
  void startInputMonitors();
  // Once writing has started: Record Screen with Shift added, when free, pauses and resumes.
  void registerPauseShortcut(RecordingHotKeys& hotKeys);
  // The recorded area moved (a window recording follows its window).
  void setTarget(const RecordingTarget& target);
  // Pausing and resuming: the frame's colour follows.
  void setPaused(bool paused);
  // The pill's timer, level and phase from the engine; also every tick.
  void refreshPill();
  // The X windows the engine leaves out of the capture: frame, pill panel, notes, recorded camera, share pill.
  std::vector<std::uint32_t> excludedWindowNumbers() const;
  // Everything down: windows closed, monitors stopped, the timer ended. `animated` fades the frame out.
  void tearDown(bool animated);

  // The pause shortcut, once registered.
  std::optional<KeyCombo> pauseShortcut() const { return pauseShortcut_; }

  // The input as it arrives (public so that tests can feed it). `privacy`: whether password text had the
  // focus at the press.
  void keyPressed(const KeystrokePress& press, SecureInputMonitor::Answer privacy);
  // A press of X button `button` (1 left, 3 right) at a point in model points.
  void mousePressed(QPointF point, int button);
  void microphoneDidDisconnect();

  // Where the pill's panel goes, in model points (origin bottom-left, y up): the area, the pill's card and
  // content frames in panel coordinates, and the visible frame of the screen.
  static QPointF positionPill(const QRectF& area, const QRectF& card, const QRectF& content,
                              const QRectF& visibleFrame);
  // Record Screen with Shift added, unless it is unbound, already has Shift, or belongs to another action.
  static std::optional<KeyCombo> pauseShortcutFor(const std::optional<KeyCombo>& recordScreen,
                                                  const std::vector<KeyCombo>& allShortcuts);

  // The live windows, for tests and pictures.
  QWidget* pillPanel() const;
  RecordingFrameWindow* frameWindow() const;
  RecordingClickRings* clickRings() const;
  RecordingKeystrokeHUD* keystrokeHUD() const;

 private:
  struct State;
  SecureInputMonitor::Answer secureInputAnswer(std::optional<std::uint32_t> activeProcess) const;

  std::unique_ptr<State> d_;
  std::optional<KeyCombo> pauseShortcut_;
};

}  // namespace pictavo
