#pragma once

#include "media/scene/video_edit_ranges.h"

#include <QImage>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;

namespace pictavo {

class Label;
class OBButton;
class SegmentedControl;
class VideoFocusPad;
class VideoSliderRow;

// What the Zoom pane shows besides the selected zoom.
struct VideoZoomPaneState {
  int zoomCount = 0;
  int clicks = 0;
  bool noClickData = false;
  bool canFollow = false;
  QImage picture;
  QRectF kept{0, 0, 1, 1};
  VideoZoomMotion allMotion = VideoZoomMotion::focused;
};

// The Zoom pane: the selected zoom's level, aim (pointer or a fixed point on the focus pad) and motion, the motion
// of all zooms, and zooms made from the recorded clicks.
class VideoZoomPane : public QWidget {
  Q_OBJECT

 public:
  explicit VideoZoomPane(QWidget* parent = nullptr);

  std::function<void(double, bool)> onScale;
  std::function<void(std::optional<QPointF>, bool)> onFocus;
  std::function<void()> onDelete;
  std::function<void()> onAdd;
  std::function<void()> onAutomatic;
  std::function<void()> onRemoveAll;
  std::function<void(std::optional<VideoZoomMotion>)> onMotion;
  std::function<void(VideoZoomMotion)> onAllMotion;

  // Reports nothing.
  void update(const std::optional<VideoZoom>& zoom, const VideoZoomPaneState& state);

  Label* title() const { return title_; }
  Label* range() const { return range_; }
  VideoSliderRow* level() const { return level_; }
  SegmentedControl* aimControl() const { return aimControl_; }
  VideoFocusPad* pad() const { return pad_; }
  Label* padNote() const { return padNote_; }
  QComboBox* motionPopup() const { return motionPopup_; }
  SegmentedControl* allMotionControl() const { return allMotionControl_; }
  Label* emptyNote() const { return emptyNote_; }
  Label* autoNote() const { return autoNote_; }
  OBButton* autoButton() const { return autoButton_; }
  OBButton* removeAllButton() const { return removeAllButton_; }
  const QList<QWidget*>& selectedViews() const { return selectedViews_; }

 private:
  Label* title_;
  Label* range_;
  VideoSliderRow* level_;
  SegmentedControl* aimControl_;
  VideoFocusPad* pad_;
  Label* padNote_;
  QComboBox* motionPopup_;
  Label* emptyNote_;
  SegmentedControl* allMotionControl_;
  Label* autoNote_;
  OBButton* autoButton_;
  OBButton* removeAllButton_;
  QList<QWidget*> selectedViews_;
};

}  // namespace pictavo
