#include "capture/delivery/quickpanel/capture_drag_view.h"
#include "capture/delivery/quickpanel/quick_card_button.h"
#include "capture/delivery/quickpanel/quick_compact_row.h"
#include "capture/delivery/quickpanel/quick_panel_window.h"
#include "capture/delivery/quickpanel/quick_tool_button.h"
#include "foundation/widgets/label/label.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

void mouse(QWidget* widget, QEvent::Type type, QPointF at) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, at, widget->mapTo(widget->window(), at), widget->mapToGlobal(at), Qt::LeftButton, held,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

void pressMoveRelease(QWidget* widget, QPointF from, QPointF to) {
  mouse(widget, QEvent::MouseButtonPress, from);
  mouse(widget, QEvent::MouseMove, to);
  mouse(widget, QEvent::MouseButtonRelease, to);
}

TEST(CaptureDragView, APressMovedThreePointsIsStillAClick) {
  CaptureDragView view;
  view.resize(320, 196);
  int clicks = 0;
  view.onClick = [&] { ++clicks; };
  pressMoveRelease(&view, {50, 50}, {53, 50});
  EXPECT_EQ(clicks, 1);

  // Past the threshold without anything to drag: neither a drag nor a click.
  int asked = 0;
  view.preparePasteboardWriter = [&] {
    ++asked;
    return std::unique_ptr<QMimeData>();
  };
  pressMoveRelease(&view, {50, 50}, {53.01, 50});
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(clicks, 1);
}

TEST(CaptureDragView, HoverShowsTheTintAndReportsEachChangeOnce) {
  CaptureDragView view;
  std::vector<bool> reports;
  view.onHoverChanged = [&](bool inside) { reports.push_back(inside); };
  view.setHovered(true);
  view.setHovered(true);
  EXPECT_TRUE(view.overlay()->isVisibleTo(&view));
  view.setHovered(false);
  view.setHovered(false);
  EXPECT_EQ(reports, (std::vector<bool>{true, false}));
}

TEST(QuickCardButton, AMoveOfFourPointsStillPressesAndBeyondDragsWhenThereIsASource) {
  QWidget window;
  auto* button = new QuickCardButton(QuickCardButton::Kind::circle, QStringLiteral("xmark"), &window);
  button->setGeometry(0, 0, 28, 28);
  int pressed = 0;
  QObject::connect(button, &QAbstractButton::clicked, [&] { ++pressed; });
  pressMoveRelease(button, {10, 10}, {14, 10});
  EXPECT_EQ(pressed, 1);
  pressMoveRelease(button, {10, 10}, {14.5, 10});
  EXPECT_EQ(pressed, 2) << "without a drag source the button keeps tracking";

  auto* source = new CaptureDragView(&window);
  int asked = 0;
  source->preparePasteboardWriter = [&] {
    ++asked;
    return std::unique_ptr<QMimeData>();
  };
  button->dragSource = source;
  pressMoveRelease(button, {10, 10}, {14.5, 10});
  EXPECT_EQ(asked, 1) << "the card's drag started";
  EXPECT_EQ(pressed, 2) << "and the button did nothing";

  EXPECT_NEAR(QuickCardButton::look(QuickCardButton::Kind::circle, false, {30, 30}).radius, 15, 1e-9);
  EXPECT_NEAR(QuickCardButton::look(QuickCardButton::Kind::circle, false, {30, 30}).fill.alphaF(), 0.92, 0.01);
  EXPECT_NEAR(QuickCardButton::look(QuickCardButton::Kind::circle, true, {30, 30}).fill.alphaF(), 0.75, 0.01);
}

// Each kind of card button paints differently under the pointer, and as before once it leaves.
TEST(QuickCardButton, ThePointerOverAButtonChangesItsPaint) {
  using Kind = QuickCardButton::Kind;
  for (const Kind kind : {Kind::circle, Kind::square, Kind::primary, Kind::plain, Kind::darkCircle}) {
    QWidget window;
    window.setAutoFillBackground(true);
    window.setPalette(QPalette(QColor(60, 60, 60)));
    auto* button = new QuickCardButton(kind, QStringLiteral("xmark"), &window);
    button->setGeometry(0, 0, 28, 28);
    window.resize(40, 40);
    window.show();
    // Beside the symbol, inside the rounded fill.
    const auto fill = [&] { return window.grab().toImage().pixelColor(14, 5); };
    const QColor resting = fill();
    QEnterEvent enter(QPointF(14, 14), QPointF(14, 14), button->mapToGlobal(QPointF(14, 14)));
    QApplication::sendEvent(button, &enter);
    EXPECT_TRUE(button->isHovering());
    EXPECT_NE(fill(), resting) << int(kind);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_EQ(fill(), resting) << int(kind);
  }
}

TEST(QuickToolButton, ADisabledToolIsAPlainDisabledButton) {
  QuickToolButton tool(QStringLiteral("doc.on.doc"), std::nullopt);
  tool.resize(60, 48);
  tool.setEnabled(false);
  int pressed = 0;
  QObject::connect(&tool, &QAbstractButton::clicked, [&] { ++pressed; });
  pressMoveRelease(&tool, {10, 10}, {10, 10});
  EXPECT_EQ(pressed, 0);
}

TEST(QuickCompactRow, AClickOnItsTitleSelectsTheRowAndARightClickOnlyOpensTheMenu) {
  QuickCompactRow row(QUuid::createUuid());
  row.resize(320, 56);
  int selected = 0;
  std::optional<QPoint> menuAt;
  row.onSelect = [&] { ++selected; };
  row.onMenu = [&](QPoint at) { menuAt = at; };
  const QPoint onTitle = row.titleLabel()->geometry().center();
  EXPECT_EQ(row.childAt(onTitle), nullptr) << "the labels never take the press";
  pressMoveRelease(&row, onTitle, onTitle);
  EXPECT_EQ(selected, 1);

  QContextMenuEvent context(QContextMenuEvent::Mouse, QPoint(30, 20), row.mapToGlobal(QPoint(30, 20)));
  QApplication::sendEvent(&row, &context);
  EXPECT_EQ(menuAt, QPoint(30, 20));
  EXPECT_EQ(selected, 1);

  int asked = 0;
  row.preparePasteboardWriter = [&] {
    ++asked;
    return std::unique_ptr<QMimeData>();
  };
  pressMoveRelease(&row, {100, 20}, {120, 20});
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(selected, 2) << "without a writer the press stays a click";
}

TEST(QuickPanelWindow, RefusesTheKeyboardUntilItTakesKey) {
  QuickPanelWindow window;
  EXPECT_FALSE(window.takesKey());
  EXPECT_TRUE(window.windowFlags() & Qt::WindowDoesNotAcceptFocus);
  window.setTakesKey(true);
  EXPECT_FALSE(window.windowFlags() & Qt::WindowDoesNotAcceptFocus);
  window.setTakesKey(false);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowDoesNotAcceptFocus);
}

}  // namespace
}  // namespace pictavo
