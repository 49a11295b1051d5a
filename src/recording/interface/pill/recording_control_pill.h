#pragma once

#include "capture/engine/recording/recording_models.h"
#include "foundation/widgets/timing/main_timers.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace pictavo {

class RecordingDotView;
class RecordingHUDCard;
class RecordingMeterView;
class RecordingPillButton;
class RecordingProgressView;

// The floating control bar of a running recording: status dot and state word (a "GIF" badge for a GIF),
// the timer (with the 30-second limit and a bar for a GIF), format and frame rate, the microphone level, and
// the marker, pause or resume, restart, discard and stop buttons; a smaller note card below it. The owner
// puts it in a panel, feeds `update` ten times a second and places the panel again on `onResize`.
// Frames are in the pill's own coordinates (Qt's, y down).
class RecordingControlPill : public QWidget {
  Q_OBJECT

 public:
  enum class Phase { starting, recording, paused };

  // `stopShortcut`: the display text of the shortcut that stops the recording, when there is one.
  RecordingControlPill(const RecordingOptions& options, const std::optional<QString>& stopShortcut,
                       QWidget* parent = nullptr);
  ~RecordingControlPill() override;

  std::function<void()> onPause;
  std::function<void()> onRestart;
  std::function<void()> onDiscard;
  std::function<void()> onStop;
  std::function<void()> onMarker;
  // Runs after every layout.
  std::function<void()> onResize;

  using QWidget::update;
  // The phase, the elapsed seconds and the microphone level (0...1). Cheap unless the look changes: at a
  // new phase, at 25 s of a GIF and at the first hour of a movie.
  void update(Phase phase, double elapsed, float level);

  bool showsNote() const { return showsNote_; }
  void setShowsNote(bool shows);
  const std::optional<QString>& pauseShortcut() const { return pauseShortcut_; }
  void setPauseShortcut(const std::optional<QString>& shortcut);
  const std::optional<QString>& markerShortcut() const { return markerShortcut_; }
  void setMarkerShortcut(const std::optional<QString>& shortcut);

  // The confirmation after a marker was added: a filled flag for 0.6 s after the last one.
  void flashMarker();
  // The appear animation after the panel is shown.
  void animateIn();

  QRect cardFrame() const;
  // The card, or both cards while the note shows.
  QRect contentFrame() const;
  // The card and the room of the note below it, whether the note shows or not: placed by it, the card stays
  // where it is when the note comes and goes.
  QRect placementFrame() const;

  Phase phase() const { return phase_; }
  double elapsed() const { return elapsed_; }
  const RecordingOptions& options() const { return options_; }
  bool isGIF() const { return options_.format == RecordingFormat::gif; }
  // A GIF within 5 s of its limit.
  bool nearLimit() const;

  RecordingHUDCard* card() const { return card_; }
  RecordingHUDCard* noteCard() const { return noteCard_; }
  RecordingDotView* dot() const { return dot_; }
  RecordingProgressView* progress() const { return progress_; }
  RecordingMeterView* meter() const { return meter_; }
  QLabel* stateLabel() const { return state_; }
  QLabel* timeLabel() const { return time_; }
  QLabel* detailLabel() const { return detail_; }
  QLabel* gifBadge() const { return gifBadge_; }
  QLabel* noteLabel() const { return note_; }
  RecordingPillButton* markerButton() const { return markerButton_; }
  RecordingPillButton* pauseButton() const { return pauseButton_; }
  RecordingPillButton* restartButton() const { return restartButton_; }
  RecordingPillButton* discardButton() const { return discardButton_; }
  RecordingPillButton* stopButton() const { return stopButton_; }
  // What a screen reader hears of the card: the timer, "Paused, <timer>" or "Starting…".
  QString accessibilityValue() const { return accessibilityValue_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct Look {
    Phase phase;
    bool nearLimit;
    bool hours;
    bool operator==(const Look&) const = default;
  };

  void applyLook(const Look& look);
  void applyPauseShortcut();
  void applyMarkerShortcut();
  void refreshAccessibilityValue();
  void layOut();
  void applyShape();

  RecordingOptions options_;
  Phase phase_ = Phase::recording;
  double elapsed_ = 0;
  RecordingHUDCard* card_;
  RecordingDotView* dot_;
  QLabel* state_;
  QLabel* time_;
  QLabel* detail_;
  QLabel* gifBadge_;
  RecordingProgressView* progress_;
  RecordingMeterView* meter_;
  RecordingHUDCard* noteCard_;
  QLabel* note_;
  RecordingPillButton* markerButton_;
  RecordingPillButton* pauseButton_;
  RecordingPillButton* restartButton_;
  RecordingPillButton* discardButton_;
  RecordingPillButton* stopButton_;
  std::optional<Look> shown_;
  bool showsNote_ = false;
  std::optional<QString> pauseShortcut_;
  std::optional<QString> markerShortcut_;
  MainTimers::Handle markerFlash_;
  QString accessibilityValue_;
};

}  // namespace pictavo
