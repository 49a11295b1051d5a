#pragma once

#include "platform/x11/secure_input_monitor.h"
#include "recording/interface/coordinator/recording_chrome.h"

#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace pictavo {

class HUDPanel;
class RecordingClickRings;
class RecordingControlPill;
class RecordingFrameWindow;
class RecordingKeystrokeHUD;
struct KeystrokePress;

// What runs on screen and listens to the user while one recording is made: the frame around the area, the
// control pill in its panel, the click rings, the keystroke card, the pause shortcut, the session's clicks and
// keys, and the loss of the microphone. The recording coordinator drives it as its chrome; the countdown and
// the finishing card are not drawn here. Main thread only.
class RecordingLiveControls : public RecordingChrome {
 public:
  // Windows of other parts that the capture leaves out too (the speaker notes, a camera recorded as its own
  // track, the share progress); none while they have no window.
  struct ExtraWindows {
    std::function<std::optional<std::uint32_t>()> notes;
    std::function<bool()> notesHaveFocus;
    std::function<std::optional<std::uint32_t>()> camera;
    std::function<std::optional<std::uint32_t>()> sharePill;

    // Every seam by name, for the start-up check that each is filled or waits for a named subsystem.
    template <class V>
    void forEachHook(V&& visit) {
      visit("notes", notes);
      visit("notesHaveFocus", notesHaveFocus);
      visit("camera", camera);
      visit("sharePill", sharePill);
    }
  };

  explicit RecordingLiveControls(ExtraWindows extra = {});
  ~RecordingLiveControls() override;

  void stateChanged(const RecordingState& state) override;
  void showFrame(const QRectF& area) override;
  void setPaused(bool paused) override;
  void buildControls(const RecordingTarget& target, const RecordingOptions& options, Controls controls) override;
  void showControls(const RecordingTarget& target, const RecordingOptions& options) override;
  void refresh(Phase phase, double elapsed, float level) override;
  void flashMarker() override;
  bool registerPauseShortcut(const KeyCombo& combo, std::function<void()> handler) override;
  void startInput(const RecordingTarget& target, const RecordingOptions& options) override;
  void areaMoved(const QRectF& area, QPointF offset) override;
  std::optional<QRectF> pillCardFrame() const override;
  std::vector<std::uint32_t> excludedWindows() const override;
  void tearDown(bool animated) override;

  // The input as it arrives (public so that tests can feed it). `privacy`: whether password text had the
  // focus at the press.
  void keyPressed(const KeystrokePress& press, SecureInputMonitor::Answer privacy);
  // A press of X button `button` (1 left, 3 right) at a point in model points.
  void mousePressed(QPointF point, int button);

  // For the coordinator's `isSecureInput`: the answer for the key being handed over, none when it cannot be
  // told (and outside a key).
  static std::optional<bool> isSecureInput();

  // Where the pill's panel goes, in model points (origin bottom-left, y up): the area, the pill's card and
  // content frames in the panel (model orientation), and the visible frame of the screen.
  static QPointF positionPill(const QRectF& area, const QRectF& card, const QRectF& content,
                              const QRectF& visibleFrame);

  // The other parts' windows; the shell fills the share pill's at start-up.
  ExtraWindows& extraWindows();

  // The live windows, for tests and pictures.
  HUDPanel* pillPanel() const;
  RecordingControlPill* pill() const;
  RecordingFrameWindow* frameWindow() const;
  RecordingClickRings* clickRings() const;
  RecordingKeystrokeHUD* keystrokeHUD() const;

 private:
  struct State;
  SecureInputMonitor::Answer secureInputAnswer(std::optional<std::uint32_t> activeProcess) const;
  void placePill();
  void placeKeystrokeCard();

  std::unique_ptr<State> d_;
};

}  // namespace pictavo
