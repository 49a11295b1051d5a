#include "media/scene/video_scene_renderer.h"

#include "media/scene/scene_raster.h"
#include "media/scene/video_scene_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pictavo {
namespace {

using namespace scenetest;

VideoEdit lookEdit(VideoLook look) {
  VideoEdit edit;
  edit.look = look.normalized();
  return edit;
}

// An export makes only the pixels of a recorded frame that its scene reads: drawn from a picture whose other pixels
// are anything at all, every frame is the same to the byte. Before a zoom, on its blurred ramps in and out, in its
// hold (where most of the picture is unseen), framed, filled and following the pointer.
TEST(VideoSceneRenderer, AFrameReadsOnlyThePicturesRegion) {
  const QSize size(320, 180);
  const QImage picture = detailedFrame().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  auto recorded = events(10);
  for (int i = 0; i <= 300; ++i) recorded->cursor.push_back({i / 30.0, 40 + 0.8 * i, 60 + 0.2 * i});
  VideoEdit framed = typicalEdit();
  VideoEdit filled = typicalEdit();
  VideoLook fill;
  fill.framing = VideoFraming::fill;
  filled.look = fill.normalized();
  VideoEdit following = typicalEdit();
  VideoLook follow;
  follow.framing = VideoFraming::followPointer;
  following.look = follow.normalized();
  following.zooms->front().focus.reset();
  struct Row {
    const char* name;
    VideoEdit edit;
  };
  const Row rows[] = {{"framed", framed}, {"filled", filled}, {"following the pointer", following}};
  for (const Row& row : rows) {
    const VideoSceneRenderer scene(row.edit, {recorded, nullptr, VideoColorRange::standard, nullptr, QSizeF(size), 10});
    for (const double t : {1.0, 2.2, 5.0, 7.8}) {
      SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(t));
      const QRect region = scene.pictureRegion(size, t, size, 1.0 / 30);
      ASSERT_FALSE(region.isEmpty());
      QImage garbled = picture.copy();
      for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
          if (!region.contains(x, y)) garbled.setPixel(x, y, qRgb((x * 37) % 256, 255 - y, 255));
      const auto drawn = [&](const QImage& from) {
        return scene.render(from, std::nullopt, t, size, 1.0 / 30, VideoSceneRenderer::defaultSampleLimit,
                            VideoSceneRenderer::FrameAlpha::opaque);
      };
      EXPECT_EQ(drawn(garbled), drawn(picture));
      if (t == 5.0) EXPECT_LT(region.width() * region.height(), size.width() * size.height() * 6 / 10);
    }
  }
}

TEST(VideoSceneRenderer, CanvasFollowsTheAspect) {
  struct Row {
    VideoAspect aspect;
    QSizeF source;
    QSizeF canvas;
  };
  const Row rows[] = {
      {VideoAspect::vertical, {1920, 1080}, {1080, 1920}},
      {VideoAspect::wide, {1000, 1000}, {1778, 1000}},
      {VideoAspect::square, {1920, 1080}, {1080, 1080}},
      {VideoAspect::standard, {1920, 1080}, {1440, 1080}},
      {VideoAspect::auto_, {1919.5, 1079.5}, {1919.5, 1079.5}},
  };
  for (const Row& row : rows) {
    VideoLook look;
    look.aspect = row.aspect;
    const auto r = renderer(lookEdit(look), nullptr, 10, row.source);
    EXPECT_EQ(r.canvasSize(), row.canvas) << rawValue(row.aspect).toStdString();
  }
}

