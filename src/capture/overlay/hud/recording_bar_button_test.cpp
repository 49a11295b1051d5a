#include "capture/overlay/hud/recording_bar_button.h"
#include "capture/overlay/hud/recording_bar_meter.h"
#include "capture/overlay/hud/recording_bar_surface.h"
#include "capture/overlay/style/recording_bar_style.h"
#include "capture/overlay/testing/rendered_view.h"
#include "foundation/widgets/motion/animations.h"

#include <QAbstractAnimation>
#include <QEnterEvent>
#include <QImage>

#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Style = RecordingBarButton::Style;

std::unique_ptr<RecordingBarButton> makeBarButton(Style style, const QString& title = {},
                                                  std::optional<QString> symbol = std::nullopt) {
  return std::make_unique<RecordingBarButton>(style, symbol, title, QStringLiteral("Label"), QStringLiteral("rec.test"));
}

int widthOf(const QString& text, const QFont& font) { return int(RecordingBarButton::textWidth(text, font)); }

TEST(RecordingBarButtonTest, PreferredSizesOfTheTenStyles) {
  struct Case {
    Style style;
    QString title;
    QSize expected;
  };
  const Case cases[] = {
      {Style::cancel, {}, {32, 32}},
      {Style::tile, "Window", {68, 56}},
      {Style::pill, {}, {64, 40}},
      {Style::toggle, {}, {40, 40}},
      {Style::options, {}, {40, 40}},
      {Style::segment, "GIF", {widthOf("GIF", RecordingBarButton::segmentFont()) + 22, 34}},
      {Style::record, "Record", {widthOf("Record", RecordingBarButton::recordFont()) + 47, 40}},
      {Style::start, "Start Recording", {widthOf("Start Recording", RecordingBarButton::startFont()) + 98, 52}},
      {Style::row, "Highlight clicks", {232, 34}},
      {Style::small, "Allow…", {widthOf("Allow…", RecordingBarButton::smallFont()) + 20, 26}},
  };
  for (const Case& c : cases) {
    auto button = makeBarButton(c.style, c.title);
    EXPECT_EQ(button->preferredSize(), c.expected) << int(c.style);
    EXPECT_EQ(button->size(), c.expected) << "made at its preferred size: " << int(c.style);
  }
}

TEST(RecordingBarButtonTest, PillGrowsWithItsTextSlotAndMeter) {
  auto pill = makeBarButton(Style::pill, {}, QStringLiteral("mic"));
  pill->setReservesMeter(true);
  EXPECT_EQ(pill->width(), 90);
  pill->setTextSlot(100);
  EXPECT_EQ(pill->width(), 190);
}

TEST(RecordingBarButtonTest, RolesFollowTheStyle) {
  EXPECT_EQ(makeBarButton(Style::tile)->accessibleRole(), QAccessible::RadioButton);
  EXPECT_EQ(makeBarButton(Style::segment)->accessibleRole(), QAccessible::RadioButton);
  EXPECT_EQ(makeBarButton(Style::toggle)->accessibleRole(), QAccessible::CheckBox);
  EXPECT_EQ(makeBarButton(Style::row)->accessibleRole(), QAccessible::CheckBox);
  EXPECT_EQ(makeBarButton(Style::start)->accessibleRole(), QAccessible::Button);
}

TEST(RecordingBarButtonTest, DisabledRedButtonsStayDimAndNeverGlow) {
  for (Style style : {Style::record, Style::start}) {
    auto button = makeBarButton(style, QStringLiteral("Record"));
    button->setEnabled(false);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(button.get(), &enter);
    ASSERT_TRUE(button->hovering());
    EXPECT_EQ(button->glow(), 0);
    QColor dim = RecordingBarStyle::recordRed();
    dim.setAlphaF(0.35f);
    EXPECT_EQ(button->stateSurfaceColor(), dim);
    button->setEnabled(true);
    EXPECT_EQ(button->glow(), 0.5);
  }
}

