#pragma once

#include "captions/recording_captions.h"
#include "media/scene/video_scene_captions.h"

#include <QPointF>
#include <QRectF>

#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace pictavo {

struct VideoTimeMap;

// Draws the caption of one moment: the line spoken then, in a rounded pill near the bottom or top edge, fading
// and rising in, with the words not yet spoken dimmer. Times are source times; the time map only decides which
// lines may show. Its lines never change and its one cache is locked, so the scene renderer and the editor may
// use one instance from two threads at once.
class CaptionRenderer final : public VideoSceneCaptions {
 public:
  static constexpr double maxFade = 0.15;

  struct Row {
    QString text;              // as drawn, ending in "…" when truncated
    int unspokenFrom = -1;     // UTF-16 offset from which the text is dimmed; -1 when wholly spoken
    QPointF origin{};          // baseline start, y up
    double width = 0;
  };
  // One moment laid out in a rectangle whose y points up.
  struct Layout {
    QRectF pill;
    double cornerRadius = 0;
    double fontSize = 0;
    std::vector<Row> rows;  // top row first
    double alpha = 1;
    int line = 0;           // index into lines()
  };
  struct SpokenPosition {
    int row = 0;
    int offset = 0;
    bool operator==(const SpokenPosition&) const = default;
  };

  struct PillCache;

  explicit CaptionRenderer(const RecordingCaptions& captions, const VideoTimeMap* timeMap = nullptr);

  const std::vector<CaptionLine>& lines() const { return lines_; }
  const std::vector<CaptionWord>& words() const { return words_; }

  std::optional<Layout> layout(double time, QRectF rect, const CaptionStyle& style) const;
  // Where the words not yet spoken begin in the line's rows; none when all count as spoken.
  std::optional<SpokenPosition> unspokenStart(const CaptionLine& line, double time) const;
  // Into a painter whose y points down, within `rect` of its coordinates.
  void draw(double time, QRectF rect, QPainter& painter, const CaptionStyle& style) const;

  bool isEmpty() const override { return lines_.empty(); }
  std::optional<std::pair<QImage, QRectF>> image(double sourceTime, QSizeF canvas,
                                                 const CaptionStyle& style) const override;

 private:
  std::vector<CaptionLine> lines_;
  std::vector<CaptionWord> words_;
  std::shared_ptr<PillCache> pictures_;  // guarded inside: the one thing calls share
};

}  // namespace pictavo
