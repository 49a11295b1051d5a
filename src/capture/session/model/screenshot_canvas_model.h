#pragma once

#include "annotate/annotation_item.h"
#include "annotate/resize_handle.h"
#include "capture/session/model/canvas_chrome.h"
#include "capture/session/model/canvas_feedback.h"
#include "capture/session/model/canvas_hints.h"
#include "capture/session/model/overlay_annotations.h"
#include "capture/session/model/capture_selection.h"
#include "capture/session/model/selection_cut.h"
#include "capture/session/model/selection_preset.h"
#include "capture/session/model/screenshot_canvas_delegate.h"
#include "foundation/actions/capture_mode.h"
#include "foundation/settings/app_settings.h"
#include "platform/notifications/notification_center.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QUuid>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace pictavo {

// What a pointer drag on the canvas is doing.
namespace CanvasDrag {
struct None {};
struct CreatingSelection {
  QPointF origin;
};
struct MovingSelection {
  QRectF initialRect;
  QPointF mouseOrigin;
};
struct ResizingSelection {
  ResizeHandle handle;
  QRectF initialRect;
};
struct MovingAnnotation {
  QUuid id;
  QPointF origin;
  std::vector<AnnotationItem> snapshot;
  bool moved = false;
};
struct CreatingText {
  QPointF origin;
  std::optional<QRectF> box;
};
struct DrawingAnnotation {};
}  // namespace CanvasDrag

// One choice of the tool bar's style bar.
struct SnapToText {
  bool operator==(const SnapToText&) const = default;
};
using ToolbarOption =
    std::variant<FillStyle, ArrowStyle, TextStyle, StepStyle, MosaicShape, SpotlightShape, SnapToText, RedactionStrength>;

using DragMode = std::variant<CanvasDrag::None, CanvasDrag::CreatingSelection, CanvasDrag::MovingSelection,
                              CanvasDrag::ResizingSelection, CanvasDrag::MovingAnnotation, CanvasDrag::CreatingText,
                              CanvasDrag::DrawingAnnotation>;

// The selection canvas of one screen without its widgets: picking an area, a window or the screen on the
// frozen image, and finishing it. Points are the canvas's own, y up, origin at the screen's bottom-left.
// Main thread only. The widget feeds it events and answers CanvasChrome.
class ScreenshotCanvasModel {
 public:
  static constexpr double clickRadius = 5;
  static constexpr double topSnap = 1.5;
  static constexpr double handleHitSide = 14;
  static constexpr double minimumResizedSide = 12;
  static constexpr double minimumKeptSide = 10;

  ScreenshotCanvasModel(QImage screenImage, std::vector<DetectedWindow> detectedWindows, CaptureMode mode,
                        AppSettings& settings, QSizeF size, CanvasChrome chrome);
  ~ScreenshotCanvasModel();
  ScreenshotCanvasModel(const ScreenshotCanvasModel&) = delete;
  ScreenshotCanvasModel& operator=(const ScreenshotCanvasModel&) = delete;

  // Held weakly: the owner clears it before the delegate goes.
  void setDelegate(ScreenshotCanvasDelegate* delegate) { delegate_ = delegate; }
  ScreenshotCanvasDelegate* delegate() const { return delegate_; }
  // Where the canvas's origin lies in global screen points; none while it is in no window. The mode bar's
  // last-area button follows.
  void setScreenOrigin(std::optional<QPointF> origin);

  // Live overlay to frozen image.
  void setLive(bool live) { isLive_ = live; }
  void awaitScreenImage(double pixelScale);
  void provideScreenImage(const QImage& image);
  void requestScreenImageIfNeeded(std::optional<AnnotationTool> tool);

  // Capture modes.
  void selectMode(CaptureMode mode);
  void adoptMode(CaptureMode mode);
  void cycleMode(bool backwards);

  // Hover targets.
  std::optional<DetectedWindow> window(QPointF point) const;
  std::optional<QRectF> presetRect(QPointF point) const;
  std::optional<QRectF> presetPreviewRect() const;
  QRectF targetRect() const;
  bool isTargetingWindow() const;
  QPoint pixel(QPointF point) const;
  // Each of x, y, width and height on the frozen image's pixel grid (unchanged when the scale is not positive).
  QRectF snapped(const QRectF& rect) const;
  void pointerMoved(QPointF point);

