#pragma once

#include "media/scene/video_mask.h"

#include <QImage>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace pictavo {

class Label;
class OBButton;
class SegmentedControl;
class StackView;
class VideoAreaPad;
class VideoSliderRow;

// The Mask pane: the selected mask's time range, kind, amount and area, or a note that explains masks.
class VideoMaskPane : public QWidget {
  Q_OBJECT

 public:
  explicit VideoMaskPane(QWidget* parent = nullptr);

  std::function<void(VideoMask::Kind)> onKind;
  std::function<void(double, bool)> onAmount;
  std::function<void(QRectF, bool)> onArea;
  std::function<void()> onDelete;
  std::function<void()> onAdd;
  std::function<void()> onRemoveAll;

  // Shows the selected mask (or the explanation) and enables Remove All Masks when there are masks. Reports
  // nothing.
  void update(const std::optional<VideoMask>& mask, int count, const QImage& picture, QSizeF pictureSize);

  Label* range() const { return range_; }
  SegmentedControl* kindControl() const { return kindControl_; }
  VideoSliderRow* amount() const { return amount_; }
  VideoAreaPad* pad() const { return pad_; }
  OBButton* removeAllButton() const { return removeAllButton_; }
  Label* emptyNote() const { return emptyNote_; }
  const QList<QWidget*>& selectedViews() const { return selectedViews_; }

 private:
  Label* range_;
  SegmentedControl* kindControl_;
  VideoSliderRow* amount_;
  VideoAreaPad* pad_;
  Label* emptyNote_;
  OBButton* removeAllButton_;
  QList<QWidget*> selectedViews_;
};

}  // namespace pictavo
