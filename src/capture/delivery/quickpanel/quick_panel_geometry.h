#pragma once

#include "foundation/settings/overlay_corner.h"
#include "foundation/settings/quick_overlay_size.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

namespace pictavo {

// The sizes of one panel size setting.
struct QuickPanelMetrics {
  int width = 320;          // cards and rows
  int previewHeight = 196;  // the image area of the newest card
  int footerHeight = 52;
  int rowHeight = 56;
  bool compact = false;

  static QuickPanelMetrics of(QuickOverlaySize size);
  int imageCardHeight() const { return 3 + previewHeight + footerHeight; }
  int recordingCardHeight() const { return compact ? 234 : 294; }
};

// Where everything of the panel goes, in Qt coordinates (top-left origin, y down). Pure functions.
namespace QuickPanelGeometry {

inline constexpr int margin = 16;
inline constexpr int screenInset = 20;

struct Stack {
  int itemCount = 1;
  bool newestIsRecording = false;
  bool showsMore = false;
  QuickPanelMetrics metrics;
  OverlayCorner corner = OverlayCorner::bottomRight;
};

struct Frames {
  QSize window;
  std::optional<QRect> header;
  std::optional<QRect> more;
  std::vector<QRect> rows;  // the second-newest item first
  QRect card;               // the image card or the recording card
  QRect preview;            // the image area of an image card
};

Frames frames(const Stack& stack);
// The window's top-left corner for a screen's visible area.
QPoint windowOrigin(const QRect& visible, OverlayCorner corner, QSize window);

struct Footer {
  QRect progress, title, meta, chip;
};
// The image card's footer for a chip of `chipWidth` (0 when hidden).
Footer footer(const QuickPanelMetrics& metrics, int chipWidth);

struct RowParts {
  QRect thumbnail, title, meta;
};
int rowThumbnailWidth(int rowHeight);
RowParts row(QSize size);

struct VideoParts {
  QRect preview, close, link, title, meta, chip;
  std::vector<QRect> tools;
};
VideoParts videoCard(QSize size, bool compact, QSize buttonSize, int chipWidth, int toolCount);

struct OverlayButtons {
  QRect close, more, edit, copy, save, pin, recognize, beautify, link;
};
// The buttons over a preview of `preview`; copy and save are as wide as given.
OverlayButtons overlayButtons(QSize preview, int copyWidth, int saveWidth);

struct DragHint {
  std::optional<QRect> label;  // none: only the hand shows, with its tooltip
  QRect icon;
};
DragHint dragHint(QSize preview, int labelWidth, std::optional<int> linkRight);

}  // namespace QuickPanelGeometry
}  // namespace pictavo
