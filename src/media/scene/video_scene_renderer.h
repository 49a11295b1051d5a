#pragma once

#include "media/scene/frame_buffer_pool.h"
#include "media/scene/scene_raster.h"
#include "media/scene/video_bubble.h"
#include "media/scene/video_camera.h"
#include "media/scene/video_edit.h"
#include "media/scene/video_hdr.h"
#include "media/scene/video_key_card.h"
#include "media/scene/video_pointer_path_cache.h"
#include "media/scene/video_pointer_shapes.h"
#include "media/scene/video_scene_captions.h"
#include "media/scene/video_time_map.h"

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QTransform>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace pictavo {

struct RecordingEvents;

// Where the picture goes on a canvas of one output size. Rectangles are output pixels, origin at the bottom left.
struct VideoSceneLayout {
  QSizeF canvas;
  QRectF content;
  double cornerRadius = 0;
  std::optional<QRectF> outer;  // the device frame around the picture
  double outerRadius = 0;
};

// The recorded pointer as drawn into the output.
struct DrawnPointer {
  VideoCursorStyle style;
  std::shared_ptr<const VideoPointerPath> path;  // normalised to the whole source picture
  std::shared_ptr<const VideoPointerShapes> shapes;
  double pointsPerPixel = 1;
  std::vector<double> presses;  // source seconds, ascending
  std::vector<VideoPointerHide> hides;
};

struct DrawnRings {
  std::vector<std::pair<double, QPointF>> clicks;  // output seconds, normalised point
  QImage glyph;
  double pointsPerPixel = 1;
};

struct DrawnKeys {
  VideoKeysStyle style;
  std::vector<VideoKeyCard> cards;  // output seconds
  double screenWidth = 0;
};

// Draws one output frame of an edited recording from one decoded source frame. Made once per edit and source,
// then asked for any number of frames from any thread; only its caches change, under its lock.
class VideoSceneRenderer {
 public:
  static constexpr int defaultSampleLimit = 8;
  // Playback draws a frame per refresh, so the editor's preview blurs a moving zoom with fewer samples.
  static constexpr int previewSampleLimit = 4;

  struct Source {
    std::shared_ptr<const RecordingEvents> events;
    std::shared_ptr<VideoPointerPathCache> paths;
    VideoColorRange range = VideoColorRange::standard;
    std::shared_ptr<const VideoSceneCaptions> captions;
    QSizeF size;             // pixels of the source video
    double duration = 0;     // source seconds
    // fast: within what a viewer can see of the exact frames (the exact ones are the tests' reference).
    SceneRaster::Precision precision = SceneRaster::Precision::fast;
  };

  // When the frame is sampled several times (motion blur): the moments composed, and for the pointer only.
  struct Samples {
    std::vector<double> scene;    // one full composition per time
    std::vector<double> pointer;  // pointer times of a single composition
  };

  VideoSceneRenderer(const VideoEdit& edit, Source source);

  // What a caller knows of a frame's alpha: a decoded video picture is opaque by its format, so its pixels need no
  // look to know it.
  enum class FrameAlpha { unknown, opaque };
  static constexpr FrameAlpha alphaOf(bool opaqueByFormat) {
    return opaqueByFormat ? FrameAlpha::opaque : FrameAlpha::unknown;
  }

  // The frame (premultiplied, rows from the top) at source time t, `size` output pixels.
  QImage render(const QImage& frame, const std::optional<QImage>& camera, double t, QSize size,
                double frameDuration, int sampleLimit = defaultSampleLimit,
                FrameAlpha alpha = FrameAlpha::unknown) const;

  // One frame for a preview shown at `display` pixels: the same scene on the canvas scaled down to fit the display
  // (never up), for playback that asks for a frame per refresh. Its size is `previewSize(display)`.
  QImage preview(const QImage& frame, const std::optional<QImage>& camera, double t, QSize display,
                 double frameDuration, int sampleLimit = defaultSampleLimit,
                 FrameAlpha alpha = FrameAlpha::unknown) const;
  QSize previewSize(QSize display) const;
  // The pixels of an opaque recorded frame of `picture` pixels that `render` reads for the frame at t (every
  // moment of it, with its filters' taps): where the zoom leaves the rest unseen, only these need making. The
  // whole picture when unsure (masks, a crop).
  QRect pictureRegion(QSize picture, double t, QSize size, double frameDuration,
                      int sampleLimit = defaultSampleLimit) const;

  QSizeF canvasSize() const;
  std::pair<VideoSceneLayout, QImage> layout(QSize size) const;
  bool isPassThrough() const;
  bool isAnimated() const;
  std::optional<QRectF> bubbleFrame(double t, QSizeF canvas) const;

  // The moments a frame is composed from (motion blur), in source seconds.
  Samples samples(double t, QSize size, double frameDuration, int sampleLimit) const;
  static int sampleCount(int limit, double shift);

  // The drawn pointer's position (normalised) with the edit's ending, its size factor after a press, and how
  // visible it is (idle and hide fades) at source time t.
  QPointF pointerPosition(double t) const;
  double pulse(double t) const;
  double pointerAlpha(double t) const;

  const VideoLook& look() const { return look_; }
  const VideoTimeMap& timeMap() const { return timeMap_; }
  const std::optional<DrawnPointer>& cursor() const { return cursor_; }
  const std::optional<DrawnRings>& rings() const { return rings_; }
  const std::optional<DrawnKeys>& keys() const { return keys_; }
  const std::optional<VideoBubble>& bubble() const { return bubble_; }
  const VideoCamera& camera() const { return *camera_; }
  QRectF crop() const { return crop_; }
  VideoColorRange range() const { return range_; }

  // Drawing steps, shared with the editor's preview.
  static QImage drawBubble(const VideoBubble& bubble, const QImage& camera, QImage scene, const QRectF& rect);
  QImage keyCardImage(const QString& text, double unit, double maxWidth) const;
  // How visible card i is at output second u (alpha) and how far it has popped in (1 = full size, in place); none
  // while it is not shown.
  struct CardLook {
    double alpha = 1;
    double pop = 1;
  };
  static std::optional<CardLook> keyCardLook(const std::vector<VideoKeyCard>& cards, std::size_t i, double u);
  // The text a card shows: cut at its start with "…" when wider than the card allows, so the latest keys stay.
  static QString keyCardText(const QString& text, double unit, double maxWidth);

 private:
  struct Frame;
  QImage renderScene(const QImage& frame, const std::optional<QImage>& camera, double t, QSize size,
                     double frameDuration, int sampleLimit, bool keepsPicture, FrameAlpha alpha) const;
  // keepsPicture: the drawn picture is kept for the next call that draws the same frame the same way. An opaque
  // frame drawn into `reused` of the canvas's width from canvas row `top` on is a band of rows, with the whole's pixels.
  QImage compose(const QImage& frame, const VideoSceneLayout& layout, const QImage& backdrop,
                 const std::vector<double>& pointerTimes, bool highQuality, bool opaque, double t,
                 QImage reused = {}, bool keepsPicture = false, int top = 0) const;
  QTransform placement(QSizeF extent, const QRectF& content, double t) const;
  QTransform zoom(const QRectF& content, double t, double* scale = nullptr) const;
  // The layer's first row is row `firstRow` of the layer these draw for (a band of it).
  void drawRings(QImage& layer, QPoint origin, QSizeF extent, const QTransform& transform, double t,
                 double canvasHeight, int firstRow) const;
  void drawPointer(QImage& layer, QPoint origin, QSizeF extent, const QTransform& transform,
                   const std::vector<double>& times, double canvasHeight, int firstRow) const;
  void drawKeys(QImage& image, const VideoSceneLayout& layout, double u) const;
  VideoSceneLayout computeLayout(QSizeF size) const;
  QImage backdrop(const VideoSceneLayout& layout) const;
  QImage zoomedBackdrop(const QImage& backdrop, const QTransform& zoom) const;
  QImage cornerCoverage(QSize size, const QRectF& content, double radius) const;
  // The picture's coverage only where it is below one: disjoint pieces of the layer, each with its coverage.
  using CoveragePieces = std::vector<std::pair<QRect, QImage>>;
  CoveragePieces edgeCoverage(QSize size, const QRectF& content, double radius) const;

  VideoLook look_;
  QSizeF sourceSize_;
  std::unique_ptr<VideoCamera> camera_;
  double motionBlur_ = 0;
  std::optional<DrawnPointer> cursor_;
  std::optional<DrawnRings> rings_;
  std::optional<DrawnKeys> keys_;
  std::shared_ptr<const VideoPointerPath> framingPath_;
  std::optional<VideoBubble> bubble_;
  std::vector<VideoMask> masks_;
  QRectF crop_{0, 0, 1, 1};
  QSizeF shownSize_;
  VideoColorRange range_ = VideoColorRange::standard;
  SceneRaster::Precision precision_ = SceneRaster::Precision::fast;
  VideoTimeMap timeMap_;
  std::shared_ptr<const VideoSceneCaptions> captions_;
  CaptionStyle captionStyle_;

  mutable std::mutex lock_;
  mutable std::map<std::pair<int, int>, std::pair<VideoSceneLayout, QImage>> layouts_;
  // Sizes whose layout and backdrop a thread is making: threads drawing the same size's first frames wait for it.
  mutable std::set<std::pair<int, int>> layoutsMaking_;
  mutable std::condition_variable layoutMade_;
  mutable std::map<std::tuple<QString, long, long>, QImage> keyImages_;
  // The last zoomed backdrop and the last picture outline: a held zoom or an unzoomed edit draws them once.
  struct ZoomedBackdrop {
    qint64 backdrop = 0;  // QImage::cacheKey
    QTransform zoom;
    QImage image;
  };
  // The coverage of one rounded outline: the whole picture's, or only the pieces along its edges.
  template <typename Coverage>
  struct OutlineCoverage {
    QSize size;
    QRectF content;
    double radius = 0;
    Coverage coverage;

    bool isFor(QSize of, const QRectF& rect, double r) const;
  };
  // The last preview's picture as drawn, before rings and pointer: playback shows a recorded frame on more than one
  // refresh, and an unzoomed or held zoom draws it the same way each time.
  struct KeptPicture {
    qint64 frame = 0;  // QImage::cacheKey
    QTransform transform;
    QSize size;
    bool lanczos = false;
    QImage pixels;
  };
  mutable std::optional<KeptPicture> keptPicture_;
  mutable std::optional<ZoomedBackdrop> zoomedBackdrop_;
  mutable std::optional<OutlineCoverage<QImage>> cornerCoverage_;
  // The last outlines' edges: a blurred frame's moments, drawn a band of rows at a time, each have their own.
  mutable std::deque<OutlineCoverage<CoveragePieces>> edgeCoverages_;
  // The frames handed out, their buffers reused once the caller lets them go: as many as an export keeps in flight.
  mutable FrameBufferPool frames_{16};
};

}  // namespace pictavo