  // Overlay feedback: the selection frame, chips, crosshair and loupe as they should show now; none while
  // the canvas has no width.
  std::optional<CanvasOverlayFeedback> overlayFeedback() const;
  bool showsCrosshair() const;
  // The loupe at `origin` stays 8 points inside the canvas's top and bottom and clear of `avoiding`.
  bool loupeFits(QPointF origin, const QList<QRectF>& avoiding) const;
  // The size chip over `rect`, leaving room for the buttons inside it; none for a rectangle of 1 point or less.
  std::optional<QRectF> sizeChipFrame(const QRectF& rect) const;

  // Chrome layout: the bars, the tool bar and the size chip's buttons for the measured sizes; none while the
  // canvas has no width.
  std::optional<CanvasChromeLayout> chromeLayout(const CanvasChromeSizes& sizes) const;
  bool showsToolbar() const;
  void toggleAspectLock();
  struct MenuPlacement {
    QPointF origin;
    bool underButton = true;
  };
  // The size menu under its button (`anchor`, canvas points), or above it when there is no room below.
  MenuPlacement sizeMenuPlacement(const QRectF& anchor, QSizeF menu) const;
  static QPointF delayMenuOrigin(const QRectF& anchor, QSizeF menu);
  // What the size menu calls the current size: the locked selection's, else the preset's fixed size.
  std::optional<QSizeF> sizeMenuCurrentSize() const;
  // Drops every stored custom size equal to `size`; the widget then opens the menu again.
  void removeCustomSize(const SelectionPreset& size);
  // A delay chosen in the self-timer menu; more than 0 seconds closes the overlay for the countdown.
  void chooseDelay(int seconds);

  // Locking.
  void lockSelection();
  void unlockSelection();
  void resetHover();
  std::optional<QRectF> previousAreaRect() const;
  void selectPreviousArea();

  // Pointer.
  void mouseDown(const PointerEvent& event);
  void mouseDragged(const PointerEvent& event);
  void mouseUp(const PointerEvent& event);
  void setSpaceHeld(bool held) { spaceHeld_ = held; }

  // Finishing: each waits for the frozen image, builds the selection and calls one delegate requirement.
  void confirmSelection();
  void recognizeText();
  void pinSelection();
  void beautifySelection();
  void saveSelection();
  std::expected<CaptureSelection, CaptureError> currentSelection();

  // Annotating by pointer.
  std::optional<std::size_t> annotationIndex(QPointF point) const;
  void syncToolbarToSelection();
  const std::optional<AnnotationItem>& currentAnnotation() const { return currentAnnotation_; }
  int snappingCount() const { return snappingCount_; }
  void setOnShapeFinished(std::function<void(const AnnotationItem&)> callback) { onShapeFinished_ = std::move(callback); }
  // The topmost annotation under `point`: step markers first when `tool` is none or step, then any
  // annotation with no tool, else only those of `tool`.
  std::optional<std::size_t> annotationIndex(QPointF point, std::optional<AnnotationTool> tool) const;
  // A highlighter stroke's snap to text has come back; taken only while the stroke is unchanged.
  void finishHighlighterSnap(std::optional<AnnotationItem> snapped, const AnnotationItem& source);

  // Text boxes typed in the overlay's text editor.
  // Opens the editor for the text annotation at `index` (isNew false) or for a new text at `at`: the box's
  // top-left corner when `hasBox`, else the middle of the first line.
  void beginTextEditing(std::size_t index, bool isNew, std::optional<double> width, bool hasBox, QPointF at);
  // Keeps what was typed as one undoable step; an emptied text is removed, an empty new one leaves no trace.
  void commitTextEditing();
  void textEditorDidResize();
  bool isEditingText() const {
    return textEditing_.has_value() || (chrome_.toolbar && chrome_.toolbar->isEditingText());
  }
  // The list position of the text being typed again; none for a new text.
  std::optional<std::size_t> editingTextIndex() const { return textEditing_ ? textEditing_->index : std::nullopt; }

  // What the spoken-label controller asks of the canvas.
  void insertSpokenLabel(const AnnotationItem& label);
  // The tool bar's tool while the selection is locked, none before.
  std::optional<AnnotationTool> spokenLabelTool() const;

  // Editing annotations, each change one undoable step.
  void undo();
  void redo();
  void deleteSelectedAnnotation();
  void nudge(double dx, double dy);
  void duplicateSelectedAnnotation();
  void applySize(StrokeSize size);
  void applyFill(FillStyle fill);
  void applyArrowStyle(ArrowStyle style);
  void applyTextStyle(TextStyle style);
  void applyStepStyle(StepStyle style);
  void applySpotlightShape(SpotlightShape shape);
  void applyStrength(RedactionStrength strength);
  void applyColor(RgbaColor color);

