#include "capture/overlay/testing/rendered_view.h"
#include "capture/overlay/hud/hud_fonts.h"
#include "capture/overlay/hud/overlay_hud_button.h"
#include "capture/overlay/style/overlay_style.h"
#include "foundation/theme/theme.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>

#include <cmath>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Kind = OverlayHUDButton::Kind;

OverlayHUDButton* makeButton(Kind kind, std::optional<QString> symbol = std::nullopt, const QString& text = {}) {
  return new OverlayHUDButton(kind, symbol, text, QStringLiteral("Label"), QStringLiteral("overlay.test"));
}

int titleWidth(const QString& title) { return int(std::ceil(HUDFonts::advance(HUDFonts::buttonMeasure(), title))); }

TEST(OverlayHUDButtonTest, NaturalSizeFollowsKindAndContent) {
  struct Case {
    Kind kind;
    std::optional<QString> symbol;
    QString text;
    QSize expected;
  };
  const Case cases[] = {
      {Kind::icon, QString("xmark"), "ignored", {32, 30}},
      {Kind::done, QString("checkmark"), {}, {42, 30}},
      {Kind::swatch, std::nullopt, {}, {20, 20}},
      {Kind::dot, std::nullopt, {}, {24, 24}},
      {Kind::primaryText, QString("checkmark"), {}, {40, 30}},
      {Kind::primaryText, std::nullopt, "Start", {titleWidth("Start") + 24, 30}},
      {Kind::iconText, QString("timer"), "Delay Off", {titleWidth("Delay Off") + 24 + 22, 32}},
      {Kind::iconText, QString("no.such.symbol"), {}, {24 + 16, 32}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<OverlayHUDButton> button(makeButton(c.kind, c.symbol, c.text));
    EXPECT_EQ(button->naturalSize(), c.expected) << int(c.kind) << " " << c.text.toStdString();
    EXPECT_EQ(button->size(), c.expected) << "the button starts at its natural size";
  }
}

TEST(OverlayHUDButtonTest, ChevronMeterAndKeyCapWidenIconTextButtons) {
  OverlayHUDButton plain(Kind::iconText, QString("mic"), "Mic", "Mic", "overlay.mic");
  const int base = plain.naturalSize().width();

  OverlayHUDButton chevron(Kind::iconText, QString("mic"), "Mic", "Mic", "overlay.mic");
  chevron.setShowsChevron(true);
  EXPECT_EQ(chevron.naturalSize().width(), base - 4 + 18);

  OverlayHUDButton keyed(Kind::iconText, QString("mic"), "Mic", "Mic", "overlay.mic");
  keyed.setTrailingKey(QString("K"));
  EXPECT_EQ(keyed.naturalSize().width(), base + 18 + 8) << "a one-letter key still reserves 18 + 8";

  OverlayHUDButton metered(Kind::iconText, QString("mic"), "Mic", "Mic", "overlay.mic");
  metered.setLevel(0.3f);
  EXPECT_EQ(metered.naturalSize().width(), base + 25);
  metered.setLevel(0.7f);
  EXPECT_EQ(metered.naturalSize().width(), base + 25);
}

TEST(OverlayHUDButtonTest, OnStateKeepsTheWidthAndSetsTheAccessibilityValue) {
  OverlayHUDButton button(Kind::iconText, QString("display"), "Full Screen", "Capture Full Screen", "overlay.mode.fullscreen");
  const QSize off = button.naturalSize();
  button.setOn(true);
  EXPECT_EQ(button.naturalSize(), off);
  EXPECT_EQ(button.accessibilityValue(), "Selected");
  button.setOn(false);
  EXPECT_TRUE(button.accessibilityValue().isEmpty());
  EXPECT_EQ(button.objectName(), "overlay.mode.fullscreen");
  EXPECT_EQ(button.accessibleName(), "Capture Full Screen");
  button.setLabel(QString());
  EXPECT_EQ(button.accessibleName(), "Full Screen");
}

TEST(OverlayHUDButtonTest, DroppedTitleShrinksToTheSymbol) {
  OverlayHUDButton button(Kind::iconText, QString("cursorarrow"), "Cursor", "Show Cursor", "overlay.cursor");
  button.setShowsText(false);
  EXPECT_EQ(button.naturalSize(), QSize(40, 32));
}

TEST(OverlayHUDButtonTest, LevelMeterLightsBarsByLevel) {
  struct Case {
    std::optional<float> level;
    bool enabled;
    int lit;
  };
  const Case cases[] = {{0.01f, true, 1}, {0.1f, true, 1}, {0.5f, true, 3}, {0.9f, true, 5}, {1.0f, true, 5},
                        {3.0f, true, 5},  {0.0f, true, 0}, {-1.f, true, 0}, {0.9f, false, 0}, {std::nullopt, true, 0}};
  for (const Case& c : cases) EXPECT_EQ(OverlayHUDButton::litBars(c.enabled, c.level), c.lit) << c.level.value_or(-9);
}

TEST(OverlayHUDButtonTest, LevelMeterDrawsLitBarsGreenAndTheRestFaint) {
  QImage image(19 * 4, 12 * 4, QImage::Format_ARGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  painter.scale(4, 4);
  OverlayHUDButton::drawLevelMeter(painter, true, 0.5f, QRectF(0, 0, 19, 12));
  painter.end();
  // Bar width (19 - 6) / 5 = 2.6; bar 3 starts at 8.2, bar 4 at 12.3.
  EXPECT_EQ(image.pixelColor(int(9.5 * 4), 24), Theme::successFill().resolve({}));
  const QColor faint = image.pixelColor(int(13.6 * 4), 24);
  EXPECT_NEAR(faint.red(), 56, 2) << "white at 0.22 over black";
}

TEST(OverlayHUDButtonTest, RemovingAHoveredButtonReportsTheExitOnce) {
  QWidget host;
  auto* button = makeButton(Kind::icon, QString("xmark"));
  button->setParent(&host);
  std::vector<bool> reports;
  button->setOnHover([&](OverlayHUDButton*, bool hovering) { reports.push_back(hovering); });
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QCoreApplication::sendEvent(button, &enter);
  button->setParent(nullptr);
  EXPECT_EQ(reports, (std::vector<bool>{true, false}));
  EXPECT_FALSE(button->hovering());
  delete button;
}

TEST(OverlayHUDButtonTest, PressFeedbackNeedsStateAnimationAndStaysUnscaledWhenDisabled) {
  OverlayHUDButton plain(Kind::icon, QString("xmark"), {}, "Exit", "overlay.exit");
  plain.setEnabled(false);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(&plain, &press);
  EXPECT_FALSE(plain.showsPress());

  struct Probe : OverlayHUDButton {
    using OverlayHUDButton::OverlayHUDButton;
    using OverlayHUDButton::animatePress;
  } animated(Kind::icon, QString("xmark"), {}, "Exit", "overlay.exit");
  animated.setAnimatesStates(true);
  animated.setEnabled(false);
  animated.animatePress(true);
  EXPECT_TRUE(animated.showsPress());
  EXPECT_DOUBLE_EQ(animated.pressScale(), 1.0);
  animated.setAnimatesStates(false);
  EXPECT_TRUE(animated.isLayerBacked()) << "turning animation off keeps the layer";
}

TEST(OverlayHUDButtonTest, DrawsFillsAndTintsPerKindAndState) {
  const Appearance dark{.dark = true};
  // A disabled done button keeps its accent fill.
  OverlayHUDButton done(Kind::done, QString("checkmark"), {}, "Done", "overlay.done");
  done.setEnabled(false);
  EXPECT_EQ(testing::renderedView(done).pixelColor(3, 15), Theme::accent().resolve(dark));

  // An on iconText button without the selected fill and without animation is still filled with the track.
  OverlayHUDButton on(Kind::iconText, std::nullopt, "Area", "Area", "overlay.mode.area");
  on.setDrawsSelectedFill(false);
  on.setOn(true);
  EXPECT_EQ(testing::renderedView(on).pixelColor(4, 16), Theme::hudTrack().resolve(dark));

  // A black swatch gets a grey edge, a mid-grey one does not.
  OverlayHUDButton black(Kind::swatch, std::nullopt, {}, "Black", "overlay.style.color.6");
  black.setSwatchColor(Qt::black);
  EXPECT_GT(testing::renderedView(black).pixelColor(0, 10).red(), 30);
  OverlayHUDButton grey(Kind::swatch, std::nullopt, {}, "Grey", "overlay.style.color.x");
  grey.setSwatchColor(QColor(128, 128, 128));
  EXPECT_EQ(testing::renderedView(grey).pixelColor(0, 10), QColor(128, 128, 128));

  // A dot that is off and idle draws only its dot.
  OverlayHUDButton dot(Kind::dot, std::nullopt, {}, "Medium", "overlay.style.size.1");
  const QImage dotImage = testing::renderedView(dot);
  EXPECT_EQ(dotImage.pixelColor(2, 2).alpha(), 0);
  EXPECT_EQ(dotImage.pixelColor(12, 12), Theme::hudTextSecondary().resolve(dark));
}

TEST(OverlayHUDButtonTest, GlyphIsCalledWithACentredBoxAndTheTint) {
  OverlayHUDButton button(Kind::icon, std::nullopt, {}, "Fill", "overlay.style.fill");
  QRectF box;
  QColor color;
  button.setGlyph([&](QPainter&, const QRectF& r, const QColor& c) {
    box = r;
    color = c;
  });
  testing::renderedView(button);
  EXPECT_EQ(box, QRectF(8, 7, 16, 16));
  EXPECT_EQ(color, Theme::hudText().resolve({}));
  button.setEnabled(false);
  testing::renderedView(button);
  EXPECT_EQ(color, OverlayStyle::disabledTint());
}

}  // namespace
}  // namespace pictavo
