#pragma once

#include "annotate/appearance_preset.h"
#include "annotate/video_look.h"
#include "foundation/widgets/timing/main_timers.h"
#include "media/scene/video_bubble.h"
#include "media/scene/video_overlay_styles.h"

#include <QImage>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QMenu;

namespace pictavo {

class AppSettings;
class EditorPillButton;
class Label;
class OBButton;
class SegmentedControl;
class StackView;
class SwatchButton;
class SwitchControl;
class SymbolButton;
class VideoAreaPad;
class VideoBackdropSwatch;
class VideoSliderRow;

// The Look pane: backdrop, shape, crop, device frame, padding, corners and shadow; the drawn pointer, click rings
// and sounds, key cards, the camera bubble and motion blur; built-in and saved looks. It keeps copies of what it
// shows; every change is reported through a callback and the editor's refresh shows what the edit now holds.
class VideoLookPane : public QWidget {
  Q_OBJECT

 public:
  // What a recording offers for the pointer (and, alike, for the keys).
  enum class Pointer { none, inVideo, drawable };
  // Preset files through the editor's save and open panels; unset, the menu items say they are not available.
  struct PresetFiles {
    std::function<void(const AppearancePreset&, QWidget* window)> exportPreset;
    std::function<void(QWidget* window, std::function<void(const AppearancePreset&)> imported)> chooseImport;
  };

  explicit VideoLookPane(AppSettings& settings, QWidget* parent = nullptr);
  ~VideoLookPane() override;

  std::function<void(const VideoLook&, bool)> onLook;
  std::function<void(const std::optional<VideoCursorStyle>&, bool)> onCursor;
  std::function<void(const std::optional<VideoClickStyle>&)> onRings;
  std::function<void(bool)> onClickSounds;
  std::function<void(double, bool)> onMotionBlur;
  std::function<void(const std::optional<VideoKeysStyle>&, bool)> onKeys;
  std::function<void(const VideoBubble&, bool)> onBubble;
  std::function<void(const std::optional<QRectF>&, bool)> onCrop;
  std::function<void()> onSaveDefault;
  PresetFiles presetFiles;

  // Stores the values and refreshes every control; reports nothing.
  void update(const VideoLook& look, const std::optional<VideoCursorStyle>& cursor, Pointer pointer,
              double motionBlur, QSizeF canvas, const std::optional<VideoClickStyle>& clicks, bool ringsAvailable,
              std::optional<bool> clickSounds, const std::optional<VideoKeysStyle>& keys, Pointer keysState,
              const std::optional<VideoBubble>& bubble, const std::optional<VideoDevice>& recordedDevice);
  void setCrop(const std::optional<QRectF>& crop, const QImage& picture, QSizeF sourceSize);
  // Delivers a pending custom colour at once and lets go of the colour panel (the editor window closes).
  void finishColorEditing();

  // The custom colour the panel reports, live; the final report follows 0.4 s after the last.
  void colorChosen(const QColor& color);
  void setBackground(const std::optional<QString>& background, bool live);
  void applyBuiltIn(int index);
  // The saved-looks menu as it opens now: Save, Import, Export, then the saved looks and their Delete submenu.
  QMenu* makeSavedPresetsMenu();
  void saveLookPreset();
  // Saves under `name`; false (with the refusal shown) when the store refuses it.
  bool saveLookPresetNamed(const QString& name);
  // By the position and name the menu was made with: nothing when the list changed meanwhile.
  void chooseSavedPreset(int index, const QString& name);
  void deleteLookPreset(int index, const QString& name);
  void importLookPreset();
  void exportLookPreset();

  const VideoLook& look() const { return look_; }
  const QString& ringColor() const { return ringColor_; }
  bool hasPendingColor() const { return colorCommit_.isPending(); }

  const std::vector<EditorPillButton*>& presetButtons() const { return presetButtons_; }
  EditorPillButton* savedPresetsButton() const { return savedPresetsButton_; }
  const std::vector<VideoBackdropSwatch*>& swatches() const { return swatches_; }
  SymbolButton* customSwatch() const { return customSwatch_; }
  SegmentedControl* aspectControl() const { return aspectControl_; }
  QComboBox* framingPopup() const { return framingPopup_; }
  SwitchControl* deviceSwitch() const { return deviceSwitch_; }
  QWidget* deviceRow() const { return deviceRow_; }
  QWidget* deviceColors() const { return deviceColors_; }
  const std::vector<SwatchButton*>& deviceSwatches() const { return deviceSwatches_; }
  VideoSliderRow* padding() const { return padding_; }
  VideoSliderRow* roundness() const { return roundness_; }
  VideoSliderRow* shadowRow() const { return shadowRow_; }
  VideoAreaPad* cropPad() const { return cropPad_; }
  Label* cropSize() const { return cropSize_; }
  OBButton* cropReset() const { return cropReset_; }

