#include "media/scene/video_scene_renderer.h"

#include "capture/engine/recording/events/recording_events.h"
#include "media/scene/scene_raster.h"
#include "media/scene/video_crop.h"
#include "media/scene/video_device_frame.h"
#include "media/scene/video_pointer_glyph.h"
#include "media/scene/video_scene_canvas.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace pictavo {

namespace {

constexpr double framingSmoothing = 0.45;
constexpr double cameraSmoothing = 0.15;
constexpr double hiddenKeyTolerance = 0.0005;
constexpr double lanczosThreshold = 1.05;

bool insideKeptPart(const VideoTimeMap& map, double t) {
  return std::any_of(map.parts.begin(), map.parts.end(),
                     [t](const VideoSourceRange& part) { return part.lower <= t && t <= part.upper; });
}

// Exact equality: Qt's own comparisons of points and rectangles allow for rounding, a kept picture must not.
bool sameTransform(const QTransform& a, const QTransform& b) {
  return a.m11() == b.m11() && a.m12() == b.m12() && a.m13() == b.m13() && a.m21() == b.m21() &&
         a.m22() == b.m22() && a.m23() == b.m23() && a.m31() == b.m31() && a.m32() == b.m32() && a.m33() == b.m33();
}
bool sameRect(const QRectF& a, const QRectF& b) {
  return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

QRect roundedOut(const QRectF& rect) {
  return QRect(QPoint(int(std::floor(rect.left())), int(std::floor(rect.top()))),
               QPoint(int(std::ceil(rect.right())) - 1, int(std::ceil(rect.bottom())) - 1));
}

std::vector<VideoKeyCard> drawnCards(const VideoEdit& edit, const RecordingEvents& events, const VideoTimeMap& map,
                                     double duration) {
  std::vector<VideoKeyCard> kept;
  for (const VideoKeyCard& card : VideoKeyCard::cards(events)) {
    if (card.steps.empty() || !(card.start <= duration) || !insideKeptPart(map, card.start)) continue;
    const bool hidden = std::any_of(edit.hiddenKeys.begin(), edit.hiddenKeys.end(), [&](double h) {
      return std::abs(h - card.start) <= hiddenKeyTolerance;
    });
    if (hidden) continue;
    VideoKeyCard drawn;
    for (const auto& [time, text] : card.steps) drawn.steps.emplace_back(map.outputTime(time), text);
    drawn.start = drawn.steps.front().first;
    drawn.end = drawn.steps.back().first + VideoKeyCard::holdTime;
    kept.push_back(std::move(drawn));
  }
  for (std::size_t i = 0; i + 1 < kept.size(); ++i) {
    if (kept[i].end > kept[i + 1].start) {
      kept[i].end = kept[i + 1].start;
      kept[i + 1].follows = true;
    }
  }
  return kept;
}

}  // namespace

VideoSceneRenderer::VideoSceneRenderer(const VideoEdit& edit, Source source)
    : look_(edit.look ? *edit.look : VideoLook{}.normalized()),
      sourceSize_(source.size),
      motionBlur_(std::isfinite(edit.motionBlur) ? std::clamp(edit.motionBlur, 0.0, 1.0) : 0),
      range_(source.range),
      precision_(source.precision) {
  const double duration = source.duration;
  const RecordingEvents* events = source.events.get();
  crop_ = VideoCrop::unitRect(edit.crop, sourceSize_);
  shownSize_ = edit.croppedSize(sourceSize_);
  masks_ = VideoMask::clamped(edit.masks, duration);
  auto pathFor = [&](double smoothing) -> std::shared_ptr<const VideoPointerPath> {
    if (source.paths) return source.paths->path(smoothing);
    if (!events) return nullptr;
    auto made = VideoPointerPath::make(*events, duration, smoothing);
    return made ? std::make_shared<const VideoPointerPath>(std::move(*made)) : nullptr;
  };
  auto insideCrop = [&](const std::shared_ptr<const VideoPointerPath>& path) -> std::shared_ptr<const VideoPointerPath> {
    return path ? std::make_shared<const VideoPointerPath>(path->relative(crop_)) : nullptr;
  };
  if (look_.framing == VideoFraming::followPointer) framingPath_ = insideCrop(pathFor(framingSmoothing));

  std::vector<VideoZoom> zooms = VideoZoom::normalized(edit.zooms.value_or(std::vector<VideoZoom>{}), duration);
  bool followsPointer = false;
  for (VideoZoom& zoom : zooms) {
    if (!zoom.focus) {
      followsPointer = true;
      continue;
    }
    const double w = crop_.width(), h = crop_.height();
    zoom.focus = QPointF(std::clamp((zoom.focus->x() - crop_.x()) / w, 0.0, 1.0),
                         std::clamp((zoom.focus->y() - crop_.y()) / h, 0.0, 1.0));
  }
  const auto cameraPath = followsPointer ? insideCrop(pathFor(cameraSmoothing)) : nullptr;
  timeMap_ = VideoTimeMap(edit, duration);
  if (edit.captions && edit.captions->burnsCaptions() && source.captions && !source.captions->isEmpty()) {
    captions_ = source.captions;
    captionStyle_ = edit.captions->style;
  }
  camera_ = std::make_unique<VideoCamera>(zooms, cameraPath, timeMap_, edit.zoomMotion);

  const double areaWidth = events ? events->source.frame.width : 0;
  const double areaHeight = events ? events->source.frame.height : 0;
  if (edit.cursor && edit.cursor->shows && events && !events->inVideo.cursor && areaWidth > 0 &&
      sourceSize_.width() > 0) {
    if (auto path = pathFor(0.03 + 0.25 * edit.cursor->smoothing)) {
      // The recorded pointer pictures are decoded once per recording, not once per renderer.
      auto shapes = source.paths ? source.paths->shapes() : std::make_shared<const VideoPointerShapes>(*events);
      DrawnPointer pointer{*edit.cursor, path, std::move(shapes),
                           areaWidth / sourceSize_.width(), {}, VideoPointerHide::normalized(edit.pointerHides, duration)};
      if (edit.cursor->pulsesOnClick) {
        for (const auto& click : events->clicks)
          if (std::isfinite(click.t)) pointer.presses.push_back(click.t);
        std::sort(pointer.presses.begin(), pointer.presses.end());
      }
      cursor_ = std::move(pointer);
    }
  }
  if (edit.clicks && events && !events->inVideo.clicks && areaWidth > 0 && areaHeight > 0 &&
      sourceSize_.width() > 0) {
    if (auto glyph = VideoClickGlyph::make(edit.clicks->color)) {
      std::vector<RecordingEvents::Click> clicks;
      for (const auto& click : events->clicks)
        if (std::isfinite(click.x) && std::isfinite(click.y) && std::isfinite(click.t) && click.t >= 0 &&
            click.t <= duration && insideKeptPart(timeMap_, click.t))
          clicks.push_back(click);
      std::stable_sort(clicks.begin(), clicks.end(), [](const auto& a, const auto& b) { return a.t < b.t; });
      if (!clicks.empty()) {
        DrawnRings drawn{{}, *glyph, areaWidth / sourceSize_.width()};
        for (const auto& click : clicks)
          drawn.clicks.emplace_back(timeMap_.outputTime(click.t), QPointF(click.x / areaWidth, click.y / areaHeight));
        rings_ = std::move(drawn);
      }
    }
  }
  if (edit.keys && events && !events->inVideo.keys && areaWidth > 0) {
    auto cards = drawnCards(edit, *events, timeMap_, duration);
    if (!cards.empty()) keys_ = DrawnKeys{*edit.keys, std::move(cards), areaWidth};
  }
  if (edit.bubble && edit.bubble->shows && events && events->camera && !events->inVideo.camera) bubble_ = edit.bubble;
}

QSizeF VideoSceneRenderer::canvasSize() const { return VideoSceneCanvas::size(look_, shownSize_); }

bool VideoSceneRenderer::isPassThrough() const {
  return range_ == VideoColorRange::standard && look_ == VideoLook{}.normalized() && camera_->zooms().empty() &&
         !cursor_ && !rings_ && !keys_ && !bubble_ && masks_.empty() && !captions_ && crop_ == QRectF(0, 0, 1, 1);
}

bool VideoSceneRenderer::isAnimated() const {
  return !camera_->zooms().empty() || cursor_ || rings_ || keys_ || framingPath_;
}

std::optional<QRectF> VideoSceneRenderer::bubbleFrame(double t, QSizeF canvas) const {
  if (!bubble_) return std::nullopt;
  return bubble_->frame(canvas, camera_->zoomAmount(t));
}

VideoSceneLayout VideoSceneRenderer::computeLayout(QSizeF size) const {
  const double W = size.width(), H = size.height();
  const double pad = std::min(W, H) * look_.padding;
  const QRectF available = QRectF(0, 0, W, H).adjusted(pad, pad, -pad, -pad);
  VideoSceneLayout layout{size, available, 0, std::nullopt, 0};
  const bool device = look_.device.has_value();
  if (look_.framing != VideoFraming::fit && !device) {
    layout.cornerRadius = look_.roundness * 0.05 * std::min(available.width(), available.height());
    return layout;
  }
  const double w = shownSize_.width(), h = shownSize_.height();
  const double b = device ? 0.04 * std::min(w, h) : 0;
  const QSizeF frame(w + 2 * b, h + 2 * b);
  const double k = std::min(available.width() / std::max(frame.width(), 1.0),
                            frame.height() >= 1 ? available.height() / frame.height() : available.height());
  const QSizeF content(w * k, h * k);
  layout.content = QRectF(available.center().x() - content.width() / 2, available.center().y() - content.height() / 2,
                          content.width(), content.height());
  if (!device) {
    layout.cornerRadius = look_.roundness * 0.05 * std::min(content.width(), content.height());
    return layout;
  }
  const double bezel = VideoDeviceFrame::bezelWidth(content);
  layout.outer = layout.content.adjusted(-bezel, -bezel, bezel, bezel);
  const auto recorded = VideoDeviceFrame::device(look_.device->kind, look_.device->frameColor);
  layout.cornerRadius = VideoDeviceFrame::screenCornerRadius(
      recorded ? recorded->kind : RecordingEvents::Device::Kind::android, content);
  layout.outerRadius = bezel + layout.cornerRadius;
  return layout;
}

std::pair<VideoSceneLayout, QImage> VideoSceneRenderer::layout(QSize size) const {
  const std::pair key(size.width(), size.height());
  std::unique_lock guard(lock_);
  layoutMade_.wait(guard, [&] { return !layoutsMaking_.contains(key); });
  if (const auto found = layouts_.find(key); found != layouts_.end()) return found->second;
  layoutsMaking_.insert(key);
  guard.unlock();
  // However this returns, the size is no longer being made, and whoever waits for it looks again.
  struct Making {
    const VideoSceneRenderer& renderer;
    std::pair<int, int> key;
    ~Making() {
      {
        std::lock_guard done(renderer.lock_);
        renderer.layoutsMaking_.erase(key);
      }
      renderer.layoutMade_.notify_all();
    }
  };
  const Making making{*this, key};
  const VideoSceneLayout computed = computeLayout(QSizeF(size));
  std::pair entry(computed, backdrop(computed));
  {
    std::lock_guard cache(lock_);
    if (layouts_.size() > 3) layouts_.clear();
    layouts_[key] = entry;
  }
  return entry;
}

QTransform VideoSceneRenderer::placement(QSizeF extent, const QRectF& content, double t) const {
  const QRectF visible(extent.width() * crop_.x(), extent.height() * (1 - crop_.y() - crop_.height()),
                       extent.width() * crop_.width(), extent.height() * crop_.height());
  const double sx = content.width() / std::max(visible.width(), 0.0001);
  const double sy = content.height() / std::max(visible.height(), 0.0001);
  if (look_.framing == VideoFraming::fit)
    return QTransform::fromTranslate(-visible.x(), -visible.y()) * QTransform::fromScale(sx, sy) *
           QTransform::fromTranslate(content.x(), content.y());
  const double k = std::max(sx, sy);
  const QPointF focus = framingPath_ ? framingPath_->position(t) : QPointF(0.5, 0.5);
  const double w = visible.width() * k, h = visible.height() * k;
  double ox = content.center().x() - w * focus.x();
  double oy = content.center().y() - h * (1 - focus.y());
  ox = std::clamp(ox, std::min(content.right() - w, content.left()), std::max(content.right() - w, content.left()));
  oy = std::clamp(oy, std::min(content.bottom() - h, content.top()), std::max(content.bottom() - h, content.top()));
  return QTransform::fromScale(k, k) * QTransform::fromTranslate(ox - visible.x() * k, oy - visible.y() * k);
}

QTransform VideoSceneRenderer::zoom(const QRectF& content, double t, double* scaleOut) const {
  const VideoCameraState state = camera_->state(t);
  const QPointF anchor = VideoCamera::panFraction(state.scale, state.focus);
  const QPointF p(content.left() + content.width() * anchor.x(), content.bottom() - content.height() * anchor.y());
  if (scaleOut) *scaleOut = state.scale;
  return QTransform::fromTranslate(-p.x(), -p.y()) * QTransform::fromScale(state.scale, state.scale) *
         QTransform::fromTranslate(p.x(), p.y());
}

int VideoSceneRenderer::sampleCount(int limit, double shift) {
  if (!(shift >= 0.75) || limit <= 1) return 1;
  int n = int(std::ceil(shift / 1.5));
  if (n < 3) n = 2;
  return std::min(n, limit);
}

VideoSceneRenderer::Samples VideoSceneRenderer::samples(double t, QSize size, double frameDuration,
                                                        int sampleLimit) const {
  const Samples single{{t}, {t}};
  const double shutter = frameDuration * motionBlur_;
  if (sampleLimit <= 1 || !(shutter > 0.0001)) return single;
  const double u = timeMap_.outputTime(t), h = shutter / 2;
  if (u - h < 0 || u + h > timeMap_.duration) return single;
  const double t0 = timeMap_.sourceTime(u - h), t1 = timeMap_.sourceTime(u + h);
  if (!(std::abs(t1 - t0 - timeMap_.rate(t) * shutter) < 0.0005)) return single;
  auto times = [&](int n) {
    std::vector<double> list;
    for (int i = 0; i < n; ++i) list.push_back(timeMap_.sourceTime(u + ((i + 0.5) / n - 0.5) * shutter));
    return list;
  };
  const VideoSceneLayout layout = computeLayout(QSizeF(size));
  auto moved = [&](double x) {
    return placement(sourceSize_, layout.content, x) * zoom(layout.content, x);
  };
  const QTransform a = moved(t0), b = moved(t1);
  const QPointF corners[] = {{0, 0}, {sourceSize_.width(), sourceSize_.height()}};
  double shift = 0;
  for (const QPointF& corner : corners) shift = std::max(shift, QLineF(a.map(corner), b.map(corner)).length());
  if (const int n = sampleCount(sampleLimit, shift); n > 1) return {times(n), {}};
  if (!cursor_) return single;
  const QPointF p0 = pointerPosition(t0), p1 = pointerPosition(t1);
  const double dx = (p0.x() - p1.x()) * layout.content.width() / crop_.width();
  const double dy = (p0.y() - p1.y()) * layout.content.height() / crop_.height();
  const int n = sampleCount(sampleLimit, std::hypot(dx, dy) * camera_->state(t).scale);
  if (n > 1) return {{t}, times(n)};
  return single;
}

QImage VideoSceneRenderer::render(const QImage& frame, const std::optional<QImage>& camera, double t, QSize size,
                                  double frameDuration, int sampleLimit, FrameAlpha alpha) const {
  return renderScene(frame, camera, t, size, frameDuration, sampleLimit, false, alpha);
}

QImage VideoSceneRenderer::renderScene(const QImage& frame, const std::optional<QImage>& camera, double t, QSize size,
                                       double frameDuration, int sampleLimit, bool keepsPicture,
                                       FrameAlpha alpha) const {
  if (size.isEmpty()) return {};
  const QImage masked = VideoMask::apply(masks_, SceneRaster::premultiplied(frame), t);
  // A masked frame is a picture of its own: its pixels are looked at.
  const bool known = alpha == FrameAlpha::opaque && masked.constBits() == frame.constBits();
  const bool opaque = precision_ == SceneRaster::Precision::fast && (known || SceneRaster::opaque(masked));
  const auto [layout, backdrop] = this->layout(size);
  const Samples plan = samples(t, size, frameDuration, sampleLimit);
  QImage image;
  if (plan.scene.size() > 1 && !SceneRaster::drawsAlone()) {
    // Each moment drawn whole on a core of its own: one hand-over a frame instead of one per raster operation.
    std::vector<QImage> composed(plan.scene.size());
    SceneRaster::eachAlone(int(composed.size()), [&](int i) {
      const double ti = plan.scene[std::size_t(i)];
      composed[std::size_t(i)] = compose(masked, layout, backdrop, {ti}, false, opaque, ti);
    });
    image = SceneRaster::average(composed);
  } else if (plan.scene.size() > 1 && opaque) {
    // A band of rows at a time, every moment of it drawn in turns into two pictures kept on the thread (the last
    // into the frame's own rows) and summed two at a time as they come, the last two straight into the mean: the
    // band's pictures and sums stay in the cache, where whole moments went through memory.
    constexpr int bandRows = 64;
    thread_local QImage pictures[2];
    thread_local SceneRaster::RunningMean sum;
    for (QImage& picture : pictures)
      if (picture.width() != size.width() || picture.height() < bandRows)
        picture = QImage(size.width(), bandRows, QImage::Format_ARGB32_Premultiplied);
    image = frames_.take(size);
    const std::size_t n = plan.scene.size();
    uchar* rows = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int top = 0; top < size.height(); top += bandRows) {
      const int height = std::min(bandRows, size.height() - top);
      auto view = [&](uchar* bits, qsizetype bytesPerLine) {
        return QImage(bits, size.width(), height, bytesPerLine, QImage::Format_ARGB32_Premultiplied);
      };
      auto moment = [&](QImage into, std::size_t i) {
        const double ti = plan.scene[i];
        return compose(masked, layout, backdrop, {ti}, false, opaque, ti, std::move(into), false, top);
      };
      QImage scratch = view(pictures[0].bits(), pictures[0].bytesPerLine());
      QImage other = view(pictures[1].bits(), pictures[1].bytesPerLine());
      std::size_t i = 0;
      if (n % 2 != 0) {
        scratch = moment(std::move(scratch), i++);
        sum.add(scratch);
      }
      for (; i + 2 < n; i += 2) {
        scratch = moment(std::move(scratch), i);
        other = moment(std::move(other), i + 1);
        sum.add(scratch, other);
      }
      scratch = moment(std::move(scratch), i);
      sum.takeMeanWith(scratch, moment(view(rows + stride * top, stride), i + 1));
    }
  } else if (plan.scene.size() > 1) {
    std::vector<QImage> composed;
    for (double ti : plan.scene) composed.push_back(compose(masked, layout, backdrop, {ti}, false, opaque, ti));
    image = SceneRaster::average(composed);
  } else {
    image = compose(masked, layout, backdrop, plan.pointer, true, opaque, t, {}, keepsPicture);
  }
  if (bubble_ && camera && !camera->isNull())
    image = drawBubble(*bubble_, *camera, std::move(image), bubble_->frame(QSizeF(size), camera_->zoomAmount(t)));
  if (keys_) drawKeys(image, layout, timeMap_.outputTime(t));
  if (captions_) {
    if (auto caption = captions_->image(t, QSizeF(size), captionStyle_)) {
      QPainter p(&image);
      const QRectF at = SceneRaster::fromBottomLeft(
          QRectF(caption->second.topLeft(), QSizeF(caption->first.size())), size.height());
      p.drawImage(at.topLeft(), caption->first);
    }
  }
  return image;
}

