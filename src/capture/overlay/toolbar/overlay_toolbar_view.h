#pragma once

#include "annotate/annotation_tool.h"
#include "capture/overlay/hud/overlay_hud_button.h"
#include "capture/overlay/toolbar/overlay_toolbar_option.h"
#include "capture/overlay/toolbar/spoken_label_availability.h"

#include <QColor>
#include <QSize>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pictavo {

class AppSettings;
class OverlayHUDBar;
class OverlayToolbarDelegate;

// The annotation tool bar over a fresh capture: a main bar (tools, undo and redo, text recognition, pin,
// beautify, save, exit and done) and, under or over it, a style bar with the sizes, colours and options of
// the current tool. It keeps the user's choices as plain fields, marks the matching buttons and reports
// every press to its delegate; it knows nothing of annotations or captures. Presses between and around the
// two strips reach the canvas beneath.
class OverlayToolbarView : public QWidget {
  Q_OBJECT

 public:
  enum class Layout { annotate, scrolling };
  using Option = OverlayToolbarOption;

  static constexpr int mainBarHeight = 40;
  static constexpr int styleBarHeight = 36;
  static constexpr int barGap = 6;

  explicit OverlayToolbarView(QWidget* parent = nullptr);

  // The one pre-built bar (built under the current interface language), or a new one; handed out once.
  static std::unique_ptr<OverlayToolbarView> reusable();
  // Builds the reusable bar ahead of time unless one for the current language is ready.
  static void prewarm();
  // Whether the next `reusable()` hands out a bar built ahead.
  static bool isPrewarmed();

  // Not owned: the owner outlives the bar it holds.
  OverlayToolbarDelegate* delegate() const { return delegate_; }
  void setDelegate(OverlayToolbarDelegate* delegate) { delegate_ = delegate; }

  bool insertsImage() const { return insertsImage_; }
  void setInsertsImage(bool inserts);
  Layout layout() const { return layout_; }
  void setLayout(Layout layout);
  const std::optional<AnnotationTool>& selectedTool() const { return selectedTool_; }
  void setSelectedTool(const std::optional<AnnotationTool>& tool);
  const std::optional<AnnotationTool>& styleTool() const { return styleTool_; }
  void setStyleTool(const std::optional<AnnotationTool>& tool);
  bool styleBarAbove() const { return styleBarAbove_; }
  void setStyleBarAbove(bool above);

  StrokeSize selectedSize() const { return selectedSize_; }
  void setSelectedSize(StrokeSize size);
  const QColor& selectedColor() const { return selectedColor_; }
  void setSelectedColor(const QColor& color);
  const std::vector<QColor>& favoriteColors() const { return favoriteColors_; }
  AppSettings& colorSettings() const { return *colorSettings_; }
  void setColorSettings(AppSettings& settings);
  FillStyle fill() const { return fill_; }
  void setFill(FillStyle fill);
  ArrowStyle arrowStyle() const { return arrowStyle_; }
  void setArrowStyle(ArrowStyle style);
  TextStyle textStyle() const { return textStyle_; }
  void setTextStyle(TextStyle style);
  StepStyle stepStyle() const { return stepStyle_; }
  void setStepStyle(StepStyle style);
  SpotlightShape spotlightShape() const { return spotlightShape_; }
  void setSpotlightShape(SpotlightShape shape);
  RedactionStrength strength() const { return strength_; }
  void setStrength(RedactionStrength strength);
  bool snapsToText() const { return snapsToText_; }
  void setSnapsToText(bool snaps);
  MosaicShape mosaicShape() const { return mosaicShape_; }
  MosaicShape selectedMosaicShape() const { return selectedMosaicShape_; }
  void setSelectedMosaicShape(MosaicShape shape);
  bool canUndo() const { return canUndo_; }
  void setCanUndo(bool can);
  bool canRedo() const { return canRedo_; }
  void setCanRedo(bool can);
  const std::optional<SpokenLabelAvailability>& spokenLabels() const { return spokenLabels_; }
  void setSpokenLabels(const std::optional<SpokenLabelAvailability>& availability);

  // Whether the style bar offers stroke sizes, and a redaction strength.
  bool showsSizes() const;
  bool showsStrength() const;
  // Applies a style choice to the bar's own state, then reports it.
  void setOption(const Option& option);
  void refreshSelection();

  OverlayHUDBar* mainBar() const { return mainBar_; }
  OverlayHUDBar* styleBar() const { return styleBar_; }
  QSize mainBarSize() const { return mainBarSize_; }
  const std::optional<AnnotationTool>& shownStyleTool() const { return shownStyleTool_; }

