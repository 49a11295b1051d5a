// The spoken-label views' geometry and reuse, and pictures of them for people to look at, light and dark.
#include "voice/spoken_label_views.h"

#include "app/test_pictures.h"
#include "foundation/widgets/layout/accessibility_audit.h"
#include "foundation/widgets/motion/animations.h"
#include "foundation/theme/theme.h"
#include "foundation/theme/theme_color.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "voice/spoken_label_session.h"

#include <QAbstractAnimation>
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

AnnotationItem previewLabel(const QString& text, QPointF origin, TextStyle style, RgbaColor color = {0.85, 0.1, 0.1, 1}) {
  AnnotationItem::Options options;
  options.text = text;
  options.textStyle = style;
  return AnnotationItem(AnnotationTool::text, color, StrokeSize::medium, origin, origin, options);
}

struct Overlay {
  QWidget canvas;
  SpokenLabelOverlayView* overlay;
  SpokenLabelSession listening{QUuid::createUuid(), {}};
  SpokenLabelSession transcribing{QUuid::createUuid(), {}};
  explicit Overlay(bool shown = false) {
    canvas.resize(560, 280);
    overlay = new SpokenLabelOverlayView(&canvas);
    overlay->setGeometry(canvas.rect());
    if (shown) canvas.show();
  }
  SpokenLabelOverlayView::Content content() {
    SpokenLabelOverlayView::Content c;
    c.capsules = {{&listening, QRectF(40, 200, 104, 30), false, 0.8}, {&transcribing, QRectF(40, 120, 104, 30), true, 0}};
    c.previews = {previewLabel(QStringLiteral("Save button"), QPointF(40, 160), TextStyle::plain)};
    c.pills = {{QStringLiteral("Couldn't hear that. Try again."),
                QRectF(QPointF(170, 200), SpokenLabelOverlayView::pillSize(QStringLiteral("Couldn't hear that. Try again.")))}};
    c.tip = QRectF(QPointF(240, 20), SpokenLabelOverlayView::tipSize());
    return c;
  }
  void paintAs(bool dark) {
    canvas.setAutoFillBackground(true);
    QPalette palette = canvas.palette();
    palette.setColor(QPalette::Window, dark ? QColor(40, 44, 52) : QColor(236, 238, 242));
    canvas.setPalette(palette);
  }
};

std::vector<double> heights(const SpokenLabelCapsuleView& capsule) {
  std::vector<double> out;
  for (const auto& bar : capsule.bars()) out.push_back(bar.height);
  return out;
}

TEST(SpokenLabelViews, TheSameContentKeepsTheSameViewsAndClicksPassTheOverlay) {
  SystemAppearance::setCurrent({.reduceMotion = true});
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
  SystemAppearance::setCurrent({});
}

// The light runs along the bars once every 1.2 s for as long as the words are being added; under Reduce
// Motion the bars stand still and nothing cross-fades.
TEST(SpokenLabelViews, ATranscribingCapsuleGlowsUnlessMotionIsReduced) {
  for (const bool reduced : {false, true}) {
    SystemAppearance::setCurrent({.reduceMotion = reduced});
    Overlay o(true);
    o.overlay->apply(o.content());
    SpokenLabelCapsuleView* capsule = o.overlay->capsule(&o.listening);
    auto c = o.content();
    c.capsules[0].transcribing = true;
    o.overlay->apply(c);
    EXPECT_EQ(capsule->width(), 53);
    EXPECT_EQ(capsule->accessibleName(), QStringLiteral("Adding the label"));
    EXPECT_EQ(Animations::find(capsule, QStringLiteral("rec.crossFade")) != nullptr, !reduced);
    QAbstractAnimation* glow = Animations::find(capsule, SpokenLabelCapsuleView::glowKey);
    if (reduced) {
      EXPECT_FALSE(glow);
      EXPECT_EQ(heights(*capsule), (std::vector<double>{6, 9, 12, 9, 6}));
      EXPECT_EQ(capsule->bars()[0].blend, 0.35);
      continue;
    }
    ASSERT_TRUE(glow);
    EXPECT_EQ(glow->loopCount(), -1);
    EXPECT_EQ(glow->duration(), 1200);
    for (const int ms : {0, 300, 900}) {
      glow->setCurrentTime(ms);
      for (int i = 0; i < C::barCount; ++i) {
        const auto [height, blend] = C::barShape(i, false, ms / 1000.0);
        EXPECT_NEAR(capsule->bars()[i].height, height, 1e-9) << ms << " ms, bar " << i;
        EXPECT_NEAR(capsule->bars()[i].blend, blend, 1e-9);
      }
    }
    // The same content again leaves the running light alone.
    o.overlay->apply(c);
    EXPECT_EQ(Animations::find(capsule, SpokenLabelCapsuleView::glowKey), glow);
  }
  SystemAppearance::setCurrent({});
}

