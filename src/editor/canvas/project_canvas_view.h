#pragma once

#include "annotate/annotation_item.h"
#include "annotate/annotation_tool.h"
#include "annotate/beautify_style.h"
#include "annotate/image_turn.h"
#include "annotate/preview_render_assets.h"
#include "annotate/resize_handle.h"
#include "annotate/spoken_label_canvas.h"
#include "capture/session/model/crop_ratio.h"
#include "capture/store/capture_document.h"
#include "editor/canvas/canvas_drag.h"
#include "editor/canvas/canvas_layer.h"
#include "editor/canvas/canvas_scene.h"
#include "editor/canvas/edit_state.h"
#include "editor/canvas/undo_manager.h"
#include "foundation/widgets/timing/main_timers.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMimeData;

namespace pictavo {

class AppSettings;
class AnnotationTextView;
class EditorSelectionOverlay;

// The editing surface of the image editor. It owns the document being edited, the tool and style, the
// selection, the gesture in progress, the in-place text editor, the display images and the undo history.
// Its geometry is "view coordinates": points, y up, as large as what it shows; the widget is that size
// times the magnification, and the flip to Qt's y-down happens only where events and painting enter.
class ProjectCanvasView : public QWidget {
 public:
  // The part of the crop overlay that snapped.
  struct Guides {
    std::optional<double> x;
    std::optional<double> y;
    bool operator==(const Guides&) const = default;
  };

  explicit ProjectCanvasView(CaptureDocument document, QWidget* parent = nullptr);
  ~ProjectCanvasView() override;

  const CaptureDocument& document() const { return document_; }

  // Callbacks (main thread).
  std::function<void()> onChange;
  std::function<void(std::optional<AnnotationTool>)> onToolChange;
  std::function<void()> onStateChange;
  std::function<void(const AnnotationItem&)> onShapeFinished;
  std::function<void()> onSave;
  std::function<void()> onCopy;

  // Zoom belongs to the window around the canvas; every on-screen size here is divided by it.
  double magnification() const { return magnification_; }
  void setMagnification(double magnification);
  // The canvas's own size in points (the widget is this times the magnification).
  QSizeF canvasSize() const;

  // Mode and tool.
  std::optional<AnnotationTool> tool() const { return tool_; }
  // The plain assignment of the tool, with its effects (no remembered style is loaded).
  void assignTool(std::optional<AnnotationTool> tool);
  // Chooses a drawing tool with its remembered style, or the selection with nothing.
  void setTool(std::optional<AnnotationTool> tool);
  bool isCropping() const { return isCropping_; }
  void setCropping(bool cropping);
  bool previewsBeautify() const { return previewsBeautify_; }
  void setPreviewsBeautify(bool previews);
  bool snapsHighlighterToText() const { return snapsHighlighterToText_; }
  void setSnapsHighlighterToText(bool snaps);
  std::optional<QUuid> selectedID() const { return selectedID_; }
  void setSelectedID(std::optional<QUuid> id);
  void select(std::optional<QUuid> id);
  std::optional<AnnotationItem> selectedItem() const;
  CropRatio cropRatio() const { return cropRatio_; }

  // Current style of new annotations.
  QColor color() const { return color_; }
  StrokeSize strokeSize() const { return strokeSize_; }
  FillStyle fill() const { return fill_; }
  ArrowStyle arrowStyle() const { return arrowStyle_; }
  TextStyle textStyle() const { return textStyle_; }
  std::optional<double> fontSize() const { return fontSize_; }
  StepStyle stepStyle() const { return stepStyle_; }
  MosaicShape mosaicShape() const { return mosaicShape_; }
  SpotlightShape spotlightShape() const { return spotlightShape_; }
  RedactionStrength strength() const { return strength_; }

