#pragma once

#include "annotate/annotation_tool.h"
#include "foundation/actions/capture_mode.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace pictavo {

// What the canvas model asks of the widgets around it. The overlay answers each; tests use fakes.

// Redrawing and feedback.
class CanvasRefresh {
 public:
  virtual ~CanvasRefresh() = default;
  // Bars, buttons and hint texts.
  virtual void updateChrome(bool redraw) = 0;
  // Selection frame, chips, crosshair and loupe.
  virtual void updateOverlay(bool animated) = 0;
  virtual void layoutSelectionButtons() = 0;
  virtual void invalidateSelectionChange(const QRectF& from, const QRectF& to) = 0;
  virtual void beep() = 0;
  virtual void redraw() = 0;
  // Only `area`, in canvas points.
  virtual void redraw(const QRectF& area) = 0;
  // Told to assistive technology at high priority.
  virtual void announce(const QString& text) = 0;
  virtual void showToast(const QString& title, const QString& symbol) = 0;
  // The key was not the canvas's: the widget passes it on.
  virtual void passKeyOn() = 0;
};

// Delayed work on the main thread; the widget passes MainTimers, tests move time by hand.
class CanvasTimers {
 public:
  virtual ~CanvasTimers() = default;
  // Returns what cancels the work.
  virtual std::function<void()> schedule(std::chrono::milliseconds delay, std::function<void()> work) = 0;
};

// The open pop-up menus and the visible bars.
class CanvasMenus {
 public:
  virtual ~CanvasMenus() = default;
  virtual std::optional<QRectF> delayMenuFrame() const = 0;
  virtual void closeDelayMenu() = 0;
  virtual std::optional<QRectF> sizeMenuFrame() const = 0;
  virtual void closeSizeMenu() = 0;
  // Over the visible mode bar or hint bar.
  virtual bool chromeContains(QPointF point) const = 0;
};

// The style the tool bar offers for new shapes.
struct ToolbarStyle {
  QColor color;
  StrokeSize size = StrokeSize::medium;
  FillStyle fill = FillStyle::none;
  ArrowStyle arrowStyle = ArrowStyle::tapered;
  TextStyle textStyle = TextStyle::plain;
  StepStyle stepStyle = StepStyle::numbers;
  MosaicShape mosaicShape = MosaicShape::brush;
  SpotlightShape spotlightShape = SpotlightShape::rectangle;
  RedactionStrength strength = RedactionStrength::medium;
  bool snapsToText = false;
};

// The annotation tool bar and the in-place text editor.
class CanvasToolbar {
 public:
  virtual ~CanvasToolbar() = default;
  virtual std::optional<AnnotationTool> selectedTool() const = 0;
  // A text editor the widget opened itself. The model's own editing (CanvasTextEditor) comes first.
  virtual bool isEditingText() const { return false; }
  virtual void commitTextEditing() {}
  virtual void setUndoState(bool canUndo, bool canRedo) = 0;
  // The tool whose style the bar shows, and what its style bar offers.
  virtual std::optional<AnnotationTool> styleTool() const = 0;
  virtual bool showsSizes() const = 0;
  virtual bool showsStrength() const = 0;
  virtual void setSelectedTool(std::optional<AnnotationTool> tool) = 0;
  virtual void setSelectedColor(const QColor& color) = 0;
  virtual StrokeSize selectedSize() const = 0;
  virtual void setSelectedSize(StrokeSize size) = 0;
  virtual RedactionStrength strength() const = 0;
  virtual void setStrength(RedactionStrength strength) = 0;
  virtual ToolbarStyle style() const = 0;
  // The bar shows `tool`'s style, taking `values` when given.
  virtual void setStyleTool(std::optional<AnnotationTool> tool, const std::optional<ToolbarStyle>& values) = 0;
};

// What the in-place text editor opens with (canvas points, y up): its top edge hangs at `top`, its first
// frame is 24 points high with its lower-left corner at (left, top - 24).
struct CanvasTextEditorSetup {
  QColor color;
  StrokeSize size = StrokeSize::medium;
  TextStyle style = TextStyle::plain;
  std::optional<double> wrapWidth;
  double left = 0;
  double top = 0;
  QString text;
};

