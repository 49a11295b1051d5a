#pragma once

#include "annotate/beautify_style.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QKeyEvent;
class QComboBox;
class QSlider;
class QVBoxLayout;

namespace pictavo {

class SwitchControl;
class EditorAlignmentButton;
class EditorBackgroundSwatch;
class EditorCanvas;
class EditorPillButton;
class Label;
class StackView;
class SwatchButton;
class SymbolButton;

// The Beautify tab: frames the capture on a background. It keeps no style of its own: every control reads
// the canvas's document and writes through the canvas's commands, then the pane re-reads everything.
class EditorBeautifyPane final : public QWidget {
  Q_OBJECT

 public:
  // Sliders hold tenths, so a shadow of 0.125 sits at 12.5.
  static constexpr int sliderSteps = 10;

  explicit EditorBeautifyPane(EditorCanvas& canvas, QWidget* parent = nullptr);
  ~EditorBeautifyPane() override;

  // The document's style, else the saved default.
  BeautifyStyle currentStyle() const;
  bool backgroundOn() const;
  void refresh();

  // Actions: background and layout.
  void toggleEnabled();
  void windowShadowToggled();
  void backgroundChosen(int index);
  void openBackgroundPanel();
  void customBackgroundChosen(const QColor& color);
  void wallpaperChosen(int position);
  void ratioChosen();
  void sliderMoved(QSlider* slider);
  void sliderReleased();
  void alignmentChosen(int tag);
  void autoBalance();
  // Actions: presets.
  void presetChosen(int index);
  void savedPresetChosen(int index);
  void askPresetName();
  // The saving of a named preset once the alert answered "Save"; false when nothing was saved.
  bool savePresetNamed(const QString& typed);
  void deleteSavedPreset(int index);
  void exportSavedPreset(int index);
  void saveAsDefault();
  void importAppearance();
  // An imported preset coming back from the import.
  void presetImported(const BeautifyStyle& style);
  void exportAppearance();
  void autoApplyChanged();
  void autoWindowsOnlyChanged();
  // Actions: pictures.
  void chooseBackgroundImage();
  // A picture file the user chose: decoded at the background's size, never whole.
  void useBackgroundFile(const std::filesystem::path& file);
  bool applyBackgroundPicture(const QImage& picture);
  void desktopChosen();
  void loadDesktopThumbnail();

  // Views, for tests and pictures.
  SwitchControl* enabledSwitch() const { return enabledSwitch_; }
  SwitchControl* windowShadowSwitch() const { return windowShadowSwitch_; }
  QWidget* windowShadowRow() const { return windowShadowRow_; }
  Label* windowShadowNote() const { return windowShadowNote_; }
  const std::vector<SwatchButton*>& backgroundSwatches() const { return backgroundSwatches_; }
  SymbolButton* customBackground() const { return customBackground_; }
  const std::vector<EditorBackgroundSwatch*>& wallpaperSwatches() const { return wallpaperSwatches_; }
  EditorBackgroundSwatch* imageBackground() const { return imageBackground_; }
  EditorBackgroundSwatch* desktopBackground() const { return desktopBackground_; }
  Label* pictureNote() const { return pictureNote_; }
  const std::optional<QByteArray>& desktopImage() const { return desktopImage_; }
  QComboBox* ratioPopup() const { return ratioPopup_; }
  QSlider* paddingSlider() const { return paddingSlider_; }
  QSlider* radiusSlider() const { return radiusSlider_; }
  QSlider* shadowSlider() const { return shadowSlider_; }
  Label* paddingValue() const { return paddingValue_; }
  Label* radiusValue() const { return radiusValue_; }
  Label* shadowValue() const { return shadowValue_; }
  const std::vector<EditorAlignmentButton*>& alignmentButtons() const { return alignmentButtons_; }
  const std::vector<EditorPillButton*>& presetButtons() const { return presetButtons_; }
  // The saved preset buttons as last built, in order.
  const std::vector<EditorPillButton*>& savedPresetButtons() const { return savedButtons_; }
  StackView* presetRows() const { return presetRows_; }
  const std::vector<BeautifyPreset>& savedPresets() const { return savedPresets_; }
  QCheckBox* autoApply() const { return autoApply_; }
  QCheckBox* autoWindowsOnly() const { return autoWindowsOnly_; }
  EditorPillButton* savePreset() const { return savePreset_; }
  EditorPillButton* saveDefault() const { return saveDefault_; }
  EditorPillButton* importPreset() const { return importPreset_; }
  EditorPillButton* exportPreset() const { return exportPreset_; }
  const std::vector<QWidget*>& controls() const { return controls_; }

 protected:
  // Undo and redo reach the canvas from the pane's controls too.
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  static bool isUndoKey(const QKeyEvent* event);
  void build();
  QWidget* buildBackgroundSection();
  QWidget* buildSliderRow(QSlider*& slider, Label*& value, const char* title, const char* identifier, int maximum,
                          int initial);
  QWidget* buildAlignmentRow();
  QWidget* buildPresetsSection();
  void rebuildPresetRows();
  void refreshPresets(bool on, const std::optional<BeautifyStyle>& style);
  void refreshPictureSwatches(const BeautifyStyle& style);
  // The current style with `change` made and the background on, applied as one step.
  void applyChanged(const std::function<void(BeautifyStyle&)>& change, bool merge = false);
  void apply(const std::optional<BeautifyStyle>& style, bool merge = false);
  void releaseColorPanel();

  EditorCanvas& canvas_;
  SwitchControl* enabledSwitch_;
  SwitchControl* windowShadowSwitch_;
  QWidget* windowShadowRow_ = nullptr;
  Label* windowShadowNote_;
  std::vector<SwatchButton*> backgroundSwatches_;
  SymbolButton* customBackground_;
  std::vector<EditorBackgroundSwatch*> wallpaperSwatches_;
  EditorBackgroundSwatch* imageBackground_;
  EditorBackgroundSwatch* desktopBackground_;
  // Says when the style's picture can't be drawn, which the canvas would otherwise leave out without a word.
  Label* pictureNote_;
  std::optional<QByteArray> desktopImage_;
  QComboBox* ratioPopup_;
  QSlider* paddingSlider_ = nullptr;
  QSlider* radiusSlider_ = nullptr;
  QSlider* shadowSlider_ = nullptr;
  Label* paddingValue_ = nullptr;
  Label* radiusValue_ = nullptr;
  Label* shadowValue_ = nullptr;
  std::vector<EditorAlignmentButton*> alignmentButtons_;
  std::vector<EditorPillButton*> presetButtons_;
  std::vector<EditorPillButton*> savedButtons_;
  StackView* presetRows_;
  std::vector<BeautifyPreset> savedPresets_;
  QCheckBox* autoApply_;
  QCheckBox* autoWindowsOnly_;
  EditorPillButton* saveDefault_ = nullptr;
  EditorPillButton* savePreset_ = nullptr;
  EditorPillButton* importPreset_ = nullptr;
  EditorPillButton* exportPreset_ = nullptr;
  std::vector<QWidget*> controls_;
  // The picture the image swatch last painted, so a refresh decodes it only when it changed.
  std::optional<QByteArray> paintedImage_;
};

}  // namespace pictavo
