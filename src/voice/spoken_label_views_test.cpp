// The spoken-label views' geometry and reuse, and pictures of them for people to look at, light and dark.
#include "voice/spoken_label_views.h"

#include "app/test_pictures.h"
#include "foundation/theme/theme.h"
#include "foundation/theme/theme_color.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "voice/spoken_label_session.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

namespace C = SpokenLabelControls;

TEST(SpokenLabelViews, BarsFollowTheNormalisedLevel) {
  const QRectF r(0, 0, 104, 30);
  EXPECT_EQ(C::normalizedLevel(0.3), 0);
  EXPECT_EQ(C::normalizedLevel(0.9), 1);
  const double full[] = {13.45, 18.2, 22, 18.2, 13.45};
  for (int i = 0; i < C::barCount; ++i) {
    EXPECT_DOUBLE_EQ(C::barHeight(i, 0, r), 3);
    EXPECT_NEAR(C::barHeight(i, C::normalizedLevel(0.75), r), full[i], 1e-9);
  }
  EXPECT_EQ(C::transcribingRect(QRectF(10, 0, 104, 30)), QRectF(35.5, 0, 53, 30));
  EXPECT_EQ(C::barShape(2, true, 0.4), std::make_pair(12.0, 0.35));
}

struct Overlay {
  QWidget canvas;
  SpokenLabelOverlayView* overlay;
  SpokenLabelSession listening{QUuid::createUuid(), {}};
  SpokenLabelSession transcribing{QUuid::createUuid(), {}};
  Overlay() {
    canvas.resize(560, 280);
    overlay = new SpokenLabelOverlayView(&canvas);
  }
  SpokenLabelOverlayView::Content content() {
    SpokenLabelOverlayView::Content c;
    c.capsules = {{&listening, QRectF(40, 200, 104, 30), false, 0.8}, {&transcribing, QRectF(40, 120, 104, 30), true, 0}};
    c.previews = {{QStringLiteral("Save button"), QRectF(40, 160, 160, 30), QFont(), Qt::red}};
    c.pills = {{QStringLiteral("Couldn't hear that. Try again."),
                QRectF(QPointF(170, 200), SpokenLabelOverlayView::pillSize(QStringLiteral("Couldn't hear that. Try again.")))}};
    c.tip = QRectF(QPointF(240, 20), SpokenLabelOverlayView::tipSize());
    return c;
  }
};

TEST(SpokenLabelViews, TheSameContentKeepsTheSameViewsAndClicksPassTheOverlay) {
  Overlay o;
  o.overlay->apply(o.content());
  SpokenLabelCapsuleView* capsule = o.overlay->capsule(&o.listening);
  ASSERT_TRUE(capsule);
  QWidget* pill = o.overlay->pillViews().at(0);
  QWidget* tip = o.overlay->tipView();
  o.overlay->apply(o.content());
  EXPECT_EQ(o.overlay->capsule(&o.listening), capsule);
  EXPECT_EQ(o.overlay->pillViews().at(0), pill);
  EXPECT_EQ(o.overlay->tipView(), tip);
  EXPECT_EQ(o.overlay->capsule(&o.transcribing)->width(), 53);
  EXPECT_TRUE(o.overlay->capsule(&o.transcribing)->cancelButton()->isHidden());
  EXPECT_TRUE(o.overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_TRUE(pill->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(SpokenLabelOverlayView::pillSize(QStringLiteral("x")).height(),
            std::ceil(QFontMetricsF(Theme::font(13, Theme::FontWeight::medium)).height()) + 14);
  o.overlay->apply({});
  EXPECT_FALSE(o.overlay->capsule(&o.listening));
  EXPECT_FALSE(o.overlay->tipView());
}

TEST(SpokenLabelViews, Pictures) {
  for (const bool dark : {false, true}) {
    SystemAppearance::setCurrent({.dark = dark, .reduceMotion = true});
    Overlay o;
    o.canvas.setAutoFillBackground(true);
    QPalette palette = o.canvas.palette();
    palette.setColor(QPalette::Window, dark ? QColor(40, 44, 52) : QColor(236, 238, 242));
    o.canvas.setPalette(palette);
    o.overlay->apply(o.content());
    std::vector<QImage> shots{o.canvas.grab().toImage()};
    for (const auto availability : {SpokenLabelAvailability::on, SpokenLabelAvailability::off,
                                    SpokenLabelAvailability::needsMicrophone, SpokenLabelAvailability::microphoneDenied}) {
      SpokenLabelToggle toggle(nullptr);
      toggle.setPalette(palette);
      toggle.setAutoFillBackground(true);
      toggle.setAvailability(availability);
      shots.push_back(toggle.grab().toImage());
    }
    const QString path = testing::picturePath(QStringLiteral("voice-%1.png").arg(dark ? "dark" : "light"));
    ASSERT_TRUE(testing::sideBySide(shots).save(path)) << path.toStdString();
  }
  SystemAppearance::setCurrent({});
}

}  // namespace
}  // namespace pictavo
