#pragma once

#include "capture/engine/recording/recording_models.h"
#include "capture/overlay/hud/overlay_hud_bar.h"
#include "capture/overlay/hud/recording_bar_button.h"
#include "recording/interface/recording_choice_menu.h"
#include "recording/interface/recording_focus_ring.h"
#include "recording/interface/recording_options_popover.h"
#include "recording/interface/recording_devices.h"

#include <QPointer>
#include <QSize>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pictavo {

class MicrophoneLevelMonitor;
class OverlaySlidingHighlight;
class RecordingBarMeter;
class RecordingBarSurface;
class RecordingBlurView;

// The dark bar at the bottom of the source selection: cancel, the three target tiles, camera, microphone
// with its live level, system sound, MP4/GIF, the options popover and Record. It keeps a working copy of
// the options and reports every change; it never writes settings. Menus and the popover open as siblings
// in its parent, so they can reach beyond it.
class RecordingSetupBar : public OverlayHUDBar {
  Q_OBJECT

 public:
  enum class Target { fullScreen, window, area };
  enum class MenuKind { options, camera, microphone, windowSize };

  RecordingSetupBar(RecordingOptions options, bool keystrokesAllowed, std::vector<RecordingDevices::Device> microphones,
                    std::vector<RecordingDevices::Device> cameras, QWidget* parent = nullptr);
  ~RecordingSetupBar() override;

  Target target() const { return target_; }
  void setTarget(Target target);
  // Where the display server lists no windows the Window tile is left out.
  bool offersWindows() const { return offersWindows_; }
  void setOffersWindows(bool offers);
  bool canStart() const { return canStart_; }
  void setCanStart(bool canStart);
  const RecordingOptions& options() const { return options_; }
  bool keystrokesAllowed() const { return keystrokesAllowed_; }
  bool opensEditor() const { return opensEditor_; }
  void setOpensEditor(bool opens);
  bool showsNotes() const { return showsNotes_; }
  void setShowsNotes(bool shows);
  const std::optional<QSize>& selectionPixelSize() const { return selectionPixelSize_; }
  void setSelectionPixelSize(const std::optional<QSize>& size);
  // Newer device lists (from a background listing); the microphone pill's slot keeps its first width.
  void setDevices(std::vector<RecordingDevices::Device> microphones, std::vector<RecordingDevices::Device> cameras);

  std::function<void(Target)> onChooseTarget;
  std::function<void(const RecordingOptions&)> onChange;
  std::function<void(bool)> onToggleEditor;
  std::function<void(bool)> onToggleNotes;
  std::function<void()> onStart;
  std::function<void()> onCancel;
  std::function<void()> onAllowKeystrokes;
  std::function<void()> onOpenSettings;

  void refresh();
  void dismissMenus();
  void closeMenus(bool returnFocus);
  // The open menu, else the open popover, else none.
  QWidget* activePanel() const;
  std::optional<MenuKind> openMenuKind() const { return openMenuKind_; }
  RecordingChoiceMenu* openMenu() const { return openMenu_; }
  RecordingOptionsPopover* optionsPopover() const { return optionsPopover_; }
  // Opens a menu made by `build` under `anchor` (in the parent's coordinates); again for the open kind closes it.
  void showMenu(MenuKind kind, const QRect& anchor, const std::function<RecordingChoiceMenu*()>& build);

  void moveFocus(bool backward);
  bool moveFocusWithinGroup(int step);
  bool pressFocused();
  void updateFocusRing();
  RecordingBarButton* focusedButton() const { return focusedButton_; }
  RecordingFocusRing* focusRing() const { return focusRing_; }
  void animateIn();

  QString cameraTitle() const;
  // Off, or on for the default camera after a listing found none.
  bool showsNoCamera() const;
  void showLevel(float level);
  MicrophoneLevelMonitor* levelMonitor() const { return levelMonitor_.get(); }

  // Whether 120 fps fits a recording of that size; an absent size fits.
  static bool fits120(const std::optional<QSize>& size);

  RecordingBarButton* cancelButton() const { return cancelButton_; }
  RecordingBarButton* fullScreenTile() const { return fullScreenTile_; }
  RecordingBarButton* windowTile() const { return windowTile_; }
  RecordingBarButton* areaTile() const { return areaTile_; }
  RecordingBarButton* cameraPill() const { return cameraPill_; }
  RecordingBarButton* microphonePill() const { return microphonePill_; }
  RecordingBarButton* soundToggle() const { return soundToggle_; }
  RecordingBarButton* videoSegment() const { return videoSegment_; }
  RecordingBarButton* gifSegment() const { return gifSegment_; }
  RecordingBarButton* optionsButton() const { return optionsButton_; }
  RecordingBarButton* startButton() const { return startButton_; }
  RecordingBarMeter* meter() const { return meter_; }
  RecordingBarSurface* surface() const { return surface_; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void build();
  void layOut();
  void changeOptions(const std::function<void(RecordingOptions&)>& change, bool closesMenus = true);
  void chooseTarget(Target target);
  void chooseFullScreen();
  void chooseWindow();
  void chooseArea();
  void chooseVideo();
  void chooseGIF();
  void toggleSound();
  void onCancelPressed();
  void onStartPressed();
  void showCameras();
  void showMicrophones();
  void showDeviceMenu(MenuKind kind);
  RecordingChoiceMenu* cameraMenu();
  RecordingChoiceMenu* microphoneMenu();
  void placeAndShow(RecordingChoiceMenu* menu, MenuKind kind, const QRect& anchor, bool belowAnchor);
  void showOptions();
  void positionOptionsPopover(RecordingOptionsPopover* popover);
  void updatePopover();
  void updateLevelMonitor();
  std::vector<std::vector<RecordingBarButton*>> focusGroups() const;
  void focusGroup(const std::vector<RecordingBarButton*>& group);

  Target target_ = Target::window;
  bool canStart_ = false;
  RecordingOptions options_;
  bool keystrokesAllowed_;
  bool opensEditor_ = false;
  bool showsNotes_ = false;
  std::optional<QSize> selectionPixelSize_;
  std::vector<RecordingDevices::Device> microphones_;
  std::vector<RecordingDevices::Device> cameras_;

  QPointer<RecordingChoiceMenu> openMenu_;
  QPointer<RecordingOptionsPopover> optionsPopover_;
  std::optional<MenuKind> openMenuKind_;
  std::unique_ptr<MicrophoneLevelMonitor> levelMonitor_;
  QTimer* levelTimer_ = nullptr;

  RecordingBlurView* blur_ = nullptr;
  RecordingBarSurface* surface_ = nullptr;
  OverlaySlidingHighlight* tileHighlight_ = nullptr;
  OverlaySlidingHighlight* formatKnob_ = nullptr;
  RecordingBarButton* cancelButton_ = nullptr;
  RecordingBarButton* fullScreenTile_ = nullptr;
  bool offersWindows_ = true;
  RecordingBarButton* windowTile_ = nullptr;
  RecordingBarButton* areaTile_ = nullptr;
  RecordingBarButton* cameraPill_ = nullptr;
  RecordingBarButton* microphonePill_ = nullptr;
  RecordingBarMeter* meter_ = nullptr;
  QPointer<RecordingBarButton> focusedButton_;
  QPointer<RecordingFocusRing> focusRing_;
  RecordingBarButton* soundToggle_ = nullptr;
  RecordingBarButton* videoSegment_ = nullptr;
  RecordingBarButton* gifSegment_ = nullptr;
  RecordingBarButton* optionsButton_ = nullptr;
  RecordingBarButton* startButton_ = nullptr;
};

}  // namespace pictavo
