#include "editor/canvas/canvas_layer.h"

#include "platform/dispatch/dispatch_queue.h"

#include <QPainter>

#include <cmath>

namespace pictavo {

namespace {

// One worker for every canvas: a costly project never takes more than one thread from the interface.
DispatchQueue& layerQueue() {
  static DispatchQueue queue(QStringLiteral("Orbeni.EditorCanvasLayer"));
  return queue;
}

QImage blankPicture(const QRect& area, double density) {
  QImage picture(std::max(1, int(std::ceil(area.width() * density))), std::max(1, int(std::ceil(area.height() * density))),
                 QImage::Format_ARGB32_Premultiplied);
  picture.setDevicePixelRatio(density);
  picture.fill(Qt::transparent);
  return picture;
}

// Where `area` (widget pixels) lies in a picture of `held` at `density`.
QRectF pixelsOf(const QRect& area, const QRect& held, double density) {
  return QRectF(QPointF(area.topLeft() - held.topLeft()) * density, QSizeF(area.size()) * density);
}

}  // namespace

struct CanvasLayer::Alive {};

CanvasLayer::CanvasLayer(std::function<void(const QRect&)> onRendered)
    : onRendered_(std::move(onRendered)), alive_(std::make_shared<Alive>()) {}

CanvasLayer::~CanvasLayer() = default;

void CanvasLayer::hold(const Key& key, const QRect& area, const Painting& quick) {
  if (!(key == key_)) {
    clear();
    key_ = key;
  }
  QImage next = blankPicture(area, key.density);
  QRegion fresh(area);
  {
    QPainter painter(&next);
    painter.translate(-area.topLeft());
    const QRect kept = area.intersected(rect_);
    if (!image_.isNull() && !kept.isEmpty()) {
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      painter.drawImage(QRectF(kept), image_, pixelsOf(kept, rect_, key.density));
      painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
      fresh -= kept;
    }
    for (const QRect& part : fresh) {
      painter.save();
      painter.setClipRect(part);
      quick(painter, part);
      painter.restore();
    }
  }
  image_ = std::move(next);
  stale_ = stale_.intersected(area).united(fresh);
  rect_ = area;
}

void CanvasLayer::markStale(const QRegion& region) { stale_ += region; }

void CanvasLayer::clear() {
  ++generation_;
  image_ = QImage();
  rect_ = QRect();
  stale_ = QRegion();
}

bool CanvasLayer::renderStale(const std::function<Painting(const QRect& area)>& make) {
  if (rendering_) return false;
  const QRegion todo = stale_.intersected(rect_);
  if (todo.isEmpty()) return false;
  const QRect area = todo.boundingRect();
  Painting slow = make(area);
  // What is marked from now on comes after this job's picture of the scene.
  stale_ -= area;
  rendering_ = true;
  const int generation = generation_;
  const int job = ++begun_;
  const double density = key_.density;
  std::weak_ptr<Alive> alive = alive_;
  layerQueue().async([this, alive, generation, job, area, density, slow = std::move(slow)] {
    // Only the captured values are touched here; the layer itself only on the main thread, while it lives.
    QImage picture = blankPicture(area, density);
    {
      QPainter painter(&picture);
      painter.translate(-area.topLeft());
      slow(painter, area);
    }
    MainQueue::async([this, alive, generation, job, area, picture = std::move(picture)] {
      if (alive.lock()) install(generation, job, area, picture);
    });
  });
  return true;
}

void CanvasLayer::install(int generation, int job, const QRect& area, const QImage& picture) {
  rendering_ = false;
  if (generation != generation_) return;
  installed_ = job;
  const QRect shown = area.intersected(rect_);
  if (!shown.isEmpty()) {
    QPainter painter(&image_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRectF(QPointF(shown.topLeft() - rect_.topLeft()), QSizeF(shown.size())), picture,
                      pixelsOf(shown, area, key_.density));
  }
  if (onRendered_) onRendered_(area);
}

}  // namespace pictavo