  OverlayHUDButton* toolButton(AnnotationTool tool) const;
  OverlayHUDButton* undoButton() const { return undoButton_; }
  OverlayHUDButton* redoButton() const { return redoButton_; }
  const std::vector<OverlayHUDButton*>& actionButtons() const { return actionButtons_; }
  OverlayHUDButton* cancelButton() const { return cancelButton_; }
  OverlayHUDButton* doneButton() const { return doneButton_; }
  OverlayHUDButton* startScrollButton() const { return startScrollButton_; }
  OverlayHUDButton* sizeButton(StrokeSize size) const;
  const std::vector<OverlayHUDButton*>& colorButtons() const { return colorButtons_; }
  const std::vector<OverlayHUDButton*>& favoriteButtons() const { return favoriteButtons_; }
  OverlayHUDButton* sampleButton() const { return sampleButton_; }
  OverlayHUDButton* spokenLabelsButton() const { return spokenLabelsButton_; }
  QWidget* spokenLabelsDot() const { return spokenLabelsDot_; }
  OverlayHUDButton* optionButton(const Option& option) const;

  // Colours match when their sRGB components each differ by less than 0.02.
  static bool colorsMatch(const QColor& a, const QColor& b);

 private:
  OverlayHUDButton* makeButton(OverlayHUDButton::Kind kind, const std::optional<QString>& symbol, const QString& label,
                               const QString& identifier, const std::optional<QString>& shortcut);
  void buildMainButtons();
  void buildStyleButtons();
  void rebuildFavorites();
  void layoutBars();
  // Puts `button` into `strip` at `x` (icons take `iconSize`), centred on the strip's height, and moves `x`
  // past it and `spacing`.
  void place(OverlayHUDButton* button, OverlayHUDBar* strip, int& x, QSize iconSize, int spacing);
  int layoutMainBar();
  int fillStyleBar();
  void hover(OverlayHUDButton* button, bool hovering);
  void chooseColor(const QColor& color);
  void sampleColor();
  // Tells the delegate, when there is one.
  void report(const std::function<void(OverlayToolbarDelegate&)>& call);
  void reportFinish(const OverlayHUDButton* button);

  OverlayToolbarDelegate* delegate_ = nullptr;
  bool insertsImage_ = false;
  Layout layout_ = Layout::annotate;
  std::optional<AnnotationTool> selectedTool_;
  std::optional<AnnotationTool> styleTool_;
  StrokeSize selectedSize_ = StrokeSize::medium;
  QColor selectedColor_;
  std::vector<QColor> favoriteColors_;
  AppSettings* colorSettings_;
  FillStyle fill_ = FillStyle::none;
  ArrowStyle arrowStyle_ = ArrowStyle::tapered;
  TextStyle textStyle_ = TextStyle::plain;
  StepStyle stepStyle_ = StepStyle::numbers;
  SpotlightShape spotlightShape_ = SpotlightShape::rectangle;
  RedactionStrength strength_ = RedactionStrength::medium;
  bool snapsToText_ = true;
  MosaicShape mosaicShape_ = MosaicShape::rectangle;
  MosaicShape selectedMosaicShape_ = MosaicShape::brush;
  bool canUndo_ = false;
  bool canRedo_ = false;
  bool styleBarAbove_ = false;
  std::optional<SpokenLabelAvailability> spokenLabels_;
  QSize mainBarSize_;
  std::optional<AnnotationTool> shownStyleTool_;

  OverlayHUDBar* mainBar_;
  OverlayHUDBar* styleBar_;
  std::map<AnnotationTool, OverlayHUDButton*> toolButtons_;
  OverlayHUDButton* undoButton_ = nullptr;
  OverlayHUDButton* redoButton_ = nullptr;
  std::vector<OverlayHUDButton*> actionButtons_;
  OverlayHUDButton* cancelButton_ = nullptr;
  OverlayHUDButton* doneButton_ = nullptr;
  OverlayHUDButton* startScrollButton_ = nullptr;
  std::map<StrokeSize, OverlayHUDButton*> sizeButtons_;
  std::vector<OverlayHUDButton*> colorButtons_;
  std::vector<OverlayHUDButton*> favoriteButtons_;
  OverlayHUDButton* sampleButton_ = nullptr;
  OverlayHUDButton* spokenLabelsButton_ = nullptr;
  QWidget* spokenLabelsDot_ = nullptr;
  std::map<Option, OverlayHUDButton*> optionButtons_;
};

}  // namespace pictavo
