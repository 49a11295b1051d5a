#pragma once

#include "capture/session/model/canvas_chrome.h"
#include "capture/session/model/screenshot_canvas_delegate.h"

#include <QStringList>

#include <memory>
#include <utility>

#include <optional>
#include <vector>

namespace pictavo {

// Chrome that records what the canvas asked of it.
class FakeCanvasChrome : public CanvasRefresh, public CanvasMenus, public CanvasToolbar, public CanvasModeBar,
                         public CanvasTimers, public CanvasTextEditor, public CanvasMetrics,
                         public CanvasSpokenLabels {
 public:
  CanvasChrome chrome() { return CanvasChrome{this, this, this, this, this, this, this, this}; }

  void updateChrome(bool) override { ++chromeUpdates; }
  void updateOverlay(bool animated) override {
    ++overlayUpdates;
    overlayAnimated.push_back(animated);
  }
  void layoutSelectionButtons() override {}
  void invalidateSelectionChange(const QRectF&, const QRectF&) override { ++invalidations; }
  void beep() override { ++beeps; }
  void redraw() override { ++redraws; }
  void redraw(const QRectF& area) override { redrawnAreas.push_back(area); }
  void announce(const QString& text) override { announcements << text; }
  void showToast(const QString& title, const QString& symbol) override { toasts << title + " | " + symbol; }
  void passKeyOn() override { ++passedKeys; }

  std::function<void()> schedule(std::chrono::milliseconds delay, std::function<void()> work) override {
    auto entry = std::make_shared<Timer>(Timer{now + delay, std::move(work)});
    timerEntries.push_back(entry);
    return [entry] { entry->work = nullptr; };
  }
  // Runs the work that falls due, in order.
  void advance(std::chrono::milliseconds by) {
    now += by;
    for (auto& entry : timerEntries) {
      if (entry->work && entry->due <= now) std::exchange(entry->work, nullptr)();
    }
  }

  std::optional<QRectF> delayMenuFrame() const override { return delayMenu; }
  void closeDelayMenu() override { delayMenu.reset(); }
  std::optional<QRectF> sizeMenuFrame() const override { return sizeMenu; }
  void closeSizeMenu() override { sizeMenu.reset(); }
  bool chromeContains(QPointF point) const override { return chromeFrame.contains(point); }

  std::optional<AnnotationTool> selectedTool() const override { return tool; }
  bool isEditingText() const override { return widgetEditorOpen; }
  void commitTextEditing() override {
    widgetEditorOpen = false;
    ++widgetEditorCommits;
  }
  void setUndoState(bool undo, bool redo) override {
    canUndo = undo;
    canRedo = redo;
  }
  std::optional<AnnotationTool> styleTool() const override { return shownStyleTool; }
  bool showsSizes() const override { return offersSizes; }
  bool showsStrength() const override { return offersStrength; }
  void setSelectedTool(std::optional<AnnotationTool> t) override { tool = t; }
  void setSelectedColor(const QColor& color) override { selectedColor = color; }
  StrokeSize selectedSize() const override { return size; }
  void setSelectedSize(StrokeSize s) override { size = s; }
  RedactionStrength strength() const override { return barStrength; }
  void setStrength(RedactionStrength s) override { barStrength = s; }
  ToolbarStyle style() const override {
    ToolbarStyle out = barStyle;
    out.size = size;
    out.strength = barStrength;
    return out;
  }
  void setStyleTool(std::optional<AnnotationTool> t, const std::optional<ToolbarStyle>& values) override {
    shownStyleTool = t;
    if (values) {
      barStyle = *values;
      size = values->size;
      barStrength = values->strength;
    }
  }

  // The editor shows what it was opened with until the test types into it.
  void openTextEditor(const CanvasTextEditorSetup& setup) override {
    editor = setup;
    editorContents = {setup.text, setup.color, setup.size, setup.style, setup.wrapWidth, setup.left, setup.top};
  }
  CanvasTextEditorContents textEditorContents() const override { return editorContents; }
  void setTextEditorColor(const QColor& color) override { editorContents.color = color; }
  void setTextEditorSize(StrokeSize s) override { editorContents.size = s; }
  void setTextEditorStyle(TextStyle style) override { editorContents.style = style; }
  void closeTextEditor() override {
    editor.reset();
    ++textCommits;
  }

  // Every chip measures 100 points plus its trailing padding.
  double chipWidth(const CanvasChipContent&, double trailingPadding) const override { return 100 + trailingPadding; }
  std::optional<QRectF> modeBarFrame() const override { return visibleModeBar; }
  std::optional<QRectF> hintBarFrame() const override { return visibleHintBar; }

  bool waitForLabels(std::function<void()> then) override {
    if (!labelsPending) return false;
    afterLabels = std::move(then);
    return true;
  }

  QList<CaptureMode> modes() const override { return barModes; }
  void setMode(CaptureMode mode) override { barMode = mode; }
  void setLastAreaAvailable(bool available) override { lastAreaAvailable = available; }
  void setSizePreset(const QString& stored) override { barPreset = stored; }
  void setDelay(int seconds) override { barDelay = seconds; }

  int chromeUpdates = 0, overlayUpdates = 0, invalidations = 0, beeps = 0, textCommits = 0, redraws = 0;
  std::vector<QRectF> redrawnAreas;
  std::vector<bool> overlayAnimated;
  QStringList announcements, toasts;
  int passedKeys = 0;
  struct Timer {
    std::chrono::milliseconds due;
    std::function<void()> work;
  };
  std::chrono::milliseconds now{0};
  std::vector<std::shared_ptr<Timer>> timerEntries;
  std::optional<AnnotationTool> shownStyleTool;
  bool offersSizes = true, offersStrength = false;
  ToolbarStyle barStyle{QColor(Qt::red)};
  QColor selectedColor;
  StrokeSize size = StrokeSize::medium;
  RedactionStrength barStrength = RedactionStrength::medium;
  bool canUndo = false, canRedo = false;
  std::optional<QRectF> delayMenu, sizeMenu;
  QRectF chromeFrame;  // the visible bars, as chromeContains sees them
  std::optional<AnnotationTool> tool;
  std::optional<CanvasTextEditorSetup> editor;
  CanvasTextEditorContents editorContents;
  QList<CaptureMode> barModes{CaptureMode::area, CaptureMode::window, CaptureMode::fullscreen,
                              CaptureMode::scrolling, CaptureMode::text};
  std::optional<CaptureMode> barMode;
  bool lastAreaAvailable = false;
  QString barPreset;
  int barDelay = 0;
  bool labelsPending = false;
  bool widgetEditorOpen = false;
  int widgetEditorCommits = 0;
  std::function<void()> afterLabels;
  std::optional<QRectF> visibleModeBar, visibleHintBar;
};

// A delegate that records each call as a line and keeps the last selection.
class RecordingCanvasDelegate : public ScreenshotCanvasDelegate {
 public:
  void canvasDidCancel() override { calls << "cancel"; }
  void canvasDidFinish(const CaptureSelection& s) override { record("finish", s); }
  void canvasDidRequestSave(const CaptureSelection& s) override { record("save", s); }
  void canvasDidRequestPin(const CaptureSelection& s, const QRectF& rect) override {
    record("pin", s);
    pinRect = rect;
  }
  void canvasDidRequestText(const CaptureSelection& s) override { record("text", s); }
  void canvasDidRequestBeautify(const CaptureSelection& s) override { record("beautify", s); }
  void canvasDidRequestScrolling(const QRectF& region, const QImage& first) override {
    calls << "scrolling";
    scrollingRegion = region;
    scrollingFirst = first;
  }
  void canvasDidPickWindow(const DetectedWindow& w) override { calls << "pickWindow " + QString::number(w.windowID); }
  void canvasDidRequestDelay(CaptureMode, double seconds) override { calls << "delay " + QString::number(seconds); }
  void canvasDidRequestStepRecording() override { calls << "stepRecording"; }
  void canvasDidRequestPhone() override { calls << "phone"; }
  bool canvasShouldBecomeActive(ScreenshotCanvasModel&) override {
    calls << "shouldBecomeActive";
    return allowsPress;
  }
  void canvasPointerDidEnter(ScreenshotCanvasModel&) override { calls << "pointerDidEnter"; }
  void canvasDidChangeMode(ScreenshotCanvasModel&, CaptureMode mode) override {
    calls << "didChangeMode " + rawValue(mode);
  }
  void canvasNeedsLiveImage(ScreenshotCanvasModel&, bool hiding) override {
    calls << QStringLiteral("needsLiveImage ") + (hiding ? "hiding" : "showing");
  }

  // The calls other than the press question, which every press asks.
  QStringList reported() const {
    QStringList out = calls;
    out.removeAll(QStringLiteral("shouldBecomeActive"));
    return out;
  }

  QStringList calls;
  std::optional<CaptureSelection> selection;
  std::optional<QRectF> pinRect, scrollingRegion;
  QImage scrollingFirst;
  bool allowsPress = true;

 private:
  void record(const char* name, const CaptureSelection& s) {
    calls << QString::fromUtf8(name);
    selection = s;
  }
};

}  // namespace pictavo
