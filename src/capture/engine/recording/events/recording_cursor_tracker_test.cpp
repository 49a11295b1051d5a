#include "capture/engine/recording/events/recording_cursor_tracker.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pictavo {
namespace {

using Cursor = RecordingCursorShape::Cursor;

enum class Polled { arrow, iBeam, nothing, tooLarge };
enum class Reported { quiet, arrow, iBeam, noImage };

Cursor trackedCursor(Polled which) {
  switch (which) {
    case Polled::arrow: {
      QImage image(12, 20, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      QPainter(&image).fillRect(0, 0, 4, 20, Qt::black);
      return Cursor{.image = image, .scale = 1, .hotspot = {1, 1}, .name = QStringLiteral("left_ptr")};
    }
    case Polled::iBeam: {
      QImage image(8, 16, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      QPainter(&image).fillRect(3, 0, 2, 16, Qt::black);
      return Cursor{.image = image, .scale = 1, .hotspot = {4, 8}, .name = QStringLiteral("xterm")};
    }
    case Polled::tooLarge: {
      QImage image(1100, 4, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::black);
      return Cursor{.image = image, .scale = 1, .hotspot = {}, .name = {}};
    }
    case Polled::nothing: break;
  }
  return {};
}

Reported reportOf(const std::optional<RecordingInputEvent>& event) {
  if (!event) return Reported::quiet;
  const auto* shape = std::get_if<RecordingInputEvent::Shape>(&event->value);
  if (!shape) return Reported::quiet;
  if (!shape->shape) return Reported::noImage;
  if (shape->shape->kind == RecordingEvents::CursorKind::arrow) return Reported::arrow;
  if (shape->shape->kind == RecordingEvents::CursorKind::iBeam) return Reported::iBeam;
  return Reported::quiet;
}

struct Step {
  Polled polled;
  Reported reported;
};

struct Row {
  const char* what;
  std::vector<Step> steps;
  int captures;
  bool captureFails = false;
};

TEST(RecordingCursorTracker, ReportsTheFirstPollAndEveryChangeOnce) {
  using P = Polled;
  using R = Reported;
  const Row rows[] = {
      {"same cursor polled again", {{P::arrow, R::arrow}, {P::arrow, R::quiet}, {P::arrow, R::quiet}}, 1},
      {"arrow, I-beam and back: the arrow comes from the map",
       {{P::arrow, R::arrow}, {P::iBeam, R::iBeam}, {P::arrow, R::arrow}, {P::iBeam, R::iBeam}},
       2},
      {"no cursor first", {{P::nothing, R::noImage}, {P::nothing, R::quiet}, {P::arrow, R::arrow}}, 1},
      {"cursor goes away", {{P::arrow, R::arrow}, {P::nothing, R::noImage}, {P::nothing, R::quiet}}, 1},
      {"an image without a fingerprint is no image",
       {{P::tooLarge, R::noImage},
        {P::tooLarge, R::quiet},
        {P::arrow, R::arrow},
        {P::tooLarge, R::noImage},
        {P::nothing, R::quiet}},
       1},
      {"a failed capture is reported once",
       {{P::arrow, R::noImage}, {P::arrow, R::quiet}, {P::nothing, R::noImage}, {P::arrow, R::noImage}},
       2,
       true},
  };
  for (const Row& row : rows) {
    RecordingCursorTracker tracker;
    int captures = 0;
    tracker.capture = [&](const Cursor& cursor) -> std::optional<RecordingCursorShape> {
      ++captures;
      if (row.captureFails) return std::nullopt;
      return RecordingCursorShape::capture(cursor);
    };
    for (std::size_t i = 0; i < row.steps.size(); ++i) {
      const Step& step = row.steps[i];
      std::optional<Cursor> cursor;
      if (step.polled != Polled::nothing) cursor = trackedCursor(step.polled);
      EXPECT_EQ(reportOf(tracker.update(cursor)), step.reported) << row.what << ", poll " << i;
    }
    EXPECT_EQ(captures, row.captures) << row.what;
    EXPECT_TRUE(tracker.hasStarted());
  }
}

TEST(RecordingCursorTracker, EventsCarryTheCapturedShape) {
  RecordingCursorTracker tracker;
  const Cursor arrow = trackedCursor(Polled::arrow);
  const auto first = tracker.update(arrow);
  ASSERT_TRUE(first);
  const auto& shape = std::get<RecordingInputEvent::Shape>(first->value).shape;
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->size, QSizeF(12, 20));
  EXPECT_EQ(shape->hotspot, QPointF(1, 1));
  EXPECT_FALSE(shape->png.isEmpty());
  EXPECT_EQ(tracker.current(), shape->fingerprint);
  ASSERT_EQ(tracker.shapes().size(), 1u);
  EXPECT_EQ(tracker.shapes().begin()->second, *shape);

  tracker.update(trackedCursor(Polled::iBeam));
  const auto again = tracker.update(arrow);
  ASSERT_TRUE(again);
  EXPECT_EQ(std::get<RecordingInputEvent::Shape>(again->value).shape, shape);
}

}  // namespace
}  // namespace pictavo