QSize VideoSceneRenderer::previewSize(QSize display) const {
  const QSizeF canvas = canvasSize();
  if (display.isEmpty() || canvas.isEmpty()) return {};
  const double k = std::min({1.0, display.width() / canvas.width(), display.height() / canvas.height()});
  return QSize(std::max(1, int(std::lround(canvas.width() * k))), std::max(1, int(std::lround(canvas.height() * k))));
}

QRect VideoSceneRenderer::pictureRegion(QSize picture, double t, QSize size, double frameDuration,
                                       int sampleLimit) const {
  const QRect whole(QPoint(0, 0), picture);
  if (size.isEmpty() || picture.isEmpty() || !masks_.empty() || crop_ != QRectF(0, 0, 1, 1)) return whole;
  const VideoSceneLayout layout = computeLayout(QSizeF(size));
  const double H = layout.canvas.height();
  const QSizeF extent(picture);
  QRectF read;
  for (const double ti : samples(t, size, frameDuration, sampleLimit).scene) {
    // As `compose` places the picture for the moment.
    const QTransform z = zoom(layout.content, ti);
    const QTransform moved = placement(extent, layout.content, ti) * z;
    const QRect clip = roundedOut(SceneRaster::fromBottomLeft(z.mapRect(layout.content), H)) &
                       QRect(QPoint(0, 0), layout.canvas.toSize());
    if (clip.isEmpty()) continue;
    bool invertible = false;
    const QTransform toPicture = SceneRaster::fromBottomLeft(moved, extent.height(), H).inverted(&invertible);
    if (!invertible) return whole;
    // The filters' taps: a few pixels around each sample, as many more as the picture is shrunk.
    const double across = std::hypot(moved.m11(), moved.m12()), down = std::hypot(moved.m21(), moved.m22());
    const double dx = 4 / std::min(across, 1.0) + 2, dy = 4 / std::min(down, 1.0) + 2;
    if (!std::isfinite(dx) || !std::isfinite(dy)) return whole;
    read |= toPicture.mapRect(QRectF(clip)).adjusted(-dx, -dy, dx, dy);
  }
  return read.isEmpty() ? whole : roundedOut(read) & whole;
}