  // Style commands.
  struct StyleChange {
    std::optional<QColor> color;
    std::optional<StrokeSize> size;
    std::optional<FillStyle> fill;
    std::optional<ArrowStyle> arrow;
    std::optional<TextStyle> text;
    std::optional<StepStyle> step;
    std::optional<MosaicShape> mosaic;
    std::optional<SpotlightShape> spotlight;
    std::optional<RedactionStrength> strength;
  };
  void applyStyle(const StyleChange& change);
  void setFontSize(double size);
  void rememberToolStyle(const StyleChange& change);
  // Keyboard steps; false when refused (after the beep).
  bool applyPaletteColor(int index);
  bool stepSize(bool up);

  // Delete, duplicate, reorder.
  void deleteSelection();
  void duplicateSelection();
  void moveItem(const QUuid& id, int index);

  // Undo history.
  UndoManager& history() { return history_; }
  void undo();
  void redo();
  bool canUndo() const;
  bool canRedo() const;
  void stopCoalescing();
  bool isCoalescing() const { return coalescing_; }
  void recordEdit(const EditState& before, const QString& actionName,
                  const std::optional<std::vector<AnnotationItem>>& changed = std::nullopt);
  void restore(const EditState& state);
  EditState snapshot() const { return EditState::of(document_, baseRevision_); }
  int baseRevision() const { return baseRevision_; }

  // Image commands.
  void turnImage(ImageTurn turn);
  void resizeImage(QSizeF pixelSize);
  QSizeF imagePixelSize() const;
  void setOutputScale(std::optional<double> scale);
  void setCropRatio(CropRatio ratio);
  void setCrop(std::optional<QRectF> crop);
  void applyBeautify(std::optional<BeautifyStyle> style, bool merge = false);
  void setWindowShadow(bool shown);
  bool autoBalance(const BeautifyStyle& style);
  void setTitle(const QString& title, bool notify);
  bool isTurning() const { return isTurning_; }
  bool growCanvas(const std::vector<QRectF>& rects);

  // Text editing in place.
  bool isEditingText() const { return textEditor_ != nullptr; }
  AnnotationTextView* textEditor() const { return textEditor_; }
  std::optional<QUuid> editingID() const { return editingID_; }
  void setEditingText(const QString& text);
  void beginText(QPointF at);
  void beginText(const QRectF& box);
  void beginEditing(const AnnotationItem& item);
  void finishTextEditing();

  // Later insertions.
  void snapHighlighter(const AnnotationItem& stroke);
  void addSpokenLabel(const AnnotationItem& label, const QString& actionName);
  // The export gate of spoken labels: true when `then` was kept to run once labels are transcribed; without a
  // spoken-label controller the caller goes on at once.
  bool waitForLabels(const std::function<void()>& then);
  // Spoken labels for this canvas, made once by `factory`; none leaves shapes silent.
  void attachSpokenLabels(const SpokenLabelControllerFactory& factory);
  SpokenLabelControl* spokenLabels() const { return spokenLabels_.get(); }
  int snappingCount() const { return snappingCount_; }
  bool addImage(const std::vector<QByteArray>& pictures, std::optional<QPointF> at = std::nullopt);
  // Inserts pictures from the clipboard; beeps when none could be inserted.
  void paste();
  bool canPaste() const;
  // A drop of `data` at a widget position from a drag started by `source`; false when refused or nothing
  // could be inserted.
  bool performDragOperation(const QMimeData* data, QObject* source, QPointF widgetPosition);

  // Selection handles and hit tests.
  std::optional<AnnotationItem> shownSelection() const;
  std::vector<QRectF> handleRects(const AnnotationItem& item) const;
  std::optional<int> handleIndex(QPointF point) const;
  std::optional<AnnotationItem> item(QPointF point) const;
  static AnnotationItem resizedItem(const AnnotationItem& item, int handle, QPointF point);
  bool nudgeSelection(int key, double step);
  EditorSelectionOverlay* selectionOverlay() const { return selectionOverlay_; }
  void drawSelection(QPainter& painter, const QRect& overlayFrame);

