#pragma once

#include "foundation/widgets/timing/main_timers.h"

#include <QColor>
#include <QPointF>
#include <QString>

#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace pictavo {

class RecordingChromeWindow;

// A ring that flashes where the user clicks while a GIF is recorded, in its own small window above
// everything (captured with the picture). Ring windows are pooled: a burst of clicks makes only as many as
// overlap in time. Main thread only.
class RecordingClickRings {
 public:
  static constexpr double ringSize = 64;
  static constexpr std::chrono::milliseconds duration{500};

  explicit RecordingClickRings(QColor color);
  ~RecordingClickRings();
  RecordingClickRings(const RecordingClickRings&) = delete;
  RecordingClickRings& operator=(const RecordingClickRings&) = delete;

  // A ring centred on a point in model points.
  void show(QPointF point);
  void removeAll();

  QColor color() const { return color_; }
  const std::vector<std::unique_ptr<RecordingChromeWindow>>& pool() const { return pool_; }
  std::size_t busyCount() const { return busy_.size(); }

  // The option's click colour (`ColorCode::parse`), or the annotation palette's second colour when it does not
  // read.
  static QColor colorFor(const QString& clickColor);

 private:
  class Ring;

  QColor color_;
  std::vector<std::unique_ptr<RecordingChromeWindow>> pool_;
  std::set<RecordingChromeWindow*> busy_;
  std::vector<MainTimers::Handle> releases_;
};

}  // namespace pictavo