  // Chrome contents.
  QList<CanvasHintItem> hints() const;
  // The pixel size of a rectangle: "1920 × 1080".
  QString sizeText(const QRectF& rect) const;
  // A preset chosen in the size menu: stored, and applied to a locked area selection.
  void applyPreset(const SelectionPreset& preset);

  // What the annotation tool bar reports, forwarded by the widget.
  void toolbarDidSelectTool(std::optional<AnnotationTool> tool);
  void toolbarDidSelectSize(StrokeSize size);
  void toolbarDidSelectColor(const QColor& color);
  void toolbarDidSelectOption(const ToolbarOption& option);
  void toolbarDidUndo() { undo(); }
  void toolbarDidRedo() { redo(); }
  void toolbarDidRecognizeText() { recognizeText(); }
  void toolbarDidPin() { pinSelection(); }
  void toolbarDidBeautify() { beautifySelection(); }
  void toolbarDidSave() { saveSelection(); }
  void toolbarDidCancel();
  void toolbarDidFinish() { confirmSelection(); }
  // Done clicked with these modifiers: shift finishes without beautifying.
  void toolbarDidFinish(std::uint64_t modifierFlags) {
    finishesWithoutBeautify_ = (modifierFlags & CanvasModifier::shift) != 0;
    confirmSelection();
  }

  // Keys.
  void keyDown(const KeyEvent& event);
  void keyUp(const KeyEvent& event);
  void flagsChanged(const KeyEvent& event);
  // Command shortcuts; false when not the canvas's.
  bool handleCommandKey(const KeyEvent& event);
  void stepStyle(bool up);

  // Copies the colour under `point` as text; `finish` ends the session.
  void pickColor(QPointF point, bool finish);
  bool showsLoupe() const;
  int colorFormat() const { return colorFormat_; }
  const std::optional<QString>& copiedText() const { return copiedText_; }

  // State.
  bool isIdle() const;
  bool isUntouched() const;
  const QImage& screenImage() const { return screenImage_; }
  bool isAwaitingScreenImage() const { return isAwaitingScreenImage_; }
  bool isLive() const { return isLive_; }
  double pixelScale() const { return pixelScale_; }
  CaptureMode mode() const { return mode_; }
  bool insertsImage() const { return insertsImage_; }
  void setInsertsImage(bool value);
  // Whether a click can pick a window here: not where the desktop lists none (Wayland).
  void setPicksWindows(bool value) { picksWindows_ = value; }
  bool isSelectionLocked() const { return isSelectionLocked_; }
  const QRectF& selectionRect() const { return selectionRect_; }
  const std::optional<DetectedWindow>& selectedWindow() const { return selectedWindow_; }
  const std::optional<DetectedWindow>& hoveredWindow() const { return hoveredWindow_; }
  QPointF mouseLocation() const { return mouseLocation_; }
  bool mouseInside() const { return mouseInside_; }
  void setMouseInside(bool inside) { mouseInside_ = inside; }
  bool lockAspect() const { return lockAspect_; }
  void setLockAspect(bool value) { lockAspect_ = value; }
  const SelectionPreset& selectionPreset() const { return selectionPreset_; }
  void setSelectionPreset(const SelectionPreset& preset) { selectionPreset_ = preset; }
  bool spaceHeld() const { return spaceHeld_; }
  const DragMode& dragMode() const { return dragMode_; }
  // The pointer a drag shows while it moves something: the selection or an annotation in a closed hand, a
  // duplicate being placed with the copy pointer; none for every other drag.
  enum class DragCursor { closedHand, dragCopy };
  std::optional<DragCursor> dragCursor() const;
  const OverlayAnnotations& annotations() const { return annotations_; }
  void setAnnotations(const std::vector<AnnotationItem>& annotations) { annotations_.setValues(annotations); }
  const std::optional<QUuid>& selectedAnnotationID() const { return selectedAnnotationID_; }
  void setSelectedAnnotationID(std::optional<QUuid> id) { selectedAnnotationID_ = id; }
  const std::optional<CursorSnapshot>& cursorSnapshot() const { return cursorSnapshot_; }
  void setCursorSnapshot(std::optional<CursorSnapshot> snapshot) {
    cursorSnapshot_ = std::move(snapshot);
    if (chrome_.refresh) chrome_.refresh->redraw();
  }
  bool finishesWithoutBeautify() const { return finishesWithoutBeautify_; }
  void setFinishesWithoutBeautify(bool value) { finishesWithoutBeautify_ = value; }
  QRectF bounds() const { return QRectF(QPointF(0, 0), size_); }
  // The canvas took a new size (a dormant panel enlarged to its screen).
  void setSize(QSizeF size);
  bool showsCaptureHints() const { return showsCaptureHints_; }

