#pragma once

#include "capture/engine/recording/recording_models.h"
#include "recording/session/recording_last_source.h"

#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace pictavo {

class KeyboardGrab;
class OverlayPanel;
class RecordingSelectionView;

// One source selection on the screen under the pointer: an overlay panel holding the selection view,
// drawn over a still picture of the screen when no compositing manager can show the screen through it.
// It takes the keyboard while open and gives it back on every way out.
class RecordingSelectionOverlay {
 public:
  struct Setup {
    RecordingOptions options;
    bool keystrokesAllowed = true;
    std::optional<RecordingLastSource> lastSource;
  };

  explicit RecordingSelectionOverlay(KeyboardGrab* keyboard = nullptr);
  ~RecordingSelectionOverlay();
  RecordingSelectionOverlay(const RecordingSelectionOverlay&) = delete;
  RecordingSelectionOverlay& operator=(const RecordingSelectionOverlay&) = delete;

  // The chosen target (the panel is closed before it is called), or leaving.
  std::function<void(const RecordingTarget&)> onStart;
  std::function<void()> onCancel;
  // Every options change from the bar.
  std::function<void(const RecordingOptions&)> onChange;

  // Opens the selection; an open one is closed first. `still`: the screen's picture to draw under the
  // overlay (for tests and when there is no compositing manager); none asks the capture engine for one.
  void begin(const Setup& setup, std::optional<QImage> still = std::nullopt);
  void close();
  bool isOpen() const;
  RecordingSelectionView* view() const;
  OverlayPanel* panel() const;

  static RecordingSelectionOverlay& shared();

 private:
  KeyboardGrab* keyboard_;
  QPointer<OverlayPanel> panel_;
  QPointer<RecordingSelectionView> view_;
  std::shared_ptr<int> session_;
};

}  // namespace pictavo