TEST(VideoSceneRenderer, LaysThePictureOutOnItsCanvas) {
  VideoLook look;
  look.aspect = VideoAspect::wide;
  look.padding = 0.1;
  look.roundness = 1;
  // A square picture fits between the paddings of a wide canvas, centred.
  const auto fit = renderer(lookEdit(look), nullptr, 10, {1000, 1000}).layout({1778, 1000}).first;
  EXPECT_EQ(fit.content, QRectF(489, 100, 800, 800));
  EXPECT_DOUBLE_EQ(fit.cornerRadius, 0.05 * 800);
  // Fill takes all the room inside the padding.
  look.framing = VideoFraming::fill;
  const auto fill = renderer(lookEdit(look), nullptr, 10, {1000, 1000}).layout({1778, 1000}).first;
  EXPECT_EQ(fill.content, QRectF(100, 100, 1578, 800));
  // A device frame leaves room for its bezel and rounds the screen by the device's corner.
  look = {};
  look.device = VideoDevice{QStringLiteral("android"), QStringLiteral("graphite")};
  const auto phone = renderer(lookEdit(look), nullptr, 10, {1000, 2000}).layout({1080, 2080}).first;
  EXPECT_NEAR(phone.content.width(), 1000, 1e-9);
  ASSERT_TRUE(phone.outer);
  EXPECT_EQ(phone.outer->width(), 1000 + 2 * 40);
  EXPECT_NEAR(phone.cornerRadius, 90, 1e-9);
  EXPECT_NEAR(phone.outerRadius, 130, 1e-9);
}

TEST(VideoSceneRenderer, PassThroughGivesTheFrameBack) {
  const auto r = renderer(VideoEdit{}, events());
  EXPECT_TRUE(r.isPassThrough());
  EXPECT_FALSE(r.isAnimated());
  const QImage card = testCard();
  const QImage out = r.render(card, std::nullopt, 1.0, card.size(), 1.0 / 30);
  EXPECT_EQ(changedPixels(out, card, 0), 0);

  VideoEdit cropped;
  cropped.crop = QRectF(0.25, 0.25, 0.5, 0.5);
  EXPECT_FALSE(renderer(cropped, events()).isPassThrough());
}

TEST(VideoSceneRenderer, CropShowsOnlyItsPart) {
  VideoEdit edit;
  edit.crop = QRectF(0.5, 0, 0.5, 0.5);  // the green quadrant, top right
  const auto r = renderer(edit, events());
  const QImage out = r.render(testCard(), std::nullopt, 1, {160, 90}, 0);
  EXPECT_EQ(out.pixel(80, 45), qRgb(40, 160, 60));
  EXPECT_EQ(out.pixel(2, 88), qRgb(40, 160, 60));
}

TEST(VideoSceneRenderer, SampleCountFollowsTheShift) {
  struct Row {
    int limit;
    double shift;
    int samples;
  };
  const Row rows[] = {{8, 0.5, 1}, {8, 0.75, 2}, {8, 3, 2}, {8, 4.6, 4}, {8, 30, 8}, {32, 30, 20}, {1, 30, 1}};
  for (const Row& row : rows)
    EXPECT_EQ(VideoSceneRenderer::sampleCount(row.limit, row.shift), row.samples) << row.limit << " " << row.shift;
}

std::shared_ptr<RecordingEvents> movingPointer(double pixelsPerSecond) {
  auto recorded = events();
  for (int i = 0; i <= 600; ++i) recorded->cursor.push_back({i / 30.0, 20 + pixelsPerSecond * i / 30.0 / 100, 90});
  return recorded;
}

TEST(VideoSceneRenderer, PointerMotionBlurSamplesOnlyThePointer) {
  VideoEdit edit;
  edit.cursor = VideoCursorStyle{};
  edit.cursor->smoothing = 0;
  edit.motionBlur = 1;
  // 3 px over a 1/30 s shutter is 90 px a second; the area is as wide as the picture.
  const auto slow = renderer(edit, movingPointer(9000)).samples(5, {320, 180}, 1.0 / 30, 8);
  EXPECT_EQ(slow.scene.size(), 1u);
  EXPECT_EQ(slow.pointer.size(), 2u);
  const auto fast = renderer(edit, movingPointer(90000)).samples(5, {320, 180}, 1.0 / 30, 8);
  EXPECT_EQ(fast.pointer.size(), 8u);
  // Nothing blurs across a cut.
  edit.cuts.push_back(VideoCut{QUuid::createUuid(), 5.01, 6});
  const auto atCut = renderer(edit, movingPointer(90000)).samples(5, {320, 180}, 1.0 / 30, 8);
  EXPECT_EQ(atCut.pointer.size(), 1u);
  // Nor without blur, or at the very start.
  edit.cuts.clear();
  EXPECT_EQ(renderer(edit, movingPointer(90000)).samples(0, {320, 180}, 1.0 / 30, 8).pointer.size(), 1u);
  edit.motionBlur = 0;
  EXPECT_EQ(renderer(edit, movingPointer(90000)).samples(5, {320, 180}, 1.0 / 30, 8).pointer.size(), 1u);
}