QImage VideoSceneRenderer::preview(const QImage& frame, const std::optional<QImage>& camera, double t, QSize display,
                                   double frameDuration, int sampleLimit, FrameAlpha alpha) const {
  return renderScene(frame, camera, t, previewSize(display), frameDuration, sampleLimit, true, alpha);
}

QImage VideoSceneRenderer::compose(const QImage& frame, const VideoSceneLayout& layout, const QImage& backdrop,
                                   const std::vector<double>& pointerTimes, bool highQuality, bool opaque,
                                   double t, QImage reused, bool keepsPicture, int top) const {
  const QSizeF extent(frame.size());
  const double H = layout.canvas.height();
  double scale = 1;
  const QTransform z = zoom(layout.content, t, &scale);
  const QTransform m = placement(extent, layout.content, t);
  const QTransform moved = m * z;
  const QRectF crop(extent.width() * crop_.x(), extent.height() * (1 - crop_.y() - crop_.height()),
                    extent.width() * crop_.width(), extent.height() * crop_.height());
  const QRectF zoomedContent = z.mapRect(layout.content);
  const QRectF contentOnScreen = SceneRaster::fromBottomLeft(zoomedContent, H);
  const QRect clip = roundedOut(contentOnScreen) & QRect(QPoint(0, 0), layout.canvas.toSize());

  const QImage visible = crop == QRectF(QPointF(0, 0), extent)
                             ? frame
                             : frame.copy(roundedOut(SceneRaster::fromBottomLeft(crop, extent.height())));
  const QTransform pictureToCanvas = QTransform::fromTranslate(crop.x(), crop.y()) * moved;
  const QTransform toLayer = QTransform::fromTranslate(-clip.x(), -clip.y());
  const double verticalScale = std::hypot(moved.m21(), moved.m22());
  const bool lanczos = highQuality && verticalScale > lanczosThreshold;
  const double radius = layout.cornerRadius * scale;
  // Extended edges reach every pixel of the layer, so it needs no clearing first.
  // The layer's first row is its row `firstRow`: a band of it.
  auto drawLayer = [&](QImage& layer, int firstRow) {
    const QTransform transform = SceneRaster::fromBottomLeft(pictureToCanvas, crop.height(), H) * toLayer;
    auto copyRows = [](const QImage& from, QImage& to) {
      for (int y = 0; y < to.height(); ++y)
        std::copy_n(from.constScanLine(y), std::size_t(to.width()) * 4, to.scanLine(y));
    };
    bool kept = false;
    if (keepsPicture && firstRow == 0) {
      std::lock_guard guard(lock_);
      if (keptPicture_ && keptPicture_->frame == frame.cacheKey() && keptPicture_->size == layer.size() &&
          keptPicture_->lanczos == lanczos && sameTransform(keptPicture_->transform, transform)) {
        copyRows(keptPicture_->pixels, layer);
        kept = true;
      }
    }
    if (!kept) {
      SceneRaster::draw(layer, visible,
                        {transform, SceneRaster::Edges::extended,
                         lanczos ? SceneRaster::Filter::lanczos : SceneRaster::Filter::smoothDownsampling, 1,
                         SceneRaster::Blend::replace, precision_, firstRow},
                        layer.rect());
      if (keepsPicture && firstRow == 0) {
        QImage pixels(layer.size(), QImage::Format_ARGB32_Premultiplied);
        copyRows(layer, pixels);
        std::lock_guard guard(lock_);
        keptPicture_ = KeptPicture{frame.cacheKey(), transform, layer.size(), lanczos, std::move(pixels)};
      }
    }
    if (rings_) drawRings(layer, clip.topLeft(), extent, moved, t, H, firstRow);
    if (cursor_) drawPointer(layer, clip.topLeft(), extent, moved, pointerTimes, H, firstRow);
  };

  if (opaque) {
    // An opaque picture hides the backdrop wherever it covers a pixel whole: the backdrop is drawn only around it
    // and under its edges, and the picture straight into the frame, with no layer to mask and lay over.
    const QTransform backdropZoom = SceneRaster::fromBottomLeft(z, H, H);
    // The backdrop within `rect` (canvas pixels) into a target whose pixel (0, firstRow) is the canvas's `origin`.
    auto drawBackdrop = [&](QImage& target, const QRect& rect, QPoint origin, int firstRow) {
      if (scale == 1) {
        for (int y = rect.top(); y <= rect.bottom(); ++y)
          std::copy_n(reinterpret_cast<const QRgb*>(backdrop.constScanLine(y)) + rect.x(), rect.width(),
                      reinterpret_cast<QRgb*>(target.scanLine(y - origin.y() - firstRow)) + rect.x() - origin.x());
        return;
      }
      SceneRaster::draw(target, backdrop,
                        {backdropZoom * QTransform::fromTranslate(-origin.x(), -origin.y()),
                         SceneRaster::Edges::extended, SceneRaster::Filter::bilinear, 1, SceneRaster::Blend::replace,
                         precision_, firstRow},
                        rect.translated(-origin).translated(0, -firstRow));
    };
    const bool fits = reused.format() == QImage::Format_ARGB32_Premultiplied &&
                      reused.width() == backdrop.width() && top >= 0 && reused.height() > 0 &&
                      top + reused.height() <= backdrop.height();
    QImage out = fits ? std::move(reused) : frames_.take(backdrop.size());
    if (!fits) top = 0;
    const QRect rows(0, top, out.width(), out.height());
    for (const QRect& rect : QRegion(rows) - QRegion(clip)) drawBackdrop(out, rect, {0, 0}, top);
    const QRect drawn = clip & rows;
    if (drawn.isEmpty()) return out;
    // The layer's rows in this picture, from its row `skipped` on.
    const int skipped = drawn.y() - clip.y();
    const qsizetype stride = out.bytesPerLine();
    QImage layer(out.bits() + (drawn.y() - top) * stride + clip.x() * 4, clip.width(), drawn.height(), stride,
                 QImage::Format_ARGB32_Premultiplied);
    drawLayer(layer, skipped);
    const QRect layerRows(0, skipped, clip.width(), drawn.height());
    for (const auto& [whole, coverage] :
         edgeCoverage(clip.size(), contentOnScreen.translated(-clip.topLeft()), radius)) {
      const QRect rect = whole & layerRows;
      if (rect.isEmpty()) continue;
      // Drawn from the whole piece's corner, so that its pixels are the whole piece's.
      const int below = rect.y() - whole.y();
      QImage under(rect.size(), QImage::Format_ARGB32_Premultiplied);
      drawBackdrop(under, rect.translated(clip.topLeft()), whole.topLeft() + clip.topLeft(), below);
      // The picture at its coverage over the backdrop, in Qt's arithmetic for a mask and a blend.
      auto times = [](QRgb p, uint a) {
        const uint rb = (p & 0xff00ff) * a, ag = ((p >> 8) & 0xff00ff) * a;
        return (((rb + ((rb >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff) |
               ((ag + ((ag >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00);
      };
      for (int y = 0; y < rect.height(); ++y) {
        auto* picture = reinterpret_cast<QRgb*>(layer.scanLine(rect.y() - skipped + y)) + rect.x();
        const uchar* cover = coverage.constScanLine(below + y);
        const auto* base = reinterpret_cast<const QRgb*>(under.constScanLine(y));
        for (int x = 0; x < rect.width(); ++x) {
          const QRgb masked = times(picture[x], cover[x]);
          picture[x] = masked + times(base[x], 255 - qAlpha(masked));
        }
      }
    }
    return out;
  }

  // The cached pictures are shared: the frame draws on its own copy.
  QImage out = (scale != 1 ? zoomedBackdrop(backdrop, SceneRaster::fromBottomLeft(z, H, H)) : backdrop).copy();
  if (clip.isEmpty()) return out;
  QImage layer(clip.size(), QImage::Format_ARGB32_Premultiplied);
  drawLayer(layer, 0);

  // The picture's rounded corners: coverage of the (zoomed) content's rounded rectangle. A square picture on whole
  // pixels needs no coverage.
  if (radius < 0.5 && QRectF(clip) == contentOnScreen) {
    QPainter p(&out);
    p.drawImage(clip.topLeft(), layer);
    return out;
  }
  const QImage shape = cornerCoverage(clip.size(), contentOnScreen.translated(-clip.topLeft()), radius);
  {
    QPainter p(&layer);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, shape);
  }
  QPainter p(&out);
  p.drawImage(clip.topLeft(), layer);
  return out;
}

QImage VideoSceneRenderer::zoomedBackdrop(const QImage& backdrop, const QTransform& zoom) const {
  {
    std::lock_guard guard(lock_);
    if (zoomedBackdrop_ && zoomedBackdrop_->backdrop == backdrop.cacheKey() &&
        sameTransform(zoomedBackdrop_->zoom, zoom))
      return zoomedBackdrop_->image;
  }
  QImage image(backdrop.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  SceneRaster::draw(image, backdrop,
                    {zoom, SceneRaster::Edges::extended, SceneRaster::Filter::bilinear, 1}, image.rect());
  std::lock_guard guard(lock_);
  zoomedBackdrop_ = ZoomedBackdrop{backdrop.cacheKey(), zoom, image};
  return image;
}

template <typename Coverage>
bool VideoSceneRenderer::OutlineCoverage<Coverage>::isFor(QSize of, const QRectF& rect, double r) const {
  return size == of && sameRect(content, rect) && radius == r;
}

VideoSceneRenderer::CoveragePieces VideoSceneRenderer::edgeCoverage(QSize size, const QRectF& content,
                                                                 double radius) const {
  {
    std::lock_guard guard(lock_);
    for (const auto& made : edgeCoverages_)
      if (made.isFor(size, content, radius)) return made.coverage;
  }
  // Whole pixels inside the rounded rectangle: a band across between the corners and one down between them.
  const double r = radius >= 0.5 ? radius : 0;
  auto whole = [](double left, double top, double right, double bottom) {
    const int x0 = int(std::ceil(left)), y0 = int(std::ceil(top)), x1 = int(std::floor(right)),
              y1 = int(std::floor(bottom));
    return x1 > x0 && y1 > y0 ? QRect(x0, y0, x1 - x0, y1 - y0) : QRect();
  };
  const QRegion edges = QRegion(QRect(QPoint(0, 0), size)) -
                        whole(content.left(), content.top() + r, content.right(), content.bottom() - r) -
                        whole(content.left() + r, content.top(), content.right() - r, content.bottom());
  CoveragePieces pieces;
  for (const QRect& rect : edges) {
    QImage coverage(rect.size(), QImage::Format_Alpha8);
    coverage.fill(0);
    QPainter p(&coverage);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.translate(-rect.topLeft());
    if (r > 0) p.drawRoundedRect(content, r, r);
    else p.drawRect(content);
    p.end();
    pieces.emplace_back(rect, coverage);
  }
  // Enough for the moments of the frames every drawing thread has in hand.
  constexpr std::size_t kept = 64;
  std::lock_guard guard(lock_);
  if (edgeCoverages_.size() == kept) edgeCoverages_.pop_front();
  edgeCoverages_.push_back(OutlineCoverage<CoveragePieces>{size, content, radius, pieces});
  return pieces;
}

// Coverage of the picture's (zoomed) rounded rectangle, `content` in the layer's pixels.
QImage VideoSceneRenderer::cornerCoverage(QSize size, const QRectF& content, double radius) const {
  {
    std::lock_guard guard(lock_);
    if (cornerCoverage_ && cornerCoverage_->isFor(size, content, radius)) return cornerCoverage_->coverage;
  }
  QImage shape(size, QImage::Format_ARGB32_Premultiplied);
  shape.fill(Qt::transparent);
  {
    QPainter p(&shape);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    if (radius >= 0.5) p.drawRoundedRect(content, radius, radius);
    else p.drawRect(content);
  }
  std::lock_guard guard(lock_);
  cornerCoverage_ = OutlineCoverage<QImage>{size, content, radius, shape};
  return shape;
}

}  // namespace pictavo
