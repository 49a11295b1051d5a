#pragma once

#include "capture/session/model/canvas_chrome.h"
#include "capture/session/model/toolbar_placement.h"

#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace pictavo {

// What the selection frame draws around the target (canvas points, y up).
struct CanvasFrameShape {
  QRectF rect;
  bool isHighlight = false;  // a window or the screen under the pointer
  bool handles = false;
  double radius = 0;
  bool operator==(const CanvasFrameShape&) const = default;
};

struct CanvasChip {
  CanvasChipContent content;
  QRectF frame;
  bool operator==(const CanvasChip&) const = default;
};

// Everything the overlay's feedback views show at one moment; an absent part is hidden. The widget applies
// it on every overlay update.
struct CanvasOverlayFeedback {
  static constexpr QSizeF loupeSize{172, 274};

  std::optional<CanvasFrameShape> frame;
  bool dims = true;
  // Never both.
  std::optional<CanvasChip> windowChip;
  std::optional<CanvasChip> sizeChip;
  // Where the crosshair's lines cross.
  std::optional<QPointF> crosshair;
  // The loupe's lower-left corner, and the frozen-image pixel (origin top-left) it magnifies.
  std::optional<QPointF> loupeOrigin;
  QPoint loupePixel;
};

// The sizes of the chrome as the widget measured them, for laying it out.
struct CanvasChromeSizes {
  QSizeF modeBar;
  QSizeF hintBar;
  QSizeF toolbar;
  double toolbarMainBarWidth = 0;
  // The open text editor's frame.
  std::optional<QRectF> textEditor;
};

// The two small buttons inside the size chip.
struct CanvasSelectionButtons {
  std::optional<QRectF> aspectLock;  // visible only while locked
  std::optional<QRectF> preset;      // visible only while locked in area mode
  bool presetIsOn = false;
  QString aspectLockSymbol;
  QString aspectLockLabel;
  bool aspectLockIsOn = false;
};

// Where the chrome goes and what shows (canvas points, y up; origins are lower-left corners).
struct CanvasChromeLayout {
  bool modeBarHidden = false;
  double modeBarMaximumWidth = 0;
  QPointF modeBarOrigin;
  // None while the tool bar is hidden.
  std::optional<ToolbarPlacement> toolbar;
  bool toolbarScrollingLayout = false;
  CanvasSelectionButtons selectionButtons;
  bool hintBarHidden = false;
  QPointF hintBarOrigin;
};

}  // namespace pictavo