TEST(VideoSceneRenderer, CameraMotionBlurComposesWholeScenes) {
  VideoEdit edit;
  edit.motionBlur = 1;
  VideoZoom zoom;
  zoom.start = 2, zoom.end = 6, zoom.scale = 2, zoom.focus = QPointF(0.2, 0.2);
  edit.zooms = std::vector{zoom};
  const auto r = renderer(edit, events());
  // While the camera moves in, every sample is a whole composition; once it holds still, one is enough.
  const auto ramping = r.samples(2.2, {320, 180}, 1.0 / 30, 8);
  EXPECT_GT(ramping.scene.size(), 1u);
  EXPECT_EQ(r.samples(4, {320, 180}, 1.0 / 30, 8).scene.size(), 1u);
  const QImage blurred = r.render(testCard(), std::nullopt, 2.2, {320, 180}, 1.0 / 30);
  const QImage sharp = r.render(testCard(), std::nullopt, 2.2, {320, 180}, 0);
  EXPECT_GT(changedPixels(blurred, sharp), 100);
}

// A blurred frame's moments are drawn whole on several cores for the preview and, on an export's drawing thread, one
// after another (an opaque picture's a band of rows at a time): both give the same pixels, for an opaque picture and
// a see-through one, exact and fast, shrunk and magnified in the zoom's ramps.
TEST(VideoSceneRenderer, BlurredFramesAreTheSameSpreadOverCoresOrDrawnAlone) {
  VideoEdit edit = typicalEdit();
  edit.motionBlur = 1;
  QImage seeThrough = testCard({960, 540});
  seeThrough.setPixelColor(10, 10, QColor(0, 0, 0, 0));
  for (const auto precision : {SceneRaster::Precision::exact, SceneRaster::Precision::fast}) {
    const auto r = renderer(edit, events(), 20, {960, 540}, precision);
    for (const double t : {2.2, 2.45, 7.6}) {
      for (const QImage& picture : {testCard({960, 540}), seeThrough}) {
        SCOPED_TRACE(::testing::Message() << "fast " << (precision == SceneRaster::Precision::fast) << " at " << t
                                        << (picture.constBits() == seeThrough.constBits() ? ", see-through" : ""));
        ASSERT_GT(r.samples(t, {960, 540}, 1.0 / 30, 8).scene.size(), 1u);
        const QImage spread = r.render(picture, std::nullopt, t, {960, 540}, 1.0 / 30);
        const SceneRaster::OwnThreadOnly alone;
        const QImage drawnAlone = r.render(picture, std::nullopt, t, {960, 540}, 1.0 / 30);
        EXPECT_TRUE(spread == drawnAlone);
      }
    }
  }
}

// A frame the caller vouches for as opaque (a decoded picture) gives the pixels of one whose alpha is looked at:
// the framed look, a blurred zoom move, the held zoom and a masked frame; exported and previewed.
TEST(VideoSceneRenderer, FramesKnownOpaqueGiveThePixelsOfFramesLookedAt) {
  VideoEdit edit = typicalEdit();
  edit.motionBlur = 1;
  VideoMask mask;
  mask.kind = VideoMask::Kind::blur;
  mask.start = 6, mask.end = 7;
  mask.rect = QRectF(0.1, 0.1, 0.3, 0.3);
  edit.masks = std::vector{mask};
  const auto r = renderer(edit, events(), 20, {960, 540}, SceneRaster::Precision::fast);
  const QImage picture = testCard({960, 540});
  for (const double t : {1.0, 2.2, 5.0, 6.5}) {
    SCOPED_TRACE(t);
    const QImage looked = r.render(picture, std::nullopt, t, {960, 540}, 1.0 / 30);
    const QImage known = r.render(picture, std::nullopt, t, {960, 540}, 1.0 / 30,
                                  VideoSceneRenderer::defaultSampleLimit, VideoSceneRenderer::FrameAlpha::opaque);
    EXPECT_TRUE(looked == known);
    // Each preview from a renderer of its own: a preview keeps its picture for the next call on the same frame.
    const auto other = renderer(edit, events(), 20, {960, 540}, SceneRaster::Precision::fast);
    EXPECT_TRUE(r.preview(picture, std::nullopt, t, {480, 270}, 1.0 / 60) ==
                other.preview(picture, std::nullopt, t, {480, 270}, 1.0 / 60, VideoSceneRenderer::defaultSampleLimit,
                              VideoSceneRenderer::FrameAlpha::opaque));
  }
}