// The red glow of Record and Start eases in over 0.12 s as the pointer arrives and out over 0.18 s as it leaves.
TEST(RecordingBarButtonTest, TheRedGlowEasesInAndOut) {
  for (Style style : {Style::record, Style::start}) {
    auto button = makeBarButton(style, QStringLiteral("Record"));
    struct Step {
      bool enter;
      double glow;
      int milliseconds;
    };
    for (const Step& step : {Step{true, 0.5, 120}, Step{false, 0, 180}}) {
      const double before = button->shownGlow();
      if (step.enter) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(button.get(), &enter);
      } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(button.get(), &leave);
      }
      EXPECT_EQ(button->glow(), step.glow);
      EXPECT_EQ(button->shownGlow(), before) << "not at once";
      QAbstractAnimation* ease = Animations::find(button.get(), QStringLiteral("rec.glow"));
      ASSERT_NE(ease, nullptr);
      EXPECT_EQ(ease->duration(), step.milliseconds);
      ease->setCurrentTime(ease->duration());
      EXPECT_DOUBLE_EQ(button->shownGlow(), step.glow);
    }
  }
}

TEST(RecordingBarButtonTest, OnStateKeepsTheAccessibilityValueEvenWhenUnchanged) {
  auto tile = makeBarButton(Style::tile, QStringLiteral("Area"), QStringLiteral("rectangle.dashed"));
  EXPECT_EQ(tile->accessibilityValue(), "0");
  tile->setOn(true);
  EXPECT_EQ(tile->accessibilityValue(), "1");
  tile->setAccessibilityValue(QStringLiteral("stale"));
  tile->setOn(true);
  EXPECT_EQ(tile->accessibilityValue(), "1");
}

TEST(RecordingBarButtonTest, OptionsBadgeKeepsARingOfTheBarBackground) {
  auto options = makeBarButton(Style::options);
  options->setBadge(true);
  const QImage picture = testing::renderedView(*options, Qt::black);
  // The dot's centre is 8 points in from the top and right edges; its ring lies half a point outside it.
  const QColor dot = picture.pixelColor(options->width() - 8, 8);
  EXPECT_GT(dot.red(), 200) << "caution dot";
  EXPECT_LT(std::abs(picture.pixelColor(options->width() - 8, 3).red() - 24), 8) << "ring of the background";
}

// Cross-fades start from a grab; a light window colour there would flash behind the dark bar.
TEST(RecordingBarButtonTest, AGrabOfAnOffTileIsClearBehindItsContents) {
  auto tile = makeBarButton(Style::tile, QStringLiteral("Area"), QStringLiteral("rectangle.dashed"));
  const QImage grabbed = tile->grab().toImage();
  EXPECT_EQ(qAlpha(grabbed.pixel(1, 1)), 0);
}

TEST(RecordingBarMeterTest, LitBarsFollowTheLevel) {
  struct Case {
    float level;
    int bars;
  };
  const Case cases[] = {{0, 0},   {0.01f, 1}, {0.25f, 1}, {0.26f, 2}, {0.75f, 3},
                        {0.76f, 4}, {1.5f, 4}, {-1, 0},    {std::numeric_limits<float>::quiet_NaN(), 0},
                        {std::numeric_limits<float>::infinity(), 0}};
  for (const Case& c : cases) EXPECT_EQ(RecordingBarMeter::litBars(c.level), c.bars) << c.level;
  RecordingBarMeter meter;
  meter.setLevel(0.5f);
  EXPECT_EQ(meter.litBars(), 2);
}

TEST(RecordingBarSurfaceTest, WellsAreRoundedByTheirHeightUpToACap) {
  EXPECT_EQ(RecordingBarSurface::wellRadius(QRectF(0, 0, 80, 20)), 6);
  EXPECT_EQ(RecordingBarSurface::wellRadius(QRectF(0, 0, 80, 40)), 11);
}

TEST(RecordingBarSurfaceTest, ClicksOnTheSurfaceReachTheViewBehind) {
  QWidget holder;
  holder.resize(200, 80);
  auto* surface = new RecordingBarSurface(&holder);
  surface->setGeometry(holder.rect());
  auto* meter = new RecordingBarMeter(&holder);
  meter->move(10, 10);
  EXPECT_EQ(holder.childAt(100, 40), nullptr);
  EXPECT_EQ(holder.childAt(12, 12), nullptr);
}

}  // namespace
}  // namespace pictavo
