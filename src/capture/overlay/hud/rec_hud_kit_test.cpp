// The dark heads-up kit: button metrics and colours by state, surface radius and fills, the pulse dot.
// Leaves build/test/rec-hud-kit.png, every piece in its states.
#include "app/test_pictures.h"
#include "capture/overlay/hud/rec_hud_surface.h"
#include "capture/overlay/hud/rec_pill_button.h"
#include "capture/overlay/hud/rec_pulse_dot.h"
#include "capture/overlay/style/rec_surface_style.h"
#include "capture/overlay/style/recording_bar_style.h"
#include "capture/overlay/testing/rendered_view.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/motion/animations.h"
#include "foundation/widgets/symbols/symbol_image.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace pictavo {
namespace {

using PillKind = RecPillButton::Kind;

class RecHUDKitTest : public ::testing::Test {
 protected:
  void TearDown() override { SystemAppearance::setCurrent({.dark = true}); }
};

TEST_F(RecHUDKitTest, ButtonSizeFollowsTitleSymbolAndHeight) {
  RecPillButton pause(QStringLiteral("Pause"), PillKind::plain, QStringLiteral("pause.fill"), 32);
  const double symbolWidth = symbolImage(QStringLiteral("pause.fill"), 12, Theme::FontWeight::bold)->size().width();
  const double titleWidth = QFontMetricsF(Theme::font(13)).horizontalAdvance(QStringLiteral("Pause"));
  EXPECT_EQ(pause.sizeHint(), QSize(int(std::ceil(titleWidth + symbolWidth + 6)) + 28, 32));
  EXPECT_EQ(pause.titleFont().pixelSize(), 13);

  RecPillButton symbolOnly(QString(), PillKind::plain, QStringLiteral("pause.fill"), 32);
  EXPECT_EQ(symbolOnly.sizeHint().width(), int(std::ceil(symbolWidth)) + 16);

  RecPillButton unknown(QStringLiteral("Go"), PillKind::plain, QStringLiteral("no.such.symbol"), 32);
  RecPillButton plainGo(QStringLiteral("Go"), PillKind::plain, std::nullopt, 32);
  EXPECT_EQ(unknown.sizeHint(), plainGo.sizeHint());

  struct Row {
    PillKind kind;
    double height;
    int type;
    double symbol;
  };
  for (const Row& row : {Row{PillKind::plain, 26, 12, 11}, Row{PillKind::primary, 26, 12, 11}, Row{PillKind::outline, 34, 12, 12},
                         Row{PillKind::warningOutline, 34, 12, 12}, Row{PillKind::primary, 34, 13, 12}}) {
    RecPillButton button(QStringLiteral("Done"), row.kind, QStringLiteral("arrow.down"), row.height);
    EXPECT_EQ(button.titleFont().pixelSize(), row.type) << int(row.kind) << " " << row.height;
    EXPECT_EQ(button.symbol()->pointSize(), row.symbol);
    EXPECT_EQ(button.titleFont().bold(), row.kind == PillKind::primary);
  }
}

TEST_F(RecHUDKitTest, ColoursByKindAndState) {
  const auto plainDisabledHover = RecPillButton::colors(PillKind::plain, false, true, false);
  EXPECT_EQ(plainDisabledHover.fill, RecordingBarStyle::wellFill());
  EXPECT_FLOAT_EQ(plainDisabledHover.content.alphaF(), 0.4f);
  const auto primaryDisabledHover = RecPillButton::colors(PillKind::primary, false, true, false);
  EXPECT_EQ(primaryDisabledHover.fill, Theme::accentHover().resolve());
  EXPECT_FLOAT_EQ(primaryDisabledHover.content.alphaF(), 0.4f);

  const auto outlineRest = RecPillButton::colors(PillKind::outline, false, false, true);
  EXPECT_FALSE(outlineRest.fill);
  EXPECT_EQ(outlineRest.outline, QColor::fromRgbF(1, 1, 1, 0.16f));
  const auto warningRest = RecPillButton::colors(PillKind::warningOutline, false, false, true);
  EXPECT_FALSE(warningRest.fill);
  EXPECT_EQ(warningRest.outline, QColor(0x6B, 0x51, 0x31));
  EXPECT_EQ(RecPillButton::colors(PillKind::warningOutline, false, true, true).fill, QColor(0x4A, 0x38, 0x20));
  EXPECT_EQ(RecPillButton::colors(PillKind::outline, true, false, true).fill, RecordingBarStyle::hoverFill());
  EXPECT_EQ(RecPillButton::colors(PillKind::plain, true, true, true).fill, RecordingBarStyle::activeFill());
  EXPECT_EQ(RecPillButton::colors(PillKind::primary, true, false, true).fill, Theme::accentPressed().resolve());
}

TEST_F(RecHUDKitTest, CornersOfButtonsAndSurfaces) {
  RecPillButton button(QStringLiteral("Add Frame"), PillKind::outline, std::nullopt, 34);
  button.resize(button.sizeHint());
  EXPECT_EQ(button.cornerRadius(), 17);
  button.setPill(false);
  EXPECT_EQ(button.cornerRadius(), 10);

  RecHUDSurface surface(22);
  surface.resize(200, 30);
  EXPECT_EQ(surface.drawnRadius(), 15);
  surface.resize(200, 80);
  EXPECT_EQ(surface.drawnRadius(), 22);
}

TEST_F(RecHUDKitTest, SurfaceFillFollowsReduceTransparencyAtDrawTime) {
  RecHUDSurface surface(8);
  surface.apply(RecSurfaceStyle::background);
  surface.resize(40, 40);
  const auto centre = [&] { return testing::renderedView(surface).pixelColor(20, 20); };
  EXPECT_NEAR(centre().alphaF(), 0.92, 0.01);
  SystemAppearance::setCurrent({.dark = true, .reduceTransparency = true});
  EXPECT_EQ(centre().alpha(), 255);
  SystemAppearance::setCurrent({.dark = true});
  EXPECT_NEAR(centre().alphaF(), 0.92, 0.01);
  EXPECT_EQ(surface.border()(), RecordingBarStyle::border());

  RecHUDSurface warning(10, [] { return Theme::hudCautionFill().resolve(); });
  EXPECT_EQ(warning.border()(), Theme::hudBorder().resolve(Appearance{.dark = true}));
}

TEST_F(RecHUDKitTest, PulseRunsOnlyWithMotion) {
  RecPulseDot dot;
  EXPECT_EQ(dot.size(), QSize(18, 18));
  dot.setPulsing(true);
  EXPECT_NE(Animations::find(&dot, QStringLiteral("pulse")), nullptr);
  dot.setPulsing(false);
  EXPECT_EQ(Animations::find(&dot, QStringLiteral("pulse")), nullptr);
  EXPECT_EQ(dot.dotOpacity(), 1);

  SystemAppearance::setCurrent({.dark = true, .reduceMotion = true});
  dot.setPulsing(true);
  EXPECT_EQ(Animations::find(&dot, QStringLiteral("pulse")), nullptr);
}

TEST_F(RecHUDKitTest, StepCardReportsThePointer) {
  RecStepCardSurface card(12);
  int reports = 0;
  card.onPointer = [&] { ++reports; };
  QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
  QApplication::sendEvent(&card, &enter);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton, Qt::LeftButton, {});
  QApplication::sendEvent(&card, &press);
  EXPECT_EQ(reports, 2);
}