TEST(VideoSceneRenderer, PointerEndings) {
  auto recorded = events(10);
  for (int i = 0; i <= 100; ++i) recorded->cursor.push_back({i / 10.0, 20 + 2.5 * i, 90});
  VideoEdit edit;
  edit.cursor = VideoCursorStyle{};
  edit.cursor->ending = VideoPointerEnding::freeze;
  const auto frozen = renderer(edit, recorded, 10);
  EXPECT_EQ(frozen.pointerPosition(9.6), frozen.pointerPosition(9.99));
  EXPECT_NE(frozen.pointerPosition(9.4), frozen.pointerPosition(9.6));

  edit.cursor->ending = VideoPointerEnding::loop;
  const auto looped = renderer(edit, recorded, 10);
  const QPointF start = looped.pointerPosition(0);
  EXPECT_NEAR(looped.pointerPosition(10).x(), start.x(), 1e-9);
  EXPECT_NEAR(looped.pointerPosition(8.9).x(), looped.cursor()->path->position(8.9).x(), 1e-12);

  // A 2 s output glides back over its last half second.
  VideoEdit shortEdit = edit;
  shortEdit.end = 2;
  const auto shortLoop = renderer(shortEdit, recorded, 10);
  EXPECT_NEAR(shortLoop.pointerPosition(1.49).x(), shortLoop.cursor()->path->position(1.49).x(), 1e-12);
  EXPECT_NE(shortLoop.pointerPosition(1.75).x(), shortLoop.cursor()->path->position(1.75).x());
  EXPECT_NEAR(shortLoop.pointerPosition(2).x(), start.x(), 1e-9);
}

TEST(VideoSceneRenderer, PointerPulsesAndFades) {
  auto recorded = events();
  for (int i = 0; i <= 20; ++i) recorded->cursor.push_back({i / 10.0, 10.0 + 5 * i, 90});
  recorded->clicks.push_back({5.0, 100, 90});
  VideoEdit edit;
  edit.cursor = VideoCursorStyle{};
  edit.cursor->hidesWhenIdle = true;
  edit.pointerHides.push_back(VideoPointerHide{QUuid::createUuid(), 12, 14});
  const auto r = renderer(edit, recorded);
  EXPECT_DOUBLE_EQ(r.pulse(4.99), 1);
  EXPECT_NEAR(r.pulse(5.036), 0.85, 1e-9);
  EXPECT_DOUBLE_EQ(r.pulse(5.12), 1);
  const double last = r.cursor()->path->samples.back().t;
  EXPECT_DOUBLE_EQ(r.pointerAlpha(last + 1.5), 1);
  EXPECT_DOUBLE_EQ(r.pointerAlpha(last + 1.85), 0);
  EXPECT_GT(r.pointerAlpha(last + 1.6), 0);
  edit.cursor->hidesWhenIdle = false;
  const auto hiding = renderer(edit, recorded);
  EXPECT_DOUBLE_EQ(hiding.pointerAlpha(11.8), 1);
  EXPECT_NEAR(hiding.pointerAlpha(11.925), 0.5, 1e-9);
  EXPECT_DOUBLE_EQ(hiding.pointerAlpha(13), 0);
}

