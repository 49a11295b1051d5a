#pragma once

#include "capture/engine/recording/recording_models.h"

#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace pictavo {

class Label;
class OverlaySlidingHighlight;
class RecordingBarButton;
class RecordingBarSurface;

// The small dark panel above the setup bar's options button: frame rate, countdown and four switch rows,
// with a caution and "Allow…" while keystrokes lack their permission. It owns no settings: presses go out
// through the callbacks and the new state comes back through `update`.
class RecordingOptionsPopover : public QWidget {
  Q_OBJECT

 public:
  explicit RecordingOptionsPopover(QWidget* parent = nullptr);

  std::function<void(int)> onFrameRate;
  std::function<void(int)> onCountdown;
  std::function<void()> onToggleClicks;
  std::function<void()> onToggleKeys;
  std::function<void()> onToggleEditor;
  std::function<void()> onToggleNotes;
  std::function<void()> onAllowKeystrokes;

  void update(const RecordingOptions& options, bool keystrokesAllowed, bool opensEditor, bool showsNotes,
              const std::optional<QSize>& selectionPixelSize);
  std::vector<std::vector<RecordingBarButton*>> focusGroups() const;

  const std::vector<std::pair<int, RecordingBarButton*>>& frameRateButtons() const { return frameRateButtons_; }
  const std::vector<std::pair<int, RecordingBarButton*>>& countdownButtons() const { return countdownButtons_; }
  RecordingBarButton* clicksRow() const { return clicksRow_; }
  RecordingBarButton* keysRow() const { return keysRow_; }
  RecordingBarButton* editorRow() const { return editorRow_; }
  RecordingBarButton* notesRow() const { return notesRow_; }
  RecordingBarButton* allowButton() const { return allowButton_; }
  bool showsFrameRateNote() const { return showsFrameRateNote_; }
  bool showsWarning() const { return showsWarning_; }
  Label* frameRateNote() const { return frameRateNote_; }
  Label* warning() const { return warning_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void layOut();

  std::vector<std::pair<int, RecordingBarButton*>> frameRateButtons_;
  std::vector<std::pair<int, RecordingBarButton*>> countdownButtons_;
  RecordingBarButton* clicksRow_ = nullptr;
  RecordingBarButton* keysRow_ = nullptr;
  RecordingBarButton* editorRow_ = nullptr;
  RecordingBarButton* notesRow_ = nullptr;
  RecordingBarButton* allowButton_ = nullptr;
  Label* frameRateLabel_ = nullptr;
  Label* frameRateNote_ = nullptr;
  Label* countdownLabel_ = nullptr;
  Label* warning_ = nullptr;
  RecordingBarSurface* surface_ = nullptr;
  OverlaySlidingHighlight* frameRateKnob_ = nullptr;
  OverlaySlidingHighlight* countdownKnob_ = nullptr;
  bool showsFrameRateNote_ = false;
  bool showsWarning_ = false;
  int shownRate_ = 0;
  int countdown_ = 0;
};

}  // namespace pictavo
