#pragma once

#include "capture/engine/recording/recording_models.h"
#include "foundation/actions/key_combo.h"
#include "recording/interface/coordinator/recording_state.h"

#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pictavo {

class RecordingEngine;

// What the recording coordinator puts on screen around one recording: the countdown card, the frame, the
// control pill with the live input around it, and the finishing card. The coordinator decides when; this
// draws. Every member does nothing by default, so a build without a piece still records. Main thread.
class RecordingChrome {
 public:
  enum class Phase { starting, recording, paused };

  struct KeyPress {
    KeyCombo combo;
    // None of Ctrl, Alt and Super held.
    bool plain = false;
    bool isRepeat = false;
    // The display text, none for a key that is not shown.
    std::optional<QString> text;
  };

  // What the pill's buttons and the live input ask of the coordinator.
  struct Controls {
    std::function<void()> pause, restart, discard, stop, marker;
    // A key pressed while recording; true when its text may be shown in the keystroke card.
    std::function<bool(const KeyPress&)> keyPressed;
    std::function<void()> microphoneDisconnected;
  };

  virtual ~RecordingChrome() = default;

  // Every change of state, after the coordinator's own handling (the speaker notes follow it).
  virtual void stateChanged(const RecordingState& /*state*/) {}
  // The speaker notes switched on or off from the setup bar: the choice is stored and the panel follows it.
  virtual void setNotesShown(bool /*shown*/) {}
  // The camera bubble over the source being chosen: kept, replaced or placed for `area` and `options`;
  // none closes it.
  virtual void previewCamera(const std::optional<QRectF>& /*area*/, const RecordingOptions& /*options*/) {}

  // The countdown card, centred on the area; Esc and Space answer through the callbacks.
  virtual void showCountdown(const QRectF& /*area*/, int /*seconds*/, std::function<void()> /*onCancel*/,
                             std::function<void()> /*onStartNow*/) {}
  virtual void setCountdown(int /*seconds*/) {}
  virtual void hideCountdown(bool /*animated*/) {}
  virtual std::uint32_t countdownWindow() const { return 0; }

  virtual void showFrame(const QRectF& /*area*/) {}
  virtual void setPaused(bool /*paused*/) {}

  // Built during the countdown, shown when writing starts, fed until the tear-down.
  virtual void buildControls(const RecordingTarget& /*target*/, const RecordingOptions& /*options*/,
                             Controls /*controls*/) {}
  virtual void showControls(const RecordingTarget& /*target*/, const RecordingOptions& /*options*/) {}
  virtual void refresh(Phase /*phase*/, double /*elapsed*/, float /*level*/) {}
  virtual void flashMarker() {}
  // Registers the pause shortcut until the tear-down and shows it on the pill; false when it is taken.
  virtual bool registerPauseShortcut(const KeyCombo& /*combo*/, std::function<void()> /*handler*/) { return false; }
  virtual void startInput(const RecordingTarget& /*target*/, const RecordingOptions& /*options*/) {}
  // The engine is writing: a camera recorded on its own track hands it its pictures and its place.
  virtual void engineStarted(RecordingEngine& /*engine*/) {}
  // The recorded window moved: the area is its new rectangle, `offset` how far its origin moved.
  virtual void areaMoved(const QRectF& /*area*/, QPointF /*offset*/) {}
  virtual std::optional<QRectF> pillCardFrame() const { return std::nullopt; }
  // Our windows the engine leaves out of the picture.
  virtual std::vector<std::uint32_t> excludedWindows() const { return {}; }
  virtual void tearDown(bool /*animated*/) {}

  // The finishing card, centred on the anchor (else low on the area's screen); progress none shows no figure.
  virtual void showFinishingCard(const std::optional<QRectF>& /*anchor*/, const QRectF& /*area*/,
                                 std::optional<double> /*progress*/) {}
  virtual void setFinishingProgress(std::optional<double> /*progress*/) {}
  virtual void hideFinishingCard() {}
};

}  // namespace pictavo