TEST(VideoSceneRenderer, ClickRingShowsForHalfASecond) {
  auto recorded = events();
  recorded->clicks.push_back({10.0, 160, 90});
  VideoEdit edit;
  edit.clicks = VideoClickStyle{};
  const auto r = renderer(edit, recorded);
  const QImage black = solid({320, 180}, Qt::black);
  auto ringPixels = [&](double t) { return changedPixels(r.render(black, std::nullopt, t, {320, 180}, 0), black); };
  EXPECT_EQ(ringPixels(9.99), 0);
  const int first = ringPixels(10.0);
  EXPECT_GT(first, 0);
  EXPECT_GT(ringPixels(10.3), first);  // grown
  EXPECT_GT(ringPixels(10.49), 0);
  EXPECT_EQ(ringPixels(10.5), 0);
}

TEST(VideoSceneRenderer, OverlaysRecordedIntoTheVideoAreNotDrawnAgain) {
  auto recorded = events();
  recorded->cursor.push_back({0, 10, 10});
  recorded->clicks.push_back({1, 10, 10});
  recorded->keys.push_back({1, QStringLiteral("a")});
  recorded->camera = RecordingEvents::Camera{QStringLiteral("camera.mp4")};
  VideoEdit edit;
  edit.cursor = VideoCursorStyle{};
  edit.clicks = VideoClickStyle{};
  edit.keys = VideoKeysStyle{};
  edit.bubble = VideoBubble{};
  const auto drawn = renderer(edit, recorded);
  EXPECT_TRUE(drawn.cursor() && drawn.rings() && drawn.keys() && drawn.bubble());
  recorded->inVideo = {true, true, true, true};
  const auto recordedIn = renderer(edit, recorded);
  EXPECT_FALSE(recordedIn.cursor() || recordedIn.rings() || recordedIn.keys() || recordedIn.bubble());
}

TEST(VideoSceneRenderer, KeyCardsFollowTheirTimes) {
  auto recorded = events();
  recorded->keys.push_back({1.0, QStringLiteral("a")});
  recorded->keys.push_back({6.0, QStringLiteral("\u2318C")});
  VideoEdit edit;
  edit.keys = VideoKeysStyle{};
  const auto r = renderer(edit, recorded);
  ASSERT_TRUE(r.keys());
  ASSERT_EQ(r.keys()->cards.size(), 2u);
  EXPECT_DOUBLE_EQ(r.keys()->cards[0].end, 2.4);
  const QImage black = solid({320, 180}, Qt::black);
  auto cardPixels = [&](double t) { return changedPixels(r.render(black, std::nullopt, t, {320, 180}, 0), black); };
  EXPECT_EQ(cardPixels(0.99), 0);
  EXPECT_GT(cardPixels(1.5), 0);
  EXPECT_GT(cardPixels(2.55), 0);  // fading out for 0.2 s
  EXPECT_EQ(cardPixels(2.61), 0);

  edit.hiddenKeys = {1.0004};
  const auto hidden = renderer(edit, recorded);
  ASSERT_EQ(hidden.keys()->cards.size(), 1u);
  EXPECT_DOUBLE_EQ(hidden.keys()->cards[0].start, 6.0);
}

TEST(VideoSceneRenderer, OverlappingKeyCardsAreShortened) {
  auto recorded = events();
  recorded->keys.push_back({1.0, QStringLiteral("\u2318C")});
  recorded->keys.push_back({1.5, QStringLiteral("\u2318V")});
  VideoEdit edit;
  edit.keys = VideoKeysStyle{};
  const auto cards = renderer(edit, recorded).keys()->cards;
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_DOUBLE_EQ(cards[0].end, cards[1].start);
  EXPECT_TRUE(cards[1].follows);
}