  // Layout and mapping (view coordinates, y up).
  QRectF imageRect() const;
  QPointF imageOffset() const;
  QPointF viewToImage(QPointF point) const { return point - imageOffset(); }
  QRectF imageToView(const QRectF& rect) const { return rect.translated(imageOffset()); }
  QPointF viewPoint(QPointF widgetPoint) const;
  QRectF widgetRect(const QRectF& viewRect) const;
  void relayout(const std::optional<std::vector<AnnotationItem>>& changed = std::nullopt);
  void invalidate(const std::vector<AnnotationItem>& items);
  void invalidateView(const QRectF& viewRect);
  void invalidateCropChange(const QRectF& from, const QRectF& to);
  void layoutTextEditor();
  // What is visible of the canvas, the longer side at most `largestSide` points (times the screen density).
  std::optional<QImage> visibleSnapshot(double largestSide = 440) const;
  Guides caughtGuides() const { return caughtGuides_; }

  // Display images.
  const std::vector<QImage>& levels() const { return levels_; }
  bool preparingDisplay() const { return preparingDisplay_; }
  const std::optional<QImage>& placeholder() const { return placeholder_; }
  void reloadBaseImage(std::optional<QImage> image = std::nullopt);
  // The image the painter uses for a needed density (pixels per point on screen).
  const QImage* displayImage(double neededDensity) const;
  double pixelScale() const { return pixelScale_; }

  // Every press and drag on the canvas goes through these, in view coordinates; the Qt events call them.
  struct PointerEvent {
    QPointF location;
    Qt::KeyboardModifiers modifiers;
    int clickCount = 1;
  };
  void pointerDown(const PointerEvent& event);
  void pointerDragged(const PointerEvent& event);
  void pointerUp(const PointerEvent& event);
  // True when the key was used.
  bool handleKey(int key, Qt::KeyboardModifiers modifiers, const QString& text);
  // Where the dashed guides of a crop can snap.
  std::vector<double> cropGuideXs() const;
  std::vector<double> cropGuideYs() const;

  // Replaceable for tests: the beep and the clipboard's contents.
  std::function<void()> beep;
  std::function<const QMimeData*()> clipboardData;

