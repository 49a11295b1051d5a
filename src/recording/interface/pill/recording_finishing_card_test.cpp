#include "recording/interface/pill/recording_finishing_card.h"

#include "capture/overlay/style/overlay_surface_effect.h"
#include "foundation/theme/theme_color.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "platform/testing/event_loop.h"
#include "recording/interface/pill/recording_finishing_view.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using std::chrono::milliseconds;

const QRect screen(0, 0, 1440, 900);
const QRect visibleFrame(0, 28, 1440, 872);

TEST(RecordingFinishingCardPlacement, CentresTheCardButKeepsItInsideLeftRightAndBottom) {
  // A card 200 x 40 at (20, 10) inside its view.
  const QRect card(20, 10, 200, 40);
  struct Row {
    const char* name;
    QPointF centre;
    QPoint origin;
  } rows[] = {
      {"centred", {700, 500}, {580, 470}},
      {"right edge", {1430, 500}, {1440 - 8 - 220, 470}},
      {"left edge", {10, 500}, {8 - 20, 470}},
      {"bottom edge", {700, 895}, {580, 900 - 8 - 50}},
      {"top is not bounded", {700, 0}, {580, -30}},
  };
  for (const Row& row : rows)
    EXPECT_EQ(RecordingFinishingCard::placement(card, row.centre, visibleFrame), row.origin) << row.name;
  // A frame narrower than the card: the left bound wins.
  EXPECT_EQ(RecordingFinishingCard::placement(card, {50, 500}, QRect(0, 0, 100, 900)).x(), 8 - 20);
}

struct FinishingCardFixture : ::testing::Test {
  ManualMainTimers timers;
  bool finishing = true;
  QRect askedAnchor;
  std::unique_ptr<RecordingFinishingCard> card;

  void SetUp() override {
    MainTimers::setShared(&timers);
    card = std::make_unique<RecordingFinishingCard>(RecordingFinishingCard::Hooks{
        [this] { return finishing; },
        [this](const QRect& anchor) {
          askedAnchor = anchor;
          return visibleFrame;
        }});
  }
  void TearDown() override {
    card.reset();
    MainTimers::setShared(nullptr);
  }
  // Where the finishing card's own card shows on screen.
  QRect cardOnScreen() const {
    return card->view()->cardFrame().translated(card->panel()->pos());
  }
};

TEST_F(FinishingCardFixture, AQuickFinishShowsNoCard) {
  card->setAnchor(QRect(600, 780, 300, 52));
  card->schedule();
  timers.advance(milliseconds(299));
  EXPECT_EQ(card->panel(), nullptr);
  card->hide();
  timers.advance(milliseconds(1000));
  EXPECT_EQ(card->panel(), nullptr);
  EXPECT_FALSE(card->isScheduled());
}

TEST_F(FinishingCardFixture, ASlowFinishShowsTheCardWhereThePillWas) {
  const QRect pillCard(600, 780, 300, 52);
  card->setAnchor(pillCard, QRect(0, 0, 1440, 900));
  card->schedule();
  timers.advance(milliseconds(300));
  ASSERT_NE(card->panel(), nullptr);
  EXPECT_TRUE(card->panel()->isVisible());
  EXPECT_TRUE(card->panel()->ignoresMouseEvents());
  EXPECT_EQ(askedAnchor, pillCard);
  const QPointF centre = QRectF(cardOnScreen()).center();
  EXPECT_NEAR(centre.x(), QRectF(pillCard).center().x(), 1);
  EXPECT_NEAR(centre.y(), QRectF(pillCard).center().y(), 1);
}

TEST_F(FinishingCardFixture, WithoutThePillTheCardSits60PointsAboveTheBottomOfTheAreasScreen) {
  const QRect area(100, 100, 800, 600);
  card->setAnchor(std::nullopt, area);
  card->schedule();
  timers.advance(milliseconds(300));
  ASSERT_NE(card->panel(), nullptr);
  EXPECT_EQ(askedAnchor, area);
  const QPointF centre = QRectF(cardOnScreen()).center();
  EXPECT_NEAR(centre.x(), 720, 1);
  EXPECT_NEAR(centre.y(), 900 - 60, 1);
}