TEST(VideoSceneRenderer, KeyCardsPopFadeAndHandOver) {
  std::vector<VideoKeyCard> cards(2);
  cards[0] = {1.0, 1.5, {{1.0, QStringLiteral("a")}}, false};
  cards[1] = {1.5, 3.0, {{1.5, QStringLiteral("b")}}, true};
  struct Row {
    std::size_t card;
    double u;
    std::optional<double> alpha, pop;
  };
  const Row rows[] = {
      {0, 0.99, {}, {}},
      {0, 1.11, smootherstep(0.5), smootherstep(0.5)},  // popping in over 0.22 s
      {0, 1.3, 1, 1},
      {0, 1.55, 1 - smootherstep(0.5), 1},  // handed over: gone 0.1 s after its end
      {0, 1.6, {}, {}},
      {1, 1.55, smootherstep(0.5), 1},  // the follower fades in without popping
      {1, 3.1, 1 - smootherstep(0.5), 1},  // the last card takes 0.2 s
      {1, 3.2, {}, {}},
  };
  for (const Row& row : rows) {
    const auto look = VideoSceneRenderer::keyCardLook(cards, row.card, row.u);
    ASSERT_EQ(look.has_value(), row.alpha.has_value()) << row.card << " " << row.u;
    if (!look) continue;
    EXPECT_NEAR(look->alpha, *row.alpha, 1e-9) << row.card << " " << row.u;
    EXPECT_NEAR(look->pop, *row.pop, 1e-9) << row.card << " " << row.u;
  }
}

TEST(VideoSceneRenderer, LongKeyTextLosesItsBeginning) {
  const QString typed = QStringLiteral("the quick brown fox jumps over the lazy dog and keeps running");
  const QString shown = VideoSceneRenderer::keyCardText(typed, 1, 300);
  EXPECT_TRUE(shown.startsWith(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("running")));
  EXPECT_EQ(VideoSceneRenderer::keyCardText(QStringLiteral("ab"), 1, 300), QStringLiteral("ab"));
  // Twice the size, twice the card.
  const auto r = renderer(VideoEdit{}, nullptr);
  const QImage one = r.keyCardImage(QStringLiteral("ab"), 1, 1000), two = r.keyCardImage(QStringLiteral("ab"), 2, 1000);
  EXPECT_EQ(two.height(), 2 * one.height());
}

// The zoomed backdrop and the picture's outline are kept from the frame before; a frame at another zoom or size
// must not find them.
TEST(VideoSceneRenderer, KeptPicturesFollowTheZoomAndSize) {
  VideoEdit edit;
  edit.look = framedLook();
  VideoZoom zoom;
  zoom.start = 2, zoom.end = 8, zoom.scale = 1.8, zoom.focus = QPointF(0.4, 0.5);
  edit.zooms = std::vector{zoom};
  const QImage card = testCard();
  struct Frame {
    double t;
    QSize size;
  };
  const Frame frames[] = {{5, {320, 180}}, {2.3, {320, 180}}, {5, {320, 180}}, {1, {320, 180}}, {5, {640, 360}},
                          {5, {320, 180}}};
  const auto kept = renderer(edit, events(10), 10);
  for (const Frame& frame : frames) {
    const auto fresh = renderer(edit, events(10), 10);
    EXPECT_EQ(changedPixels(kept.render(card, std::nullopt, frame.t, frame.size, 0),
                            fresh.render(card, std::nullopt, frame.t, frame.size, 0), 0),
              0)
        << frame.t << " " << frame.size.width();
  }
}

