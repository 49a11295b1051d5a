#pragma once

#include "capture/engine/recording/recording_models.h"
#include "capture/engine/screen_info.h"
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
// It takes the keyboard while open and gives it back on every way out. It ends (as a cancel) when its screen
// goes away or changes its scale, and a full-screen choice follows the pointer to another screen.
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
  // Where the pointer is, in model points; asked a few times a second while a full-screen choice is open.
  std::function<std::optional<QPointF>()> pointerLocation;

  // Opens the selection; an open one is closed first. `still`: the screen's picture to draw under the
  // overlay (for tests and when there is no compositing manager); none asks the capture engine for one.
  void begin(const Setup& setup, std::optional<QImage> still = std::nullopt);
  void close();
  bool isOpen() const;
  RecordingSelectionView* view() const;
  OverlayPanel* panel() const;

  static RecordingSelectionOverlay& shared();

 private:
  void open(const ScreenInfo& screen, std::optional<QImage> still);
  void screensChanged();
  void followPointer();

  KeyboardGrab* keyboard_;
  Setup setup_;
  std::optional<ScreenInfo> screen_;
  std::shared_ptr<void> screenWatch_;
  class QTimer* pointerWatch_ = nullptr;
  QPointer<OverlayPanel> panel_;
  QPointer<RecordingSelectionView> view_;
  std::shared_ptr<int> session_;
};

}  // namespace pictavo