 private:
  bool isCreatingOrResizing() const;
  std::optional<CanvasChip> windowChip(const QRectF& target) const;
  std::optional<QPointF> loupeOrigin() const;
  bool isDragNone() const { return std::holds_alternative<CanvasDrag::None>(dragMode_); }
  void modeDidChange();
  void settingsDidChange();
  void refreshChrome() const;
  void beginSelection(QPointF point);
  bool pressInsideLockedSelection(QPointF point, std::uint64_t flags, int clickCount);
  void dragCreating(const CanvasDrag::CreatingSelection& drag, QPointF point, QPointF previous, QPointF clamped,
                    std::uint64_t flags);
  void dragMoving(const CanvasDrag::MovingSelection& drag, QPointF point);
  void dragResizing(const CanvasDrag::ResizingSelection& drag, QPointF clamped, std::uint64_t flags);
  void storeSelectionRect(const QRectF& rect);
  void releaseCreating(CanvasDrag::CreatingSelection drag, QPointF point, std::uint64_t flags);
  std::optional<QRectF> screenRect(const QRectF& rect) const;
  // The finishing gate: false when the action was parked until the frozen image arrives.
  bool passesFinishingGate(void (ScreenshotCanvasModel::*action)());
  std::optional<CaptureSelection> finishingSelection();
  std::optional<AnnotationTool> selectedTool() const;
  void annotationsChanged() const;
  std::optional<std::size_t> selectedIndex() const;
  template <typename Change>
  void applyStyle(Change change);
  void confirmByReturn();
  void pressOnAnnotations(QPointF point, std::uint64_t flags, int clickCount);
  void pressWithTool(AnnotationTool tool, QPointF point);
  void dragAnnotation(const CanvasDrag::MovingAnnotation& drag, QPointF point, std::uint64_t flags);
  void drawAnnotation(QPointF clamped, std::uint64_t flags);
  QRectF redrawnArea(const AnnotationItem& item) const;
  void redrawChange(const AnnotationItem& before, const AnnotationItem& after);
  void releaseMovingAnnotation(CanvasDrag::MovingAnnotation drag);
  void releaseDrawing(std::uint64_t flags);
  void keepShape(AnnotationItem item);
  void dragCreatingText(const CanvasDrag::CreatingText& drag, QPointF clamped);
  void releaseCreatingText(CanvasDrag::CreatingText drag);
  bool handleCharacter(const KeyEvent& event);
  bool applyPaletteDigit(int digit);

  CanvasChrome chrome_;
  ScreenshotCanvasDelegate* delegate_ = nullptr;
  std::optional<QPointF> screenOrigin_;
  QImage screenImage_;
  bool isAwaitingScreenImage_ = false;
  std::function<void()> actionAwaitingImage_;
  bool isLive_ = false;
  std::vector<DetectedWindow> detectedWindows_;
  AppSettings& settings_;
  QSizeF size_;
  std::optional<CursorSnapshot> cursorSnapshot_;
  double pixelScale_ = 1;
  CaptureMode mode_;
  bool insertsImage_ = false;
  bool picksWindows_ = true;
  bool isSelectionLocked_ = false;
  QRectF selectionRect_;
  std::optional<DetectedWindow> selectedWindow_;
  std::optional<DetectedWindow> hoveredWindow_;
  QPointF mouseLocation_;
  bool mouseInside_ = false;
  bool lockAspect_ = false;
  SelectionPreset selectionPreset_ = SelectionPreset::free();
  bool spaceHeld_ = false;
  DragMode dragMode_;
  OverlayAnnotations annotations_;
  std::optional<QUuid> selectedAnnotationID_;
  bool finishesWithoutBeautify_ = false;
  int colorFormat_ = 0;
  std::optional<QString> copiedText_;
  std::function<void()> cancelCopiedTimer_;
  std::optional<AnnotationItem> currentAnnotation_;
  struct Duplicate {
    AnnotationItem copy;
    QUuid source;
  };
  std::optional<Duplicate> duplicate_;
  int snappingCount_ = 0;
  std::function<void(const AnnotationItem&)> onShapeFinished_;
  // The text being typed: where a re-edited annotation stood, its id, and the list before typing began.
  struct TextEditing {
    std::optional<std::size_t> index;
    std::optional<QUuid> id;
    OverlayAnnotations::Snapshot snapshot;
  };
  std::optional<TextEditing> textEditing_;
  // Work that finishes later holds this weakly and does nothing once the canvas is gone.
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
  bool showsCaptureHints_ = true;
  NotificationCenter::Observation settingsObserver_;
};

}  // namespace pictavo
