#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/buttons/switch_control.h"
#include "foundation/widgets/buttons/segmented_control.h"
#include "foundation/widgets/buttons/themed_check_box.h"
#include "foundation/widgets/status/status_views.h"
#include "foundation/widgets/layout/layout_audit.h"
#include "foundation/widgets/layout/view_tree.h"

#include "foundation/widgets/symbols/symbol_image.h"
#include "platform/testing/event_loop.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QToolButton>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

const Appearance lightLook{};

// Renders a widget at 1x and returns the pixel at (x, y).
QColor pixelAt(QWidget& widget, int x, int y) {
  widget.resize(widget.sizeHint());
  QImage image(widget.size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  widget.render(&image);
  return image.pixelColor(x, y);
}

TEST(OBButtonTest, SizeFollowsTheMetricsOfItsSizeAndStyle) {
  struct Case {
    OBButton::Size size;
    OBButton::Style style;
    int height;
    double titleSize;
    int padding;
  };
  const Case cases[] = {
      {OBButton::Size::small, OBButton::Style::hud, 26, 12, 20},
      {OBButton::Size::regular, OBButton::Style::primary, 30, 13, 28},
      {OBButton::Size::large, OBButton::Style::secondary, 36, 14, 28},
      {OBButton::Size::regular, OBButton::Style::link, 30, 13, 4 + 2 * 4},  // and room for the focus ring
  };
  for (const Case& c : cases) {
    OBButton button("Save Copy", c.style, c.size);
    const QFont font = Theme::font(c.titleSize, OBButton::titleWeight(c.style));
    const int expected = int(std::ceil(QFontMetricsF(font).horizontalAdvance("Save Copy") + c.padding));
    EXPECT_EQ(button.sizeHint(), QSize(expected, c.height));
  }
}

TEST(OBButtonTest, SymbolAndHintWidenTheButtonAndAnEmptyTitleAddsNoGap) {
  OBButton plain("Copy", OBButton::Style::secondary);
  OBButton withSymbol("Copy", OBButton::Style::secondary, OBButton::Size::regular, QString("doc.on.doc"));
  OBButton symbolOnly("", OBButton::Style::secondary, OBButton::Size::regular, QString("doc.on.doc"));
  const double symbol = symbolImage("doc.on.doc", 12, Theme::FontWeight::semibold)->size().width();
  EXPECT_NEAR(withSymbol.sizeHint().width() - plain.sizeHint().width(), symbol + 6, 1);
  EXPECT_EQ(symbolOnly.sizeHint().width(), int(std::ceil(symbol + 28)));
  OBButton hinted("Copy", OBButton::Style::secondary);
  hinted.setShortcutHint(QString("Ctrl+C"));
  const double hint = QFontMetricsF(Theme::font(12)).horizontalAdvance("Ctrl+C");
  EXPECT_NEAR(hinted.sizeHint().width() - plain.sizeHint().width(), hint + 6, 1);
  EXPECT_GT(symbolOnly.firstBaselineFromTop(), 0);
  EXPECT_DOUBLE_EQ(symbolOnly.firstBaselineFromTop() + symbolOnly.lastBaselineFromBottom(), 30);
}

TEST(OBButtonTest, EachStateDrawsTheColoursOfItsTable) {
  struct Case {
    OBButton::Style style;
    bool hover;
    bool pressed;
    bool enabled;
    QColor fill;
  };
  const Case cases[] = {
      {OBButton::Style::primary, false, false, true, Theme::accent()},
      {OBButton::Style::primary, true, false, true, Theme::accentHover()},
      {OBButton::Style::primary, true, true, true, Theme::accentPressed()},
      {OBButton::Style::primary, false, false, false, Theme::accent()},  // disabled keeps its fill
      {OBButton::Style::dangerFilled, true, false, true, Theme::destructiveFill()},
      {OBButton::Style::dangerFilled, false, true, true, QColor(165, 32, 32)},
      {OBButton::Style::record, true, false, true, QColor(201, 43, 49)},
      {OBButton::Style::secondary, false, false, true, Theme::controlSurface().resolve(lightLook)},
  };
  for (const Case& c : cases) {
    OBButton button("OK", c.style);
    button.setEnabled(c.enabled);
    button.setDown(c.pressed);
    if (c.hover) {
      QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
      QCoreApplication::sendEvent(&button, &enter);
    }
    forceAppearance(&button, lightLook);
    // Left of the title, inside the border.
    const QColor drawn = pixelAt(button, 4, button.sizeHint().height() / 2);
    EXPECT_EQ(drawn.rgb(), c.fill.rgb()) << int(c.style) << c.hover << c.pressed;
  }
}

// A key hint is quieter than its title but reads on the fill of every filled button, light and dark.
TEST(OBButtonTest, KeyHintsReadOnFilledButtons) {
  for (const bool dark : {false, true}) {
    for (const OBButton::Style style : {OBButton::Style::primary, OBButton::Style::dangerFilled, OBButton::Style::record,
                                        OBButton::Style::secondary}) {
      OBButton button("Capture", style);
      button.setShortcutHint(QString("Ctrl+Return"));
      forceAppearance(&button, Appearance{.dark = dark});
      button.resize(button.sizeHint());
      QImage shot(button.size(), QImage::Format_ARGB32);
      shot.fill(Qt::transparent);
      button.render(&shot);
      const double hintWidth = QFontMetricsF(Theme::font(12)).horizontalAdvance("Ctrl+Return");
      const int right = button.width() - OBButton::metrics(OBButton::Size::regular, style).padding / 2;
      const QRect hint(int(right - hintWidth), 2, int(hintWidth), button.height() - 4);
      const std::optional<double> ratio = paintedTextContrast(shot, hint);
      ASSERT_TRUE(ratio);
      EXPECT_GE(*ratio, 4.5) << int(style) << (dark ? " dark" : " light");
    }
  }
}

// The ring of a link reached with Tab keeps clear of its letters (a link has no fill around them).
TEST(OBButtonTest, ALinksFocusRingKeepsClearOfItsLetters) {
  QWidget window;
  auto* link = new OBButton("Set Up Later and Start Using Pictavo", OBButton::Style::link, OBButton::Size::regular,
                            std::nullopt, &window);
  link->resize(link->sizeHint());
  link->move(10, 10);
  forceAppearance(&window, lightLook);
  window.resize(link->width() + 20, link->height() + 20);
  window.show();
  QApplication::setActiveWindow(&window);
  const auto shot = [&] {
    QImage image(link->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    link->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  };
  link->clearFocus();
  const QImage plain = shot();
  link->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(processEventsUntil([&] { return link->hasFocus(); }));
  const QImage focused = shot();
  std::vector<QPoint> ring, letters;
  for (int y = 0; y < plain.height(); ++y)
    for (int x = 0; x < plain.width(); ++x) {
      if (plain.pixel(x, y) != focused.pixel(x, y)) ring.emplace_back(x, y);
      else if (qGray(plain.pixel(x, y)) < 235) letters.emplace_back(x, y);
    }
  ASSERT_FALSE(ring.empty());
  ASSERT_FALSE(letters.empty());
  int nearest = plain.width();
  for (const QPoint& r : ring)
    for (const QPoint& l : letters) nearest = std::min(nearest, std::max(std::abs(r.x() - l.x()), std::abs(r.y() - l.y())));
  EXPECT_GE(nearest, 3) << "pixels between the ring and the title";
}

TEST(OBButtonTest, TextDimsWhenDisabledAndLinksDimWhilePressed) {
  const auto enabled = OBButton::colors(OBButton::Style::primary, false, false, lightLook);
  EXPECT_EQ(enabled.text.alphaF(), 1.f);
  const auto link = OBButton::colors(OBButton::Style::link, true, false, lightLook);
  EXPECT_FALSE(link.fill);
  EXPECT_NEAR(OBButton::colors(OBButton::Style::link, false, true, lightLook).text.alphaF(), 0.7, 0.01);
  EXPECT_EQ(OBButton::colors(OBButton::Style::dangerFilled, true, false, lightLook).fill,
            OBButton::colors(OBButton::Style::dangerFilled, false, false, lightLook).fill);
}

TEST(SymbolButtonTest, SelectionWinsOverTintAndSettingTheSameValueChangesNothing) {
  const ThemeColor red = ThemeColor::fixed(Qt::red);
  EXPECT_EQ(SymbolButton::colors(SymbolButton::Style::toolbar, true, false, false, true, red, lightLook).symbol,
            Theme::accentText().resolve(lightLook));
  EXPECT_EQ(SymbolButton::colors(SymbolButton::Style::hud, true, false, false, true, red, lightLook).symbol,
            Theme::hudAccent().resolve(lightLook));
  EXPECT_EQ(SymbolButton::colors(SymbolButton::Style::hud, false, false, false, true, red, lightLook).symbol, QColor(Qt::red));
  EXPECT_NEAR(SymbolButton::colors(SymbolButton::Style::plain, false, false, false, false, std::nullopt, lightLook)
                  .symbol.alphaF(),
              0.35, 0.01);

  SymbolButton button("xmark", "Close", SymbolButton::Style::hud, 22);
  EXPECT_EQ(button.sizeHint(), QSize(22, 22));
  EXPECT_EQ(button.toolTip(), "Close");
  button.setSelectedState(false);
  EXPECT_TRUE(button.accessibleDescription().isEmpty());
  button.setSelectedState(true);
  EXPECT_EQ(button.accessibleDescription(), "Selected");
}

TEST(SwatchButtonTest, AChosenSwatchShrinksInsideItsRing) {
  SwatchButton swatch(Qt::red, "Red", 24);
  EXPECT_EQ(swatch.swatchRect(), QRectF(2, 2, 20, 20));
  swatch.setChosen(true);
  EXPECT_EQ(swatch.swatchRect(), QRectF(3.5, 3.5, 17, 17));
  forceAppearance(&swatch, lightLook);
  EXPECT_EQ(pixelAt(swatch, 12, 12).rgb(), QColor(Qt::red).rgb());
  const QColor ring = pixelAt(swatch, 12, 1);  // the ring, in the primary text colour (dark in light mode)
  EXPECT_EQ(ring.alpha(), 255);
  EXPECT_LT(ring.red(), 80);
}

TEST(StatusViewsTest, ChipsAndKeyCapsSizeThemselvesFromTheirText) {
  struct Case {
    QString text;
    double size;
  };
  for (const Case& c : {Case{"Saved", 11}, Case{"Recording", 13}, Case{"", 11}}) {
    Chip chip(c.text, Chip::Kind::success, c.size);
    const QFontMetricsF metrics(Theme::font(c.size, Theme::FontWeight::semibold));
    EXPECT_EQ(chip.sizeHint(), QSize(int(std::ceil(metrics.horizontalAdvance(c.text))) + 18,
                                     int(std::ceil(metrics.height())) + 6));
  }
  EXPECT_EQ(KeyCapView("I").sizeHint(), QSize(22, 20));  // one narrow character: the minimum width
  EXPECT_EQ(KeyCapView("M", KeyCapView::Style::hud, true).sizeHint().height(), 22);
  const double wide = QFontMetricsF(Theme::font(11.5, Theme::FontWeight::medium)).horizontalAdvance("Shift+Ctrl");
  EXPECT_EQ(KeyCapView("Shift+Ctrl").sizeHint().width(), int(std::ceil(wide + 14)));
}

TEST(StatusViewsTest, SearchBoxRadiusInsetAndPreferredWidth) {
  SearchBox small("Search");
  EXPECT_EQ(small.radius(), 9);
  SearchBox tall("Search", QString("Ctrl+F"), 42);
  EXPECT_EQ(tall.radius(), 11);
  EXPECT_GT(tall.preferredWidth(), SearchBox("Search", std::nullopt, 42).preferredWidth() + KeyCapView("Ctrl+F").sizeHint().width());
}

TEST(SwitchControlTest, AClickFlipsItAndReportsTheNewStateWhileSetOnStaysQuiet) {
  SwitchControl control;
  control.resize(control.sizeHint());
  std::vector<bool> reported;
  QObject::connect(&control, &QAbstractButton::clicked, [&](bool on) { reported.push_back(on); });
  control.setOn(true);
  EXPECT_TRUE(control.isOn());
  EXPECT_TRUE(reported.empty());
  control.click();
  control.click();
  EXPECT_EQ(reported, (std::vector<bool>{false, true}));
  // The track shows the state: accent when on, the strong separator when off.
  EXPECT_EQ(pixelAt(control, 6, 11), SwitchControl::trackColor(true, true, lightLook));
  control.setOn(false);
  EXPECT_EQ(pixelAt(control, 31, 11), SwitchControl::trackColor(false, true, lightLook));
}

TEST(SegmentedControlTest, OnlyTheUsersClicksReportAChoice) {
  SegmentedControl control({QStringLiteral("One"), QStringLiteral("Two")});
  int chosen = 0;
  control.onChosen = [&] { ++chosen; };
  control.setSelectedSegment(1);
  EXPECT_EQ(control.selectedSegment(), 1);
  EXPECT_EQ(chosen, 0);
  control.segment(0)->click();
  EXPECT_EQ(control.selectedSegment(), 0);
  EXPECT_EQ(chosen, 1);
  control.setSelectedSegment(-1);
  EXPECT_EQ(control.selectedSegment(), -1);
}

// Segments shown as pictures (the camera bubble's corners) are read by their tips, set before or after the
// picture, and every tip is also the segment's description.
TEST(SegmentedControlTest, PictureSegmentsAreReadByTheirTips) {
  QImage picture(13, 13, QImage::Format_ARGB32);
  picture.fill(Qt::black);
  for (const bool tipFirst : {true, false}) {
    SCOPED_TRACE(tipFirst ? "tip first" : "picture first");
    SegmentedControl control({QString(), QStringLiteral("Titled")});
    for (int i = 0; i < 2; ++i) {
      if (!tipFirst) control.setSegmentIcon(i, picture);
      control.setSegmentToolTip(i, i == 0 ? QStringLiteral("Top Left") : QStringLiteral("A titled segment"));
      if (tipFirst) control.setSegmentIcon(i, picture);
    }
    QAccessibleInterface* corner = QAccessible::queryAccessibleInterface(control.segment(0));
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->text(QAccessible::Name), QStringLiteral("Top Left"));
    EXPECT_EQ(corner->text(QAccessible::Description), QStringLiteral("Top Left"));
    QAccessibleInterface* titled = QAccessible::queryAccessibleInterface(control.segment(1));
    EXPECT_EQ(titled->text(QAccessible::Name), QStringLiteral("Titled")) << "a title stays the name";
    EXPECT_EQ(titled->text(QAccessible::Description), QStringLiteral("A titled segment"));
  }
}

TEST(ThemedCheckBoxTest, TheBoxTakesTheAppearanceItDrawsIn) {
  ThemedCheckBox box(QStringLiteral("Include notes"));
  box.resize(box.sizeHint());
  QStyleOptionButton option;
  option.initFrom(&box);
  const QRect indicator = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
  for (const bool dark : {false, true}) {
    forceAppearance(&box, Appearance{.dark = dark});
    const QColor fill = box.grab().toImage().pixelColor(indicator.center());
    EXPECT_EQ(fill.lightness() < 128, dark) << fill.name().toStdString();
  }
}

TEST(SegmentedControlTest, ASegmentShownBeforeAChangeOfAppearanceTakesTheNewOne) {
  SegmentedControl control({QStringLiteral("One"), QStringLiteral("Two")});
  control.resize(160, 24);
  for (const bool dark : {false, true}) {
    forceAppearance(&control, Appearance{.dark = dark});
    const QColor fill = control.grab().toImage().pixelColor(20, 12);
    EXPECT_EQ(fill.lightness() < 128, dark) << fill.name().toStdString();
  }
}

}  // namespace
}  // namespace pictavo
