#pragma once

#include "media/scene/caption_style.h"

#include <QRect>
#include <QWidget>

#include <memory>
#include <optional>

namespace pictavo {

class CaptionRenderer;

// The caption of the current time drawn over the editor's player. It lets every mouse event through, repaints only
// the old and the new pill while the time moves, and tells accessibility the line being spoken.
class VideoCaptionOverlay : public QWidget {
  Q_OBJECT

 public:
  explicit VideoCaptionOverlay(QWidget* parent = nullptr);

  const std::shared_ptr<const CaptionRenderer>& captions() const { return captions_; }
  void setCaptions(std::shared_ptr<const CaptionRenderer> captions);
  const CaptionStyle& style() const { return style_; }
  void setStyle(const CaptionStyle& style);
  double time() const { return time_; }
  void setTime(double time);
  void setVisible(bool visible) override;

  // The area the caption shown now covers, with a margin around its pill, in view coordinates.
  const std::optional<QRect>& drawn() const { return drawn_; }
  const std::optional<int>& spokenLine() const { return spokenLine_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Area {
    QRect rect;
    int line = 0;
  };
  std::optional<Area> captionArea() const;
  void recompute();
  void announce(std::optional<int> line);

  std::shared_ptr<const CaptionRenderer> captions_;
  CaptionStyle style_;
  double time_ = 0;
  std::optional<QRect> drawn_;
  std::optional<int> spokenLine_;
};

}  // namespace pictavo
