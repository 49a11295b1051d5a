#pragma once

#include "media/scene/video_edit_ranges.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace pictavo {

class Label;
class OBButton;
class SegmentedControl;
class StackView;

// The Speed pane: the selected speed-up's range and rate and how long it plays, speeding up the recorded typing,
// and how much shorter all speed-ups make the video.
class VideoSpeedPane : public QWidget {
  Q_OBJECT

 public:
  explicit VideoSpeedPane(QWidget* parent = nullptr);

  std::function<void(double)> onRate;
  std::function<void()> onDelete;
  std::function<void()> onAdd;
  std::function<void()> onRemoveAll;
  std::function<void()> onTyping;

  // Reports nothing. `saved` is in seconds.
  void update(const std::optional<VideoSpeed>& speed, int count, int typingLeft, double saved);

  Label* range() const { return range_; }
  SegmentedControl* rateControl() const { return rateControl_; }
  Label* played() const { return played_; }
  Label* emptyNote() const { return emptyNote_; }
  Label* summary() const { return summary_; }
  Label* typingNote() const { return typingNote_; }
  QWidget* typingGroup() const { return typingGroup_; }
  OBButton* removeAllButton() const { return removeAllButton_; }
  const QList<QWidget*>& selectedViews() const { return selectedViews_; }

 private:
  Label* range_;
  SegmentedControl* rateControl_;
  Label* played_;
  Label* emptyNote_;
  Label* summary_;
  OBButton* removeAllButton_;
  Label* typingNote_;
  StackView* typingGroup_;
  QList<QWidget*> selectedViews_;
};

}  // namespace pictavo
