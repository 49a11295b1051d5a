#pragma once

#include "foundation/widgets/surfaces/hud_panel.h"

#include <QPointF>
#include <QRectF>

#include <cstdint>

class QRegion;

namespace pictavo {

// The borderless panel that holds the recording chrome (frame, click rings, keystroke card, camera bubble):
// never focused, on every workspace, click-through where its owner asks (an empty X input shape). Without a
// compositing manager a translucent window paints black, so owners shape it to what they draw (`setMask`).
// Frames are model rectangles: points, origin at the bottom-left of the primary screen, y up.
class RecordingChromeWindow : public HUDPanel {
 public:
  RecordingChromeWindow(const QRectF& frame, int level, bool ignoresMouse);

  void setFrame(const QRectF& frame);
  QRectF frame() const;
  // The X window, for the capture's list of windows left out; 0 before it has one.
  std::uint32_t windowNumber() const;

  // Model points and Qt's global coordinates (top-left, y down), through the primary screen's height.
  static QRect qtRect(const QRectF& model);
  static QRectF modelRect(const QRect& qt);
  static QPointF modelPoint(const QPointF& qt);
};

// A window let go of while it fades out belongs to no one: it is deleted when the fade ends, or when the
// application's event loop ends first (a quit while it fades), so no window outlives the application.
void deleteByApplicationEnd(QWidget* window);

}  // namespace pictavo