// A level change eases the bars to their new heights in 0.08 s; while transcribing, levels move nothing.
TEST(SpokenLabelViews, LevelChangesEaseTheBars) {
  SystemAppearance::setCurrent({});
  Overlay o(true);
  o.overlay->apply(o.content());
  SpokenLabelCapsuleView* capsule = o.overlay->capsule(&o.listening);
  const std::vector<double> loud{13.45, 18.2, 22, 18.2, 13.45};
  o.overlay->setLevel(0.75, &o.listening);
  QAbstractAnimation* ease = Animations::find(capsule, SpokenLabelCapsuleView::barsKey);
  ASSERT_TRUE(ease);
  EXPECT_EQ(ease->duration(), 80);
  const std::vector<double> before = heights(*capsule);
  ease->setCurrentTime(40);
  for (int i = 0; i < C::barCount; ++i) EXPECT_NEAR(heights(*capsule)[i], (before[i] + loud[i]) / 2, 1e-6);
  ease->setCurrentTime(80);
  for (int i = 0; i < C::barCount; ++i) EXPECT_NEAR(heights(*capsule)[i], loud[i], 1e-6);
  o.overlay->setLevel(0.2, &o.transcribing);
  EXPECT_FALSE(Animations::find(o.overlay->capsule(&o.transcribing), SpokenLabelCapsuleView::barsKey));
}

// Old pills and the tip fade for 0.2 s while the new ones are already there; hidden or under Reduce Motion
// they go at once.
TEST(SpokenLabelViews, PillsAndTheTipFadeOutUnlessMotionIsReduced) {
  for (const bool reduced : {false, true}) {
    SystemAppearance::setCurrent({.reduceMotion = reduced});
    Overlay o(true);
    o.overlay->apply(o.content());
    QPointer<QWidget> pill = o.overlay->pillViews().at(0);
    QPointer<QWidget> tip = o.overlay->tipView();
    auto c = o.content();
    c.pills[0].text = QStringLiteral("Speak to label it, or keep drawing to skip");
    c.tip.reset();
    o.overlay->apply(c);
    EXPECT_EQ(o.overlay->pillViews().at(0)->accessibleName(), c.pills[0].text);
    EXPECT_FALSE(o.overlay->tipView());
    EXPECT_EQ(pill.isNull(), reduced);
    EXPECT_EQ(tip.isNull(), reduced);
    if (reduced) continue;
    EXPECT_TRUE(tip->testAttribute(Qt::WA_TransparentForMouseEvents)) << "a fading tip takes no clicks";
    QAbstractAnimation* fade = Animations::find(tip, QStringLiteral("fadeOut"));
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->duration(), 200);
    fade->setCurrentTime(200);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tip.isNull());
  }
  SystemAppearance::setCurrent({});
}

// A pill that says the same follows its shape as the canvas zooms or scrolls: moved, not faded out, shown and
// announced again.
TEST(SpokenLabelViews, APillThatSaysTheSameMovesWithItsShape) {
  Overlay o(true);
  o.overlay->apply(o.content());
  QPointer<QWidget> pill = o.overlay->pillViews().at(0);
  const QPoint before = pill->pos();
  auto c = o.content();
  c.pills[0].frame.translate(30, 0);
  o.overlay->apply(c);
  ASSERT_EQ(o.overlay->pillViews().size(), 1u);
  EXPECT_EQ(o.overlay->pillViews().at(0), pill);
  EXPECT_EQ(pill->pos() - before, QPoint(30, 0));
  EXPECT_FALSE(Animations::find(pill, QStringLiteral("fadeOut")));
}

