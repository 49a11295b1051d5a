#pragma once

#include "annotate/annotation_tool.h"
#include "foundation/actions/capture_mode.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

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
  // Told to assistive technology at high priority.
  virtual void announce(const QString& text) = 0;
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

// The annotation tool bar and the in-place text editor.
class CanvasToolbar {
 public:
  virtual ~CanvasToolbar() = default;
  virtual std::optional<AnnotationTool> selectedTool() const = 0;
  virtual bool isEditingText() const = 0;
  virtual void commitTextEditing() = 0;
  virtual void setUndoState(bool canUndo, bool canRedo) = 0;
};

// The capture-mode bar.
class CanvasModeBar {
 public:
  virtual ~CanvasModeBar() = default;
  virtual QList<CaptureMode> modes() const = 0;
  virtual void setMode(CaptureMode mode) = 0;
  virtual void setLastAreaAvailable(bool available) = 0;
};

struct CanvasChrome {
  CanvasRefresh* refresh = nullptr;
  CanvasMenus* menus = nullptr;
  CanvasToolbar* toolbar = nullptr;
  CanvasModeBar* modeBar = nullptr;
};

// Modifier bits of a pointer or key event.
namespace CanvasModifier {
inline constexpr std::uint64_t shift = 1ULL << 17;
inline constexpr std::uint64_t option = 1ULL << 19;
inline constexpr std::uint64_t command = 1ULL << 20;
}  // namespace CanvasModifier

// A left-button event in canvas points (y up).
struct PointerEvent {
  QPointF location;
  std::uint64_t modifierFlags = 0;
  int clickCount = 1;
};

}  // namespace pictavo