TEST_F(FinishingCardFixture, FollowsTheViewsGrowthAndProgressAndStaysInside) {
  card->setAnchor(QRect(1300, 860, 120, 40));
  card->schedule();
  timers.advance(milliseconds(300));
  ASSERT_NE(card->view(), nullptr);
  EXPECT_EQ(cardOnScreen().right() + 1, 1440 - 8);
  EXPECT_EQ(cardOnScreen().bottom() + 1, 900 - 8);
  card->setProgress(0.25);
  EXPECT_EQ(card->view()->percentText(), QStringLiteral("25%"));
  EXPECT_EQ(card->panel()->size(), card->view()->size()) << "the panel follows the wider card";
  EXPECT_EQ(cardOnScreen().right() + 1, 1440 - 8);
}

TEST_F(FinishingCardFixture, SchedulingTwiceBuildsOneCardAndALateCardIsNotBuilt) {
  card->schedule();
  card->schedule();
  timers.advance(milliseconds(300));
  QPointer<HUDPanel> first = card->panel();
  ASSERT_TRUE(first);
  card->schedule();
  timers.advance(milliseconds(300));
  EXPECT_EQ(card->panel(), first.data());

  card->hide();
  finishing = false;
  card->schedule();
  timers.advance(milliseconds(300));
  EXPECT_EQ(card->panel(), nullptr);
}

TEST_F(FinishingCardFixture, HidingFadesThePanelOutAndClosesIt) {
  card->setDelay(milliseconds(0));
  card->schedule();
  ASSERT_NE(card->panel(), nullptr) << "no delay: at once";
  QPointer<HUDPanel> panel = card->panel();
  card->hide();
  EXPECT_EQ(card->panel(), nullptr);
  EXPECT_FALSE(card->anchor());
  EXPECT_TRUE(panel) << "still fading";
  EXPECT_TRUE(processEventsUntil([&] { return panel.isNull(); }, std::chrono::seconds(2)));
}

TEST(RecordingFinishingCardDismiss, AHiddenPanelClosesAtOnce) {
  QPointer<HUDPanel> panel = new HUDPanel(QSize(100, 40));
  RecordingFinishingCard::dismissPanel(panel, 0.16);
  // Outside a running loop a deferred delete waits for an explicit turn.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(panel.isNull());
  RecordingFinishingCard::dismissPanel(nullptr, 0.16);
}

// The application ends while a panel fades out (a quit during the finishing card's fade): the panel is gone
// when the loop has ended, not left to no one.
TEST(RecordingFinishingCardDismiss, APanelFadingWhenTheApplicationEndsIsDeleted) {
  QPointer<HUDPanel> panel = new HUDPanel(QSize(100, 40));
  panel->setContentView(new QWidget);
  panel->orderFrontRegardless();
  QTimer::singleShot(0, [&panel] {
    RecordingFinishingCard::dismissPanel(panel, 2);
    QApplication::exit(0);
  });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(panel.isNull());
}

}  // namespace
}  // namespace pictavo

namespace pictavo {
namespace {

TEST(RecordingFinishingCardDismiss, ShrinksWhileFadingUnlessMotionIsReduced) {
  for (bool reduced : {false, true}) {
    const SystemAppearance saved = SystemAppearance::current();
    SystemAppearance changed = saved;
    changed.reduceMotion = reduced;
    SystemAppearance::setCurrent(changed);
    QPointer<HUDPanel> panel = new HUDPanel(QSize(100, 40));
    auto* content = new QWidget;
    panel->setContentView(content);
    panel->orderFrontRegardless();
    // A long fade, so a busy machine still finds the panel mid-way; the effect dies with the panel.
    RecordingFinishingCard::dismissPanel(panel, 2);
    EXPECT_TRUE(panel->ignoresMouseEvents());
    QPointer<OverlaySurfaceEffect> effect = OverlaySurfaceEffect::find(content);
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return !effect || effect->opacity() < 0.8; }, std::chrono::seconds(5)));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->scale() < 1, !reduced) << "reduced " << reduced;
    EXPECT_TRUE(processEventsUntil([&] { return panel.isNull(); }, std::chrono::seconds(10)));
    SystemAppearance::setCurrent(saved);
  }
}

}  // namespace
}  // namespace pictavo