// Previews are drawn by the annotation renderer as the labels they become, text style included, at 0.75.
TEST(SpokenLabelViews, APreviewIsDrawnAsItsLabel) {
  Overlay o;
  SpokenLabelOverlayView::Content c;
  c.transform = QTransform(2, 0, 0, 2, 10, 20);
  const AnnotationItem label = previewLabel(QStringLiteral("Save"), QPointF(40, 40), TextStyle::block, {0, 0, 1, 1});
  c.previews = {label};
  o.overlay->apply(c);
  QImage drawn(o.canvas.size(), QImage::Format_ARGB32_Premultiplied);
  drawn.fill(Qt::transparent);
  o.overlay->render(&drawn);
  // The block style's box, scaled twice and moved, seen through 0.75.
  const QRectF box = c.transform.mapRect(QRectF(label.startPoint, label.textBoxSize()));
  const QRectF shown = o.overlay->widgetRect(box);
  const QColor inside = drawn.pixelColor(shown.center().toPoint());
  EXPECT_NEAR(inside.alphaF(), 0.75, 0.02);
  EXPECT_EQ(drawn.pixelColor(shown.toRect().topLeft() - QPoint(3, 3)).alpha(), 0) << "nothing outside the label";
}


TEST(SpokenLabelViews, Pictures) {
  for (const bool dark : {false, true}) {
    SystemAppearance::setCurrent({.dark = dark, .reduceMotion = true});
    Overlay o;
    o.paintAs(dark);
    o.overlay->apply(o.content());
    std::vector<QImage> shots{o.canvas.grab().toImage()};
    for (const auto availability : {SpokenLabelAvailability::on, SpokenLabelAvailability::off,
                                    SpokenLabelAvailability::needsMicrophone, SpokenLabelAvailability::microphoneDenied}) {
      SpokenLabelToggle toggle(nullptr);
      toggle.setPalette(o.canvas.palette());
      toggle.setAutoFillBackground(true);
      toggle.setAvailability(availability);
      shots.push_back(toggle.grab().toImage());
    }
    const QString path = testing::picturePath(QStringLiteral("voice-%1.png").arg(dark ? "dark" : "light"));
    ASSERT_TRUE(testing::sideBySide(shots).save(path)) << path.toStdString();
  }
  SystemAppearance::setCurrent({});
}

// A glow frame of a transcribing capsule, and previews in the background and outline text styles, light and
// dark, shown as a user sees them.
TEST(SpokenLabelViews, GlowAndStyledPreviewPictures) {
  std::vector<QImage> glows, previews;
  for (const bool dark : {false, true}) {
    SystemAppearance::setCurrent({.dark = dark});
    Overlay o(true);
    o.paintAs(dark);
    SpokenLabelOverlayView::Content c;
    c.capsules = {{&o.transcribing, QRectF(40, 120, 104, 30), false, 0}};
    o.overlay->apply(c);
    c.capsules[0].transcribing = true;
    o.overlay->apply(c);
    Animations::remove(o.overlay->capsule(&o.transcribing), QStringLiteral("rec.crossFade"));
    QAbstractAnimation* glow = Animations::find(o.overlay->capsule(&o.transcribing), SpokenLabelCapsuleView::glowKey);
    ASSERT_TRUE(glow);
    glow->setCurrentTime(600);
    EXPECT_TRUE(accessibilityProblems(&o.canvas).isEmpty()) << accessibilityProblems(&o.canvas).join(u'\n').toStdString();
    glows.push_back(o.canvas.grab(QRect(20, 110, 160, 80)).toImage());

    c = {};
    c.capsules = {{&o.listening, QRectF(40, 200, 104, 30), false, 0.9}};
    c.previews = {previewLabel(QStringLiteral("Save button"), QPointF(40, 150), TextStyle::block),
                  previewLabel(QStringLiteral("Open the menu"), QPointF(40, 70), TextStyle::outline, {1, 1, 1, 1})};
    o.overlay->apply(c);
    if (QAbstractAnimation* ease = Animations::find(o.overlay->capsule(&o.listening), SpokenLabelCapsuleView::barsKey))
      ease->setCurrentTime(ease->duration());
    EXPECT_TRUE(accessibilityProblems(&o.canvas).isEmpty()) << accessibilityProblems(&o.canvas).join(u'\n').toStdString();
    previews.push_back(o.canvas.grab(QRect(0, 20, 300, 250)).toImage());
  }
  const QString glowPath = testing::picturePath(QStringLiteral("voice-capsule-transcribing.png"));
  ASSERT_TRUE(testing::sideBySide(glows).save(glowPath)) << glowPath.toStdString();
  const QString previewPath = testing::picturePath(QStringLiteral("voice-preview-styled.png"));
  ASSERT_TRUE(testing::sideBySide(previews).save(previewPath)) << previewPath.toStdString();
  SystemAppearance::setCurrent({});
}

}  // namespace
}  // namespace pictavo
