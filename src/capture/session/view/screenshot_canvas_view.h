#pragma once

#include "annotate/preview_render_assets.h"
#include "annotate/spoken_label_canvas.h"
#include "capture/overlay/toolbar/overlay_toolbar_delegate.h"
#include "capture/session/model/screenshot_canvas_model.h"
#include "capture/session/view/canvas_main_timers.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace pictavo {

class OverlayChip;
class OverlayCrosshair;
class OverlayDelayMenu;
class OverlayHUDButton;
class OverlayHintBar;
class OverlayLoupeView;
class OverlayModeBar;
class OverlaySelectionFrame;
class OverlaySizeMenu;
class OverlayTextEditor;
class OverlayToolbarView;
class OverlayTooltipView;

// The selection canvas of one screen: owns its model and the overlay views around it. The panel of a
// session hosts one per screen. The model thinks in points with y up; Qt events and painting are flipped
// once where they enter.
class ScreenshotCanvasView : public QWidget,
                             private CanvasRefresh,
                             private CanvasMenus,
                             private CanvasToolbar,
                             private CanvasModeBar,
                             private CanvasTextEditor,
                             private CanvasMetrics,
                             private CanvasSpokenLabels,
                             private SpokenLabelCanvas,
                             private OverlayToolbarDelegate {
 public:
  ScreenshotCanvasView(QImage screenImage, std::vector<DetectedWindow> detectedWindows, CaptureMode mode,
                       AppSettings& settings, QSizeF size, QWidget* parent = nullptr);
  ~ScreenshotCanvasView() override;

  ScreenshotCanvasModel& model() { return *model_; }
  const ScreenshotCanvasModel& model() const { return *model_; }

  // The feedback views, for the session and for tests.
  OverlaySelectionFrame* selectionFrame() const { return selectionFrame_; }
  OverlayCrosshair* crosshair() const { return crosshair_; }
  OverlayChip* windowChip() const { return windowChip_; }
  OverlayChip* sizeChip() const { return sizeChip_; }
  OverlayLoupeView* loupe() const { return loupe_; }
  OverlayToolbarView* toolbar() const { return toolbar_; }
  OverlayModeBar* modeBar() const { return modeBar_; }
  OverlayHintBar* hintBar() const { return hintBar_; }
  OverlayHUDButton* ratioButton() const { return ratioButton_; }
  OverlayHUDButton* presetButton() const { return presetButton_; }
  OverlaySizeMenu* sizeMenu() const;
  OverlayDelayMenu* delayMenu() const;
  // The in-place editor while a text annotation is typed.
  OverlayTextEditor* textEditor() const;

  // Plays the entrance of the mode bar and the hint bar once the panel is on screen.
  void animateChromeIn();
  void toggleSizeMenu(OverlayHUDButton* from);
  void toggleDelayMenu(OverlayHUDButton* from);

  // Spoken labels for this canvas, when the voice library is installed; none keeps the button off.
  // Kept until the tool bar first shows its annotate layout, which makes the controller: a session most often
  // ends before any shape, and a controller listens to the whole application.
  void attachSpokenLabels(const SpokenLabelControllerFactory& factory);
  SpokenLabelControl* spokenLabelController() const { return spokenLabels_.get(); }

  // The pointer's place the window system gives at the show and at an enter is a stale one (XWayland under
  // sway): nothing is shown at the pointer until it moves or presses.
  void setPointerPlaceUnknown() { pointerPlaceKnown_ = false; }
  // The window system's pointer place is true again: the canvas hovers there as if the pointer had just moved.
  void pointerPlaceLearned();
  // Runs once the place was learned, by the window system's word or by a move.
  std::function<void()> onPointerPlaceLearned;

  // Canvas points (y up) from widget coordinates and back.
  QPointF canvasPoint(QPointF widgetPoint) const;
  QRectF widgetRect(const QRectF& canvasRect) const;
  QRectF canvasRect(const QRectF& widgetRect) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void makeSpokenLabels();
  // CanvasSpokenLabels.
  bool waitForLabels(std::function<void()> then) override;
  // SpokenLabelCanvas.
  void setShapeFinishedHandler(std::function<void(const AnnotationItem&)> handler) override;
  std::vector<AnnotationItem> spokenLabelAnnotations() const override;
  QRectF labelBounds() const override;
  QRectF viewRect(const QRectF& canvasRect) const override;
  TextStyle labelTextStyle() const override;
  bool editsText() const override;
  void addSpokenLabel(const AnnotationItem& label) override;
  std::vector<QRectF> reservedRects() const override;
  std::optional<AnnotationTool> spokenLabelTool() const override;
  QWidget* spokenLabelView() override { return this; }
  // CanvasRefresh.
  void updateChrome(bool redraw) override;
  void updateOverlay(bool animated) override;
  void layoutSelectionButtons() override;
  void invalidateSelectionChange(const QRectF& from, const QRectF& to) override;
  void beep() override;
  void redraw() override;
  void redraw(const QRectF& area) override;
  void announce(const QString& text) override;
  void showToast(const QString& title, const QString& symbol) override;
  void passKeyOn() override;

  // CanvasMenus.
  std::optional<QRectF> delayMenuFrame() const override;
  void closeDelayMenu() override;
  std::optional<QRectF> sizeMenuFrame() const override;
  void closeSizeMenu() override;
  bool chromeContains(QPointF point) const override;

  // CanvasToolbar.
  std::optional<AnnotationTool> selectedTool() const override;
  void setUndoState(bool canUndo, bool canRedo) override;
  std::optional<AnnotationTool> styleTool() const override;
  bool showsSizes() const override;
  bool showsStrength() const override;
  void setSelectedTool(std::optional<AnnotationTool> tool) override;
  void setSelectedColor(const QColor& color) override;
  StrokeSize selectedSize() const override;
  void setSelectedSize(StrokeSize size) override;
  RedactionStrength strength() const override;
  void setStrength(RedactionStrength strength) override;
  ToolbarStyle style() const override;
  void setStyleTool(std::optional<AnnotationTool> tool, const std::optional<ToolbarStyle>& values) override;

  // CanvasModeBar.
  QList<CaptureMode> modes() const override;
  void setMode(CaptureMode mode) override;
  void setLastAreaAvailable(bool available) override;
  void setSizePreset(const QString& storedPreset) override;
  void setDelay(int seconds) override;

  // CanvasMetrics.
  double chipWidth(const CanvasChipContent& content, double trailingPadding) const override;
  std::optional<QRectF> modeBarFrame() const override;
  std::optional<QRectF> hintBarFrame() const override;

  // CanvasTextEditor.
  void openTextEditor(const CanvasTextEditorSetup& setup) override;
  CanvasTextEditorContents textEditorContents() const override;
  void setTextEditorColor(const QColor& color) override;
  void setTextEditorSize(StrokeSize size) override;
  void setTextEditorStyle(TextStyle style) override;
  void closeTextEditor() override;

  // OverlayToolbarDelegate: forwarded to the model.
  void toolbarDidSelectTool(std::optional<AnnotationTool> tool) override;
  void toolbarDidSelectSize(StrokeSize size) override;
  void toolbarDidSelectColor(const QColor& color) override;
  void toolbarDidSelectOption(const OverlayToolbarOption& option) override;
  void toolbarDidUndo() override;
  void toolbarDidRedo() override;
  void toolbarDidRecognizeText() override;
  void toolbarDidPin() override;
  void toolbarDidBeautify() override;
  void toolbarDidSave() override;
  void toolbarDidCancel() override;
  void toolbarDidFinish(bool shift) override;
  void toolbarDidHover(const std::optional<QRectF>& rect, const QString& label,
                       const std::optional<QString>& shortcut) override;
  void toolbarDidToggleSpokenLabels() override;

  void buildChrome(AppSettings& settings);
  void wireModeBar(AppSettings& settings);
  CanvasChrome chrome();
  void pointerMoved(QPointF point);
  // Hovers where the window system says the pointer is, when that is over the canvas.
  void hoverAtPointer();
  void rightMouseDown();
  // Hands a key to the model: `send` (a press or a release), or the modifiers' change for a modifier key. None
  // when that ended the session and deleted this canvas; else whether the model passed the key on.
  std::optional<bool> sendKey(const QKeyEvent& event, void (ScreenshotCanvasModel::*send)(const KeyEvent&));
  void updateCursor(QPointF point);
  void updateLockedCursor(QPointF point);
  void syncPreviewAssets();
  void paintAnnotations(QPainter& painter, const QRectF& target);
  void paintSelectedAnnotationOutline(QPainter& painter);
  void paintTextBox(QPainter& painter);
  CanvasChromeSizes chromeSizes() const;
  void applyChromeLayout(const CanvasChromeLayout& layout);
  void placeToolbar(const std::optional<ToolbarPlacement>& placement, bool scrolling);
  void applySelectionButtons(const CanvasSelectionButtons& buttons);
  void placeChip(OverlayChip* chip, const std::optional<CanvasChip>& shown);
  void updateLoupe(const std::optional<QPointF>& origin, QPoint pixel);
  void placeSizeMenu(OverlayHUDButton* from);

  AppSettings& settings_;
  CanvasMainTimers timers_;
  PreviewRenderAssets previewAssets_;
  qint64 previewImageKey_ = -1;
  bool keyPassedOn_ = false;
  bool pointerPlaceKnown_ = true;

  OverlaySelectionFrame* selectionFrame_ = nullptr;
  OverlayCrosshair* crosshair_ = nullptr;
  OverlayChip* windowChip_ = nullptr;
  OverlayChip* sizeChip_ = nullptr;
  OverlayLoupeView* loupe_ = nullptr;
  OverlayToolbarView* toolbar_ = nullptr;
  OverlayModeBar* modeBar_ = nullptr;
  OverlayHintBar* hintBar_ = nullptr;
  OverlayTooltipView* tooltip_ = nullptr;
  OverlayHUDButton* ratioButton_ = nullptr;
  OverlayHUDButton* presetButton_ = nullptr;
  QPointer<OverlaySizeMenu> sizeMenu_;
  QPointer<OverlayDelayMenu> delayMenu_;
  QPointer<OverlayTextEditor> textEditor_;

  // Last: the model calls back into the views above while it is built.
  std::unique_ptr<ScreenshotCanvasModel> model_;
  // After the model: closed and gone first, while the canvas it asks is whole.
  std::unique_ptr<SpokenLabelControl> spokenLabels_;
  SpokenLabelControllerFactory spokenLabelFactory_;
};

}  // namespace pictavo