TEST_F(RecHUDKitTest, Picture) {
  QWidget sheet;
  sheet.setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(&sheet);
  auto* panel = new RecHUDSurface(16);
  panel->apply(RecSurfaceStyle::raisedBackground);
  auto* rows = new QVBoxLayout(panel);
  rows->setContentsMargins(16, 16, 16, 16);
  for (PillKind kind : {PillKind::plain, PillKind::primary, PillKind::outline, PillKind::warningOutline}) {
    auto* row = new QHBoxLayout;
    for (int state = 0; state < 3; ++state) {
      auto* button = new RecPillButton(state == 2 ? QStringLiteral("Disabled") : QStringLiteral("Auto-Scroll"), kind,
                                       QStringLiteral("arrow.down"), 32);
      button->setPill(state != 1);
      button->setEnabled(state != 2);
      if (state == 1) button->setDown(true);
      row->addWidget(button);
    }
    rows->addLayout(row);
  }
  auto* extras = new QHBoxLayout;
  auto* dot = new RecPulseDot;
  auto* divider = new RecDivider;
  divider->setFixedSize(1, 18);
  auto* card = new RecStepCardSurface(10, [] { return Theme::hudCautionFill().resolve(); });
  card->setFixedSize(120, 40);
  extras->addWidget(dot);
  extras->addWidget(divider);
  extras->addWidget(card);
  extras->addStretch();
  rows->addLayout(extras);
  column->addWidget(panel);
  sheet.resize(sheet.sizeHint());
  sheet.show();
  QCoreApplication::processEvents();
  const QImage picture = testing::renderedView(sheet, QColor(90, 110, 140));
  EXPECT_GT(panel->width(), 300);
  ASSERT_TRUE(picture.save(testing::picturePath(QStringLiteral("rec-hud-kit.png"))));
}

}  // namespace
}  // namespace pictavo