// A preview is the full frame scaled down to fit its display, never up: the same look, zoom and pointer.
TEST(VideoSceneRenderer, PreviewIsTheFullFrameScaledDown) {
  VideoEdit edit;
  edit.look = framedLook();
  VideoZoom zoom;
  zoom.start = 2, zoom.end = 8, zoom.scale = 1.8, zoom.focus = QPointF(0.4, 0.5);
  edit.zooms = std::vector{zoom};
  edit.cursor = VideoCursorStyle{};
  auto recorded = events(10);
  for (int i = 0; i <= 600; ++i) recorded->cursor.push_back({i / 60.0, 40 + 0.4 * i, 90});
  const QSize source(640, 360);
  const QImage card = testCard(source);
  const auto r = renderer(edit, recorded, 10, QSizeF(source));
  struct Row {
    double t;
    QSize display;
    QSize expected;
  };
  const Row rows[] = {
      {1, {320, 180}, {320, 180}},   // before the zoom
      {2.4, {320, 240}, {320, 180}}, // zooming in, on a taller display
      {5, {400, 180}, {320, 180}},   // zoomed, on a wider display
      {5, {1280, 720}, {640, 360}},  // never larger than the canvas
  };
  for (const Row& row : rows) {
    EXPECT_EQ(r.previewSize(row.display), row.expected);
    const QImage preview = r.preview(card, std::nullopt, row.t, row.display, 1.0 / 60);
    ASSERT_EQ(preview.size(), row.expected) << row.t;
    const QImage full = r.render(card, std::nullopt, row.t, source, 1.0 / 60);
    const QImage scaled = full.scaled(row.expected, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const int pixels = row.expected.width() * row.expected.height();
    EXPECT_LE(changedPixels(preview, scaled, 24), pixels / 50) << row.t;
    EXPECT_LE(changedPixels(preview, scaled, 64), pixels / 500) << row.t;
  }
  EXPECT_TRUE(r.previewSize({0, 540}).isEmpty());
}

// Playback shows a recorded frame on more than one refresh, so a preview keeps its drawn picture for the next: each
// preview of a run, through repeated, changed and repainted frames, a held and a moving zoom and another display, is
// the one a renderer that never drew before gives.
TEST(VideoSceneRenderer, PreviewsInARunAreThoseOfAFreshRenderer) {
  VideoEdit edit;
  edit.look = framedLook();
  VideoZoom zoom;
  zoom.start = 2, zoom.end = 8, zoom.scale = 1.8, zoom.focus = QPointF(0.4, 0.5);
  edit.zooms = std::vector{zoom};
  edit.cursor = VideoCursorStyle{};
  auto recorded = events(10);
  for (int i = 0; i <= 600; ++i) recorded->cursor.push_back({i / 60.0, 40 + 0.4 * i, 90});
  const QSize source(640, 360);
  const QImage first = testCard(source);
  QImage second = testCard(source);
  second.fill(QColor(30, 140, 200));
  QImage repainted = testCard(source);
  const auto kept = renderer(edit, recorded, 10, QSizeF(source));
  struct Step {
    const QImage* frame;
    double t;
    QSize display;
    bool repaint;  // the frame's pixels changed in place first
  };
  const Step steps[] = {
      {&first, 1, {320, 180}, false},      {&first, 1, {320, 180}, false},   // shown twice, unzoomed
      {&second, 1, {320, 180}, false},     {&first, 1.1, {320, 180}, false}, // another frame, same drawing
      {&first, 5, {320, 180}, false},      {&first, 5.1, {320, 180}, false}, // held zoom, pointer moving
      {&first, 2.3, {320, 180}, false},    {&first, 2.4, {320, 180}, false}, // zooming in
      {&first, 5, {400, 240}, false},                                         // another display
      {&repainted, 5, {320, 180}, false},  {&repainted, 5, {320, 180}, true},
  };
  for (const Step& step : steps) {
    if (step.repaint) {
      QPainter p(&repainted);
      p.fillRect(QRect(0, 0, 320, 180), QColor(200, 40, 40));
    }
    const auto fresh = renderer(edit, recorded, 10, QSizeF(source));
    EXPECT_EQ(changedPixels(kept.preview(*step.frame, std::nullopt, step.t, step.display, 1.0 / 60),
                            fresh.preview(*step.frame, std::nullopt, step.t, step.display, 1.0 / 60), 0),
              0)
        << step.t << " " << step.display.width() << (step.repaint ? " repainted" : "");
  }
}

TEST(VideoSceneRenderer, LayoutCacheKeepsFourSizes) {
  const auto r = renderer(VideoEdit{}, nullptr);
  const QImage first = r.layout({100, 50}).second;
  EXPECT_EQ(r.layout({100, 50}).second.constBits(), first.constBits());  // served from the cache
  for (int w : {110, 120, 130, 140}) r.layout({w, 50});
  EXPECT_NE(r.layout({100, 50}).second.constBits(), first.constBits());
}

}  // namespace
}  // namespace pictavo