// What the editor holds when the model commits it: its text, look, wrap width, frame's left edge and top.
struct CanvasTextEditorContents {
  QString text;
  QColor color;
  StrokeSize size = StrokeSize::medium;
  TextStyle style = TextStyle::plain;
  std::optional<double> wrapWidth;
  double left = 0;
  double top = 0;
};

// The overlay's in-place text editor. The widget creates it on open, gives it the keys with the caret at the
// end, and wires its finish callback to ScreenshotCanvasModel::commitTextEditing() and its resize callback to
// ScreenshotCanvasModel::textEditorDidResize().
class CanvasTextEditor {
 public:
  virtual ~CanvasTextEditor() = default;
  virtual void openTextEditor(const CanvasTextEditorSetup& setup) = 0;
  virtual CanvasTextEditorContents textEditorContents() const = 0;
  virtual void setTextEditorColor(const QColor& color) = 0;
  virtual void setTextEditorSize(StrokeSize size) = 0;
  virtual void setTextEditorStyle(TextStyle style) = 0;
  // Removes the editor; the canvas takes the keys again.
  virtual void closeTextEditor() = 0;
};

// The capture-mode bar.
class CanvasModeBar {
 public:
  virtual ~CanvasModeBar() = default;
  virtual QList<CaptureMode> modes() const = 0;
  virtual void setMode(CaptureMode mode) = 0;
  virtual void setLastAreaAvailable(bool available) = 0;
  virtual void setSizePreset(const QString& storedPreset) = 0;
  // The self-timer's seconds shown on the delay button.
  virtual void setDelay(int seconds) {}
};

// The spoken-label controller, as far as finishing waits for it.
class CanvasSpokenLabels {
 public:
  virtual ~CanvasSpokenLabels() = default;
  // True while labels are still being transcribed; `then` runs once they are in.
  virtual bool waitForLabels(std::function<void()> then) = 0;
};

// What an information chip shows: an optional symbol and title, a detail and an optional hint.
struct CanvasChipContent {
  std::optional<QString> symbol;
  std::optional<QString> title;
  QString detail;
  std::optional<QString> hint;
  bool operator==(const CanvasChipContent&) const = default;
};

// Measures and frames the model reads to place chips and the loupe (canvas points, y up).
class CanvasMetrics {
 public:
  virtual ~CanvasMetrics() = default;
  // The chip's width for `content` with `trailingPadding` at its end.
  virtual double chipWidth(const CanvasChipContent& content, double trailingPadding) const = 0;
  // The frames of the mode bar and the hint bar while they are visible.
  virtual std::optional<QRectF> modeBarFrame() const = 0;
  virtual std::optional<QRectF> hintBarFrame() const = 0;
};

struct CanvasChrome {
  CanvasRefresh* refresh = nullptr;
  CanvasMenus* menus = nullptr;
  CanvasToolbar* toolbar = nullptr;
  CanvasModeBar* modeBar = nullptr;
  CanvasTimers* timers = nullptr;
  CanvasTextEditor* textEditor = nullptr;
  CanvasMetrics* metrics = nullptr;
  CanvasSpokenLabels* spokenLabels = nullptr;
};

// Modifier bits of a pointer or key event.
namespace CanvasModifier {
inline constexpr std::uint64_t shift = 1ULL << 17;
inline constexpr std::uint64_t control = 1ULL << 18;
inline constexpr std::uint64_t option = 1ULL << 19;
inline constexpr std::uint64_t command = 1ULL << 20;
}  // namespace CanvasModifier

// A left-button event in canvas points (y up).
struct PointerEvent {
  QPointF location;
  std::uint64_t modifierFlags = 0;
  int clickCount = 1;
};

// The keys the canvas tells apart; everything else is `other` and goes by its character.
enum class CanvasKey {
  returnKey, enter, tab, space, delete_, forwardDelete, escape, left, right, down, up, leftShift, rightShift, other
};

// A key event: `characters` as typed ignoring modifiers, `nativeKeyCode` the X key code of the physical key.
struct KeyEvent {
  CanvasKey key = CanvasKey::other;
  QString characters;
  std::uint32_t nativeKeyCode = 0;
  std::uint64_t modifierFlags = 0;
};

// The one lower-case ASCII character of the event, else the letter its physical key has on a US layout.
std::optional<QChar> shortcutCharacter(const KeyEvent& event);

}  // namespace pictavo
