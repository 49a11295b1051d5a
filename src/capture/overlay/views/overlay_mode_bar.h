#pragma once

#include "capture/overlay/hud/overlay_hud_bar.h"
#include "capture/session/model/selection_preset.h"
#include "foundation/actions/capture_mode.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <map>
#include <vector>

namespace pictavo {

class OverlayHUDButton;
class OverlaySlidingHighlight;

// The floating bar at the top of the capture overlay: the capture modes, step and screen recording, phone
// capture, delay, size preset, previous area, cursor switch and exit. It decides nothing: clicks go to the
// callbacks, and its owner changes its state through the setters, each of which updates it at once.
class OverlayModeBar : public OverlayHUDBar {
  Q_OBJECT

 public:
  static constexpr std::array<CaptureMode, 5> modes{CaptureMode::area, CaptureMode::window, CaptureMode::fullscreen,
                                                    CaptureMode::scrolling, CaptureMode::text};

  explicit OverlayModeBar(QWidget* parent = nullptr);

  std::function<void(CaptureMode)> onSelectMode;
  std::function<void()> onRecord;
  std::function<void()> onRecordScreen;
  // The delay and size buttons hand themselves over to anchor their menus.
  std::function<void(OverlayHUDButton*)> onDelay;
  std::function<void()> onToggleCursor;
  std::function<void()> onExit;

  // The phone button is shown only while this is set; the last-area and size buttons likewise.
  void setOnPhone(std::function<void()> handler);
  // Hides the buttons of modes that cannot work here.
  void leaveOut(const std::vector<CaptureMode>& modes);
  // Hides Record Steps where no clicks can be recorded.
  void leaveOutSteps();
  void setOnSize(std::function<void(OverlayHUDButton*)> handler);
  void setOnLastArea(std::function<void()> handler);

  CaptureMode mode() const { return mode_; }
  void setMode(CaptureMode mode);
  bool isRecordingScreen() const { return isRecordingScreen_; }
  void setRecordingScreen(bool recording);
  bool showsCursor() const { return showsCursor_; }
  void setShowsCursor(bool shows);
  const SelectionPreset& sizePreset() const { return sizePreset_; }
  void setSizePreset(const SelectionPreset& preset);
  double maximumWidth() const { return maximumWidth_; }
  void setMaximumWidth(double width);
  // Whole seconds; 0 reads "Delay Off".
  void setDelay(int seconds);

  OverlayHUDButton* modeButton(CaptureMode mode) const;
  OverlayHUDButton* recordButton() const { return recordButton_; }
  OverlayHUDButton* recordScreenButton() const { return recordScreenButton_; }
  OverlayHUDButton* phoneButton() const { return phoneButton_; }
  OverlayHUDButton* delayButton() const { return delayButton_; }
  OverlayHUDButton* sizeButton() const { return sizeButton_; }
  OverlayHUDButton* lastAreaButton() const { return lastAreaButton_; }
  OverlayHUDButton* cursorButton() const { return cursorButton_; }
  OverlayHUDButton* exitButton() const { return exitButton_; }
  OverlaySlidingHighlight* highlight() const { return highlight_; }

 private:
  OverlayHUDButton* makeButton(const QString& symbol, const QString& text, const QString& label, const QString& identifier);
  void updateButtons();
  void updateSizeButton();
  void fitToMaximumWidth();
  int layoutButtons();

  std::function<void()> onPhone_;
  std::function<void(OverlayHUDButton*)> onSize_;
  std::function<void()> onLastArea_;
  SelectionPreset sizePreset_ = SelectionPreset::free();
  CaptureMode mode_ = CaptureMode::area;
  double maximumWidth_ = std::numeric_limits<double>::max();
  bool isRecordingScreen_ = false;
  bool showsCursor_ = false;
  std::map<CaptureMode, OverlayHUDButton*> modeButtons_;
  OverlayHUDButton* recordButton_ = nullptr;
  OverlayHUDButton* recordScreenButton_ = nullptr;
  OverlayHUDButton* phoneButton_ = nullptr;
  OverlayHUDButton* delayButton_ = nullptr;
  OverlayHUDButton* sizeButton_ = nullptr;
  OverlayHUDButton* lastAreaButton_ = nullptr;
  OverlayHUDButton* cursorButton_ = nullptr;
  OverlayHUDButton* exitButton_ = nullptr;
  OverlaySlidingHighlight* highlight_ = nullptr;
};

}  // namespace pictavo