  Label* pointerTitle() const { return pointerTitle_; }
  Label* pointerNote() const { return pointerNote_; }
  SwitchControl* pointerSwitch() const { return pointerSwitch_; }
  VideoSliderRow* pointerSize() const { return pointerSize_; }
  QCheckBox* pointerIdle() const { return pointerIdle_; }
  QComboBox* pointerEnding() const { return pointerEnding_; }
  SwitchControl* ringsSwitch() const { return ringsSwitch_; }
  const std::vector<SwatchButton*>& ringSwatches() const { return ringSwatches_; }
  QCheckBox* clickSounds() const { return clickSounds_; }
  Label* keysNote() const { return keysNote_; }
  SwitchControl* keysSwitch() const { return keysSwitch_; }
  VideoSliderRow* keysSize() const { return keysSize_; }
  SwitchControl* cameraSwitch() const { return cameraSwitch_; }
  SegmentedControl* cameraShape() const { return cameraShape_; }
  VideoSliderRow* cameraSize() const { return cameraSize_; }
  SegmentedControl* cameraCorner() const { return cameraCorner_; }
  const QList<QWidget*>& cameraViews() const { return cameraViews_; }
  VideoSliderRow* motionBlur() const { return motionBlur_; }

 private:
  void build();
  QWidget* buildPresets();
  QWidget* buildBackground();
  QWidget* buildShape();
  QWidget* buildCrop();
  void buildDevice();
  void buildPointer();
  void buildRings();
  void buildKeys();
  void buildCamera();
  void reportLook(const VideoLook& look, bool live);
  void refreshLook();
  void updatePointer(Pointer state);
  void updateRings(bool available);
  void updateKeys(Pointer state);
  void updateCamera();
  void changeCursor(const std::function<void(VideoCursorStyle&)>& change, bool live);
  void changeBubble(const std::function<void(VideoBubble&)>& change, bool live);
  void openColorPanel();
  void showCropSize(const std::optional<QRectF>& crop);

  AppSettings& settings_;
  QString ringColor_;
  VideoLook look_;
  std::optional<VideoCursorStyle> cursor_;
  std::optional<VideoDevice> recordedDevice_;
  QSizeF source_{16, 9};
  std::optional<VideoClickStyle> rings_;
  std::optional<VideoKeysStyle> keys_;
  std::optional<VideoBubble> bubble_;
  QSizeF canvas_{16, 9};
  bool ownsColorPanel_ = false;
  MainTimers::Handle colorCommit_;

  std::vector<EditorPillButton*> presetButtons_;
  EditorPillButton* savedPresetsButton_ = nullptr;
  std::vector<VideoBackdropSwatch*> swatches_;
  SymbolButton* customSwatch_ = nullptr;
  SegmentedControl* aspectControl_ = nullptr;
  QComboBox* framingPopup_ = nullptr;
  SwitchControl* deviceSwitch_ = nullptr;
  QWidget* deviceRow_ = nullptr;
  std::vector<SwatchButton*> deviceSwatches_;
  QWidget* deviceColors_ = nullptr;
  VideoSliderRow* padding_ = nullptr;
  VideoSliderRow* roundness_ = nullptr;
  VideoSliderRow* shadowRow_ = nullptr;
  VideoAreaPad* cropPad_ = nullptr;
  Label* cropSize_ = nullptr;
  OBButton* cropReset_ = nullptr;
  EditorPillButton* saveDefault_ = nullptr;

  Label* pointerTitle_ = nullptr;
  Label* pointerNote_ = nullptr;
  SwitchControl* pointerSwitch_ = nullptr;
  QWidget* pointerRow_ = nullptr;
  VideoSliderRow* pointerSize_ = nullptr;
  VideoSliderRow* pointerSmoothing_ = nullptr;
  QCheckBox* pointerIdle_ = nullptr;
  QCheckBox* pointerPulse_ = nullptr;
  QComboBox* pointerEnding_ = nullptr;
  QWidget* pointerEndingRow_ = nullptr;
  SwitchControl* ringsSwitch_ = nullptr;
  QWidget* ringsRow_ = nullptr;
  std::vector<SwatchButton*> ringSwatches_;
  QWidget* ringColors_ = nullptr;
  QCheckBox* clickSounds_ = nullptr;
  Label* keysTitle_ = nullptr;
  Label* keysNote_ = nullptr;
  SwitchControl* keysSwitch_ = nullptr;
  QWidget* keysRow_ = nullptr;
  VideoSliderRow* keysSize_ = nullptr;
  SegmentedControl* keysPosition_ = nullptr;
  QWidget* keysPositionRow_ = nullptr;
  Label* cameraTitle_ = nullptr;
  SwitchControl* cameraSwitch_ = nullptr;
  QWidget* cameraRow_ = nullptr;
  SegmentedControl* cameraShape_ = nullptr;
  VideoSliderRow* cameraSize_ = nullptr;
  VideoSliderRow* cameraZoomed_ = nullptr;
  SegmentedControl* cameraCorner_ = nullptr;
  QWidget* cameraCornerRow_ = nullptr;
  QCheckBox* cameraMirror_ = nullptr;
  Label* cameraNote_ = nullptr;
  QList<QWidget*> cameraViews_;
  Label* motionTitle_ = nullptr;
  VideoSliderRow* motionBlur_ = nullptr;
  Label* motionNote_ = nullptr;
};

}  // namespace pictavo
