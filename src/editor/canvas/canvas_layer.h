#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <functional>
#include <memory>

class QPainter;

namespace pictavo {

// The settled picture of a costly canvas: the scene without what is being edited, held for an area of the
// widget (in its pixels) at the screen's density and drawn off the interface thread, one part at a time, on one
// queue for all canvases. What changed since is stale; the canvas shows the held picture meanwhile and draws the
// edited annotations over it.
class CanvasLayer {
 public:
  // What the held pixels were drawn for; any change starts afresh.
  struct Key {
    QSize widgetSize;
    double magnification = 0;
    double density = 0;
    bool operator==(const Key&) const = default;
  };
  // Draws an area (widget pixels) into a painter set up in widget pixels.
  using Painting = std::function<void(QPainter&, const QRect&)>;

  // `onRendered` hears on the main thread of each area whose new picture is in.
  explicit CanvasLayer(std::function<void(const QRect&)> onRendered);
  ~CanvasLayer();
  CanvasLayer(const CanvasLayer&) = delete;
  CanvasLayer& operator=(const CanvasLayer&) = delete;

  const Key& key() const { return key_; }
  const QRect& rect() const { return rect_; }
  const QImage& image() const { return image_; }
  const QRegion& stale() const { return stale_; }
  bool isRendering() const { return rendering_; }
  bool isSettled() const { return !rendering_ && stale_.intersected(rect_).isEmpty(); }
  // Jobs are numbered as they begin: a change marked while `jobsBegun()` was n is in the held picture once
  // `lastInstalledJob()` is above n.
  int jobsBegun() const { return begun_; }
  int lastInstalledJob() const { return installed_; }

  // Holds `area` from now on for `key`: the pixels it held of it are kept, the rest is drawn at once by `quick`
  // and counts as stale.
  void hold(const Key& key, const QRect& area, const Painting& quick);
  void markStale(const QRegion& region);
  // Forgets every held pixel and any job in flight.
  void clear();
  // Begins drawing what is stale within the held area on the worker, with the painting `make` gives for that area
  // now; false (and `make` is not asked) when nothing is stale or a job is still running.
  bool renderStale(const std::function<Painting(const QRect& area)>& make);

 private:
  struct Alive;
  void install(int generation, int job, const QRect& area, const QImage& picture);

  std::function<void(const QRect&)> onRendered_;
  Key key_;
  QRect rect_;
  QImage image_;
  QRegion stale_;
  bool rendering_ = false;
  int generation_ = 0;
  int begun_ = 0;
  int installed_ = 0;
  std::shared_ptr<Alive> alive_;
};

}  // namespace pictavo