  // An area whose annotations cost more than this (in stroke points) to draw is shown from the layer, drawn off
  // the interface thread, with what is being edited drawn over it; below it the canvas draws as it goes.
  static constexpr double defaultPaintBudget = 20'000;
  void setPaintBudget(double budget) { paintBudget_ = budget; }
  // True once the layer holds everything it shows as it is now (always, for a canvas cheap to draw).
  bool isLayerSettled() const;
  // How many times the layer began drawing; for tests.
  int layerJobsBegun() const { return layer_.jobsBegun(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  friend class EditorSelectionOverlay;

  void startCoalescing();
  void requestPreviews();
  RenderAssets currentAssets();
  void prepareDisplay();
  void installDisplay(const std::shared_ptr<std::atomic<bool>>& operation, std::optional<QImage> full,
                      std::optional<QImage> half, std::optional<QImage> reduced);
  void updateSelectionOverlay();
  std::optional<QSizeF> shownCanvasSize() const;
  std::optional<BeautifyStyle> shownStyle() const;
  QRectF drawingBounds() const;
  QPointF clampedToDrawing(QPointF point) const;
  void paintCropOverlay(QPainter& painter);
  CanvasScene scene();
  std::optional<QUuid> liveID() const;
  void paintFromLayer(QPainter& painter, const QRect& area, const CanvasScene& scene);
  CanvasLayer::Painting layerPainting(const QRect& area);
  void layerRendered(const QRect& area);
  // Repaints without the settled picture changing: what is being drawn, moved or typed, and the chrome.
  void repaintView(const QRectF& viewRect);
  void repaintItems(const std::vector<AnnotationItem>& items);
  // The whole scene changed: nothing held is current.
  void redrawAll();
  void commitStep(QPointF point);
  void beginDrawing(QPointF point);
  void releaseDrawing(bool command);
  void selectionDown(const PointerEvent& event, QPointF point);
  void movingDragged(const PointerEvent& event, QPointF point);
  void resizingDragged(QPointF point);
  void releaseMoving(const Drag::Moving& moving);
  void releaseResizing(const Drag::Resizing& resizing);
  void cropDown(QPointF point, bool withoutSnapping);
  void cropDragged(const PointerEvent& event, QPointF point);
  void cropUp(const EditState& before);
  void updateGuides(Guides guides);
  void textBoxDragged(QPointF point);
  void textBoxUp(const Drag::TextBox& box);
  void finishHighlighterSnap(std::optional<AnnotationItem> result, int revision, const AnnotationItem& stroke);
  std::optional<QImage> currentBaseImage() const;
  void showContextMenu(QPoint globalPos, QPointF point);
  bool canAcceptDrop(const QMimeData* data, QObject* source) const;
  void announce(const QString& text);
  void playBeep();
  std::optional<int> indexOf(const QUuid& id) const;
  void bumpRevision();

  CaptureDocument document_;
  std::optional<AnnotationTool> tool_;
  bool isCropping_ = false;
  bool previewsBeautify_ = true;
  QColor color_;
  StrokeSize strokeSize_ = StrokeSize::medium;
  FillStyle fill_ = FillStyle::none;
  ArrowStyle arrowStyle_ = ArrowStyle::tapered;
  TextStyle textStyle_ = TextStyle::plain;
  std::optional<double> fontSize_;
  StepStyle stepStyle_ = StepStyle::numbers;
  MosaicShape mosaicShape_ = MosaicShape::rectangle;
  SpotlightShape spotlightShape_ = SpotlightShape::rectangle;
  RedactionStrength strength_ = RedactionStrength::medium;
  CropRatio cropRatio_ = CropRatio::free;
  AppSettings* settings_;
  bool isTurning_ = false;
  std::optional<QUuid> selectedID_;
  EditorSelectionOverlay* selectionOverlay_ = nullptr;
  std::optional<QImage> placeholder_;
  std::optional<AnnotationItem> current_;
  CanvasDrag drag_ = Drag::None{};
  bool snapsHighlighterToText_ = false;
  int snappingCount_ = 0;
  UndoManager history_;
  std::optional<QImage> base_;
  std::optional<QImage> display_;
  std::vector<QImage> levels_;
  bool preparingDisplay_ = false;
  // The pending level preparation; setting the flag cancels it.
  std::shared_ptr<std::atomic<bool>> displayOperation_;
  double pixelScale_ = 1;
  PreviewRenderAssets previewAssets_;
  AnnotationTextView* textEditor_ = nullptr;
  std::optional<QUuid> editingID_;
  // Set when an enlargement still computing must not be applied.
  std::shared_ptr<bool> pendingGrowth_;
  double editingTop_ = 0;
  QRectF editorFrame_;
  std::optional<EditState> editingBefore_;
  bool coalescing_ = false;
  MainTimers::Handle coalesceTimer_;
  int baseRevision_ = 0;
  int revisions_ = 0;
  Guides caughtGuides_;
  double magnification_ = 1;
  QSizeF frameSize_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  CanvasLayer layer_{[this](const QRect& area) { layerRendered(area); }};
  // Annotations changed since the held picture was begun (id, the job count when marked): drawn over it until it
  // has them.
  std::vector<std::pair<QUuid, int>> provisional_;
  double paintBudget_ = defaultPaintBudget;
  AnnotationCache annotationCache_;
  // Last: the controller asks the canvas through the adapter until it is closed.
  std::unique_ptr<SpokenLabelCanvas> spokenLabelCanvas_;
  std::unique_ptr<SpokenLabelControl> spokenLabels_;
};

}  // namespace pictavo
