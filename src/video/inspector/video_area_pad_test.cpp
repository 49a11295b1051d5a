#include "video/inspector/video_area_pad.h"
#include "video/timeline/timeline_test_support.h"

#include "video/inspector/inspector_test_support.h"
#include "video/inspector/video_focus_pad.h"

#include <QAccessible>

#include <gtest/gtest.h>

#include <vector>

namespace pictavo {
namespace {

using timelinetest::drag;
using timelinetest::press;
using timelinetest::release;

// A 320 x 180 pad over a 16:9 picture: picture and view coordinates differ only by the factor 320 (x) and 180 (y).
struct Pad {
  VideoAreaPad pad{QStringLiteral("Mask Area"), false, 0.02};
  std::vector<std::pair<QRectF, bool>> reports;
  Pad() {
    pad.resize(320, 180);
    pad.onChange = [this](QRectF area, bool final) { reports.emplace_back(area, final); };
  }
  static QPointF at(double x, double y) { return {x * 320, y * 180}; }
};

void expectRect(QRectF actual, QRectF expected) {
  EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
  EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
  EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
  EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

TEST(VideoAreaPad, DrawMoveAndResizeByTheGrab) {
  struct Case {
    const char* name;
    QRectF start;
    QPointF from, to;
    QRectF expected;
  };
  const Case cases[] = {
      {"draw outside", {0.1, 0.1, 0.2, 0.2}, Pad::at(0.5, 0.5), Pad::at(0.75, 0.9), {0.5, 0.5, 0.25, 0.4}},
      {"draw backwards", {0.1, 0.1, 0.2, 0.2}, Pad::at(0.9, 0.9), Pad::at(0.6, 0.5), {0.6, 0.5, 0.3, 0.4}},
      {"tiny draw is clamped to smallest", {0.1, 0.1, 0.2, 0.2}, Pad::at(0.995, 0.5), Pad::at(0.999, 0.501),
       {0.98, 0.5, 0.02, 0.02}},
      {"move inside", {0.2, 0.2, 0.4, 0.4}, Pad::at(0.4, 0.4), Pad::at(0.5, 0.3), {0.3, 0.1, 0.4, 0.4}},
      {"move stops at the edge", {0.2, 0.2, 0.4, 0.4}, Pad::at(0.4, 0.4), Pad::at(1, 1), {0.6, 0.6, 0.4, 0.4}},
      {"right edge", {0.2, 0.2, 0.4, 0.4}, Pad::at(0.6, 0.4), Pad::at(0.8, 0.4), {0.2, 0.2, 0.6, 0.4}},
      {"right edge past the left stops at smallest", {0.2, 0.2, 0.4, 0.4}, Pad::at(0.6, 0.4), Pad::at(0.05, 0.4),
       {0.2, 0.2, 0.02, 0.4}},
      {"left edge past the right", {0.2, 0.2, 0.4, 0.4}, Pad::at(0.2, 0.4), Pad::at(0.9, 0.4),
       {0.58, 0.2, 0.02, 0.4}},
      {"bottom right corner", {0.2, 0.2, 0.4, 0.4}, Pad::at(0.6, 0.6), Pad::at(0.7, 0.9), {0.2, 0.2, 0.5, 0.7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pad p;
    p.pad.setArea(c.start);
    drag(p.pad, c.from, c.to);
    expectRect(p.pad.area(), c.expected);
    ASSERT_EQ(p.reports.size(), 5u) << "four drag reports and the release";
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(p.reports[std::size_t(i)].second);
    EXPECT_TRUE(p.reports.back().second);
    EXPECT_FALSE(p.pad.grab());
  }
}

// The right and middle buttons belong to the window: neither the area pad nor the focus pad takes them.
TEST(VideoAreaPad, OnlyTheLeftButtonGrabsAPad) {
  for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
    SCOPED_TRACE(int(button));
    Pad p;
    p.pad.setArea({0.2, 0.2, 0.4, 0.4});
    inspectortest::dragWith(p.pad, button, Pad::at(0.4, 0.4), Pad::at(0.8, 0.9));
    expectRect(p.pad.area(), {0.2, 0.2, 0.4, 0.4});
    EXPECT_TRUE(p.reports.empty());
    EXPECT_FALSE(p.pad.grab());

    VideoFocusPad focus;
    focus.resize(320, 180);
    int reports = 0;
    focus.onChange = [&](QPointF, bool) { ++reports; };
    inspectortest::dragWith(focus, button, {30, 30}, {300, 170});
    EXPECT_EQ(focus.focus(), QPointF(0.5, 0.5));
    EXPECT_EQ(reports, 0);
  }
  EXPECT_EQ(Pad().pad.toolTip(), QStringLiteral("Arrow keys move it; with Alt they resize it.")) << "the key here";
}

TEST(VideoAreaPad, TiesBetweenEdgesGoToTheLeftAndTop) {
  Pad p;
  p.pad.setArea({0.5, 0.5, 10.0 / 320, 10.0 / 180});
  press(p.pad, QPointF(165, 95));
  const auto* resize = std::get_if<VideoAreaPad::Resize>(&*p.pad.grab());
  ASSERT_TRUE(resize);
  EXPECT_TRUE(resize->left);
  EXPECT_FALSE(resize->right);
  EXPECT_TRUE(resize->top);
  EXPECT_FALSE(resize->bottom);
}

TEST(VideoAreaPad, AClickOutsideRecentresAndAClickInsideReportsNothing) {
  Pad p;
  p.pad.setArea({0.1, 0.1, 0.4, 0.4});
  press(p.pad, Pad::at(0.3, 0.3));
  release(p.pad, Pad::at(0.3, 0.3));
  EXPECT_TRUE(p.reports.empty());

  press(p.pad, Pad::at(0.9, 0.5));
  release(p.pad, Pad::at(0.9, 0.5));
  expectRect(p.pad.area(), {0.6, 0.3, 0.4, 0.4});
  ASSERT_EQ(p.reports.size(), 1u);
  EXPECT_TRUE(p.reports[0].second);
}

TEST(VideoAreaPad, ArrowKeysMoveOrWithAltResizeAndAlwaysReportFinal) {
  struct Case {
    QRectF start;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QRectF expected;
  };
  const Case cases[] = {
      {{0.2, 0.2, 0.4, 0.4}, Qt::Key_Right, Qt::NoModifier, {0.21, 0.2, 0.4, 0.4}},
      {{0.2, 0.2, 0.4, 0.4}, Qt::Key_Right, Qt::ShiftModifier, {0.25, 0.2, 0.4, 0.4}},
      {{0.2, 0.2, 0.4, 0.4}, Qt::Key_Up, Qt::NoModifier, {0.2, 0.19, 0.4, 0.4}},
      {{0.2, 0.2, 0.4, 0.4}, Qt::Key_Down, Qt::AltModifier, {0.2, 0.2, 0.4, 0.41}},
      {{0.6, 0.2, 0.4, 0.4}, Qt::Key_Right, Qt::AltModifier, {0.59, 0.2, 0.41, 0.4}},
      {{0, 0, 1, 1}, Qt::Key_Right, Qt::AltModifier, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    Pad p;
    p.pad.setArea(c.start);
    inspectortest::key(&p.pad, c.key, c.modifiers);
    expectRect(p.pad.area(), c.expected);
    ASSERT_EQ(p.reports.size(), 1u);
    EXPECT_TRUE(p.reports[0].second);
  }
}

TEST(VideoAreaPad, TheAreaReadsAsPercentagesAndTheOwnersChangesReportNothing) {
  Pad p;
  p.pad.setArea({0.35, 0.4, 0.3, 0.2});
  QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&p.pad);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->role(), QAccessible::Grouping);
  EXPECT_EQ(read->text(QAccessible::Value), "35%, 40%, 30% × 20%");
  EXPECT_EQ(read->text(QAccessible::Description), "35%, 40%, 30% × 20%. Arrow keys move it; with Alt they resize it.")
      << "the area and the keys, where a screen reader reads no value text";
  EXPECT_TRUE(p.reports.empty());
  // A 4:3 picture in a 16:9 pad is pillarboxed: the picture rectangle is centred.
  p.pad.setImage(QImage(400, 300, QImage::Format_RGB32));
  EXPECT_EQ(p.pad.pictureRect(), QRectF(40, 0, 240, 180));
  EXPECT_EQ(p.pad.normalizedPoint({10, 90}), QPointF(0, 0.5));
}

}  // namespace
}  // namespace pictavo
