#include "annotate/annotation_tool_style.h"
#include "editor/canvas/canvas_test_support.h"
#include "foundation/settings/app_settings.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/accessibility/announcement.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>

namespace pictavo {
namespace {

using testsupport::canvasOver;
using testsupport::rectangleAt;

AnnotationToolStyle remembered(AnnotationTool tool) {
  const auto styles = AppSettings::shared().annotationToolStylesJson();
  const auto member = styles.find(std::to_string(rawValue(tool)));
  if (member == styles.end()) return {};
  return AnnotationToolStyle::fromJson(*member).value_or(AnnotationToolStyle{});
}

std::unique_ptr<ProjectCanvasView> canvasWith(std::initializer_list<AnnotationItem> items) {
  auto canvas = canvasOver();
  for (const AnnotationItem& item : items) canvas->addSpokenLabel(item, QStringLiteral("Add"));
  canvas->history().removeAllActions();
  return canvas;
}

TEST(CanvasStyles, FillWithNothingChosenIsRememberedByEveryTool) {
  auto canvas = canvasOver();
  int states = 0;
  canvas->onStateChange = [&] { ++states; };
  canvas->applyStyle({.fill = FillStyle::solid});
  for (AnnotationTool tool : allCases<AnnotationTool>()) EXPECT_EQ(remembered(tool).fill, FillStyle::solid);
  EXPECT_EQ(states, 1);
  EXPECT_FALSE(canvas->canUndo());
}

TEST(CanvasStyles, AStyleTheSelectionDoesNotUseIsStillAStep) {
  const AnnotationItem box = rectangleAt(QRectF(10, 10, 40, 40));
  auto canvas = canvasWith({box});
  canvas->select(box.id);
  int changes = 0;
  canvas->onChange = [&] { ++changes; };
  canvas->applyStyle({.arrow = ArrowStyle::curved});
  EXPECT_EQ(canvas->document().annotations[0], box);
  EXPECT_EQ(canvas->history().undoActionName(), QStringLiteral("Change Style"));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(remembered(AnnotationTool::rectangle).arrowStyle, ArrowStyle::curved);
}

TEST(CanvasStyles, ChoosingAToolLoadsItsRememberedStyle) {
  auto canvas = canvasOver();
  nlohmann::json styles = nlohmann::json::object();
  styles["0"] = AnnotationToolStyle{.color = QStringLiteral("nonsense"), .size = StrokeSize::large}.toJson();
  AppSettings::shared().setAnnotationToolStylesJson(styles);
  int toolChanges = 0;
  canvas->onToolChange = [&](std::optional<AnnotationTool>) { ++toolChanges; };
  canvas->setTool(AnnotationTool::rectangle);
  canvas->setTool(AnnotationTool::rectangle);
  EXPECT_EQ(toolChanges, 2);
  EXPECT_EQ(canvas->color(), AppSettings::shared().annotationColor());
  EXPECT_EQ(canvas->strokeSize(), StrokeSize::large);
}

TEST(CanvasStyles, FontSizesAreRoundedAndClamped) {
  auto canvas = canvasOver();
  const std::pair<double, double> cases[] = {{7.4, 8}, {12.5, 13}, {500, 160}};
  for (auto [given, stored] : cases) {
    canvas->setFontSize(given);
    EXPECT_EQ(canvas->fontSize(), stored);
    EXPECT_EQ(remembered(AnnotationTool::text).fontSize, stored);
  }
  AnnotationItem text(AnnotationTool::text, RgbaColor::fromRgb(0), StrokeSize::medium, {50, 50}, {50, 50},
                      AnnotationItem::Options{.text = QStringLiteral("T")});
  auto withText = canvasWith({text});
  withText->select(text.id);
  withText->setFontSize(20);  // the medium default already
  EXPECT_FALSE(withText->canUndo());
  withText->setFontSize(21);
  EXPECT_EQ(withText->history().undoActionName(), QStringLiteral("Font Size"));
}

TEST(CanvasStyles, KeyboardSizeSteps) {
  std::vector<QString> spoken;
  setAnnouncementObserver([&](const QString& text, AnnouncementPriority) { spoken.push_back(text); });
  struct Case {
    AnnotationItem item;
    bool up;
    bool accepted;
    QString announced;
  };
  AnnotationItem arrow = rectangleAt(QRectF(10, 10, 50, 50), AnnotationTool::arrow);
  AnnotationItem thickArrow = arrow;
  thickArrow.size = StrokeSize::large;
  AnnotationItem step = rectangleAt(QRectF(30, 30, 0, 0), AnnotationTool::step);
  AnnotationItem text(AnnotationTool::text, RgbaColor::fromRgb(0), StrokeSize::medium, {50, 50}, {50, 50},
                      AnnotationItem::Options{.text = QStringLiteral("T")});
  AnnotationItem at13 = text, at160 = text, at150 = text;
  at13.fontSize = 13;
  at160.fontSize = 160;
  at150.fontSize = 150;
  AnnotationItem blur = rectangleAt(QRectF(10, 10, 50, 50), AnnotationTool::blur);
  AnnotationItem strongBlur = blur;
  strongBlur.strength = RedactionStrength::strong;
  AnnotationItem layer = rectangleAt(QRectF(10, 10, 50, 50), AnnotationTool::image);
  const Case cases[] = {
      {arrow, true, true, QStringLiteral("Thick")},  {thickArrow, true, false, {}},
      {step, false, true, QStringLiteral("Small")},  {at13, true, true, QStringLiteral("14 pt")},
      {at13, false, true, QStringLiteral("12 pt")},  {at160, true, false, {}},
      {at150, true, true, QStringLiteral("160 pt")}, {strongBlur, true, false, {}},
      {blur, false, true, QStringLiteral("Light")},  {layer, true, false, {}},
  };
  for (const Case& c : cases) {
    auto canvas = canvasWith({c.item});
    canvas->select(c.item.id);
    int beeps = 0;
    canvas->beep = [&] { ++beeps; };
    spoken.clear();
    EXPECT_EQ(canvas->stepSize(c.up), c.accepted) << c.announced.toStdString();
    EXPECT_EQ(beeps, c.accepted ? 0 : 1);
    EXPECT_EQ(canvas->canUndo(), c.accepted);
    if (c.accepted) { EXPECT_EQ(spoken, std::vector{c.announced}); }
  }
  setAnnouncementObserver(nullptr);
}

TEST(CanvasStyles, PaletteDigitsChangeColourWhereColourApplies) {
  std::vector<QString> spoken;
  setAnnouncementObserver([&](const QString& text, AnnouncementPriority) { spoken.push_back(text); });
  auto canvas = canvasOver();
  int states = 0;
  canvas->onStateChange = [&] { ++states; };
  EXPECT_TRUE(canvas->applyPaletteColor(2));
  EXPECT_EQ(canvas->color(), Theme::annotationPalette()[2].color);
  EXPECT_EQ(remembered(AnnotationTool::ellipse).color, Theme::annotationPalette()[2].color.name().toUpper());
  EXPECT_EQ(states, 1);
  EXPECT_EQ(spoken, std::vector{Theme::annotationPalette()[2].name});
  canvas->setTool(AnnotationTool::blur);
  int beeps = 0;
  canvas->beep = [&] { ++beeps; };
  EXPECT_FALSE(canvas->applyPaletteColor(0));
  EXPECT_EQ(beeps, 1);
  setAnnouncementObserver(nullptr);
}

TEST(CanvasCommands, DeleteDuplicateAndReorder) {
  const AnnotationItem a = rectangleAt(QRectF(10, 10, 20, 20));
  const AnnotationItem b = rectangleAt(QRectF(100, 100, 20, 20));
  const AnnotationItem c = rectangleAt(QRectF(200, 200, 20, 20));
  auto canvas = canvasWith({a, b, c});
  int changes = 0;
  canvas->onChange = [&] { ++changes; };
  canvas->deleteSelection();
  EXPECT_EQ(changes, 0);
  // The bottom one copied lands just above it, offset (16, -16) or, near an edge, (-16, 16).
  canvas->select(a.id);
  canvas->duplicateSelection();
  ASSERT_EQ(canvas->document().annotations.size(), 4u);
  EXPECT_EQ(canvas->document().annotations[1].startPoint, a.startPoint + QPointF(-16, 16));
  EXPECT_EQ(canvas->selectedID(), canvas->document().annotations[1].id);
  canvas->duplicateSelection();
  EXPECT_EQ(canvas->document().annotations[2].startPoint, a.startPoint + QPointF(0, 0));
  canvas->undo();
  canvas->undo();
  EXPECT_EQ(canvas->document().annotations, (std::vector{a, b, c}));
  canvas->moveItem(a.id, 99);
  EXPECT_EQ(canvas->document().annotations.back().id, a.id);
  EXPECT_EQ(canvas->history().undoActionName(), QStringLiteral("Reorder"));
  const std::size_t steps = canvas->history().undoCount();
  canvas->moveItem(a.id, 2);
  canvas->moveItem(b.id, -5);
  EXPECT_EQ(canvas->history().undoCount(), steps);
  canvas->select(c.id);
  canvas->deleteSelection();
  EXPECT_FALSE(canvas->selectedID().has_value());
  canvas->undo();
  EXPECT_EQ(canvas->document().annotations[1].id, c.id);
  EXPECT_FALSE(canvas->selectedID().has_value());
}

TEST(CanvasModes, ToolsSelectionAndCropModeExcludeEachOther) {
  const AnnotationItem box = rectangleAt(QRectF(10, 10, 40, 40));
  auto canvas = canvasWith({box});
  canvas->select(box.id);
  canvas->setTool(AnnotationTool::rectangle);
  EXPECT_FALSE(canvas->selectedID().has_value());
  canvas->select(std::nullopt);
  EXPECT_EQ(canvas->tool(), AnnotationTool::rectangle);
  canvas->setCropping(true);
  EXPECT_FALSE(canvas->tool().has_value());
  canvas->select(box.id);
  EXPECT_FALSE(canvas->isCropping());
  EXPECT_EQ(canvas->selectedID(), box.id);
}

TEST(CanvasLayout, AStrippedWindowShadowShowsOnlyTheWindow) {
  auto canvas = canvasOver();
  CaptureDocument document = canvas->document();
  document.windowShadow = WindowShadow{QRectF(40, 30, 300, 200), 10, false};
  ProjectCanvasView windowCanvas(document);
  EXPECT_EQ(windowCanvas.canvasSize(), QSizeF(300, 200));
  EXPECT_EQ(windowCanvas.viewToImage(windowCanvas.viewPoint(QPointF(0, windowCanvas.height()))), QPointF(40, 30));
  windowCanvas.setMagnification(2);
  EXPECT_EQ(windowCanvas.size(), QSize(600, 400));
  EXPECT_EQ(windowCanvas.viewPoint(QPointF(600, 0)), QPointF(300, 200));
}

TEST(CanvasLayout, VisibleSnapshot) {
  auto canvas = canvasOver({1000, 500}, {1000, 500});
  const auto snapshot = canvas->visibleSnapshot();
  ASSERT_TRUE(snapshot.has_value());
  EXPECT_EQ(snapshot->size(), QSize(880, 440));
}

// On a density-2 screen (a canvas without a window counts as one) a picture of 2 pixels per point comes out
// pixel for pixel, whatever the zoom: the area is drawn at the snapshot's own density, not scaled up from 1×.
TEST(CanvasLayout, TheVisibleSnapshotIsDrawnAtTheScreensDensity) {
  const QSize pixels(400, 300);
  QImage checker(pixels, QImage::Format_RGB32);
  for (int y = 0; y < pixels.height(); ++y)
    for (int x = 0; x < pixels.width(); ++x) checker.setPixel(x, y, (x + y) % 2 ? qRgb(230, 230, 230) : qRgb(20, 20, 20));
  CaptureDocument document = testsupport::documentWith(pixels, QSizeF(200, 150));
  document.basePNG = testsupport::pngBytes(checker);
  for (const double magnification : {1.0, 8.0}) {
    auto canvas = std::make_unique<ProjectCanvasView>(document);
    canvas->setMagnification(magnification);
    const auto snapshot = canvas->visibleSnapshot();
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(snapshot->size(), pixels);
    EXPECT_EQ(snapshot->devicePixelRatio(), 2);
    const QImage base = canvas->document().baseImage()->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int worst = 0;
    for (int y = 0; y < pixels.height(); ++y)
      for (int x = 0; x < pixels.width(); ++x) {
        const QRgb a = snapshot->pixel(x, y), b = base.pixel(x, y);
        worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
      }
    EXPECT_LE(worst, 2) << "at " << magnification << "×";
  }
}

}  // namespace
}  // namespace pictavo

namespace pictavo {
namespace {

using testsupport::canvasOver;

std::unique_ptr<ProjectCanvasView> canvasHolding(std::initializer_list<AnnotationItem> items) {
  auto canvas = canvasOver();
  for (const AnnotationItem& item : items) canvas->addSpokenLabel(item, QStringLiteral("Add"));
  return canvas;
}

TEST(CanvasMenus, ContextMenuOffersTextEditingOnlyForTexts) {
  AnnotationItem text(AnnotationTool::text, RgbaColor::fromRgb(0), StrokeSize::medium, {50, 50}, {50, 50},
                      AnnotationItem::Options{.text = QStringLiteral("Text")});
  const AnnotationItem box = testsupport::rectangleAt(QRectF(200, 100, 60, 60));
  auto canvas = canvasHolding({text, box});
  struct Case {
    QPointF at;
    int items;
  };
  const Case cases[] = {{{55, 55}, 5}, {{230, 130}, 4}, {{350, 250}, 0}};
  for (const Case& c : cases) {
    for (QMenu* old : canvas->findChildren<QMenu*>()) delete old;
    const QPoint local = canvas->widgetRect(canvas->imageToView(QRectF(c.at, QSizeF(0, 0)))).topLeft().toPoint();
    QContextMenuEvent event(QContextMenuEvent::Mouse, local, canvas->mapToGlobal(local));
    QApplication::sendEvent(canvas.get(), &event);
    const auto menus = canvas->findChildren<QMenu*>();
    EXPECT_EQ(menus.empty() ? 0 : int(menus.front()->actions().size()), c.items);
  }
}

TEST(CanvasHighlighter, SnappingIsAskedForUnlessCommandIsHeld) {
  auto canvas = canvasOver();
  canvas->setSnapsHighlighterToText(true);
  canvas->setTool(AnnotationTool::highlighter);
  testsupport::Pointer(*canvas).drag({50, 100}, {200, 100}, Qt::ControlModifier);
  EXPECT_EQ(canvas->snappingCount(), 0);
  testsupport::Pointer(*canvas).drag({50, 200}, {200, 200});
  EXPECT_EQ(canvas->snappingCount(), 1);
  // Undone before the answer: the answer is dropped and the undone state stays.
  canvas->undo();
  QElapsedTimer timer;
  timer.start();
  while (canvas->snappingCount() > 0 && timer.elapsed() < 30'000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(canvas->snappingCount(), 0);
  EXPECT_EQ(canvas->document().annotations.size(), 1u);
  EXPECT_EQ(canvas->document().annotations[0].points.front().y(), 100);
}

}  // namespace
}  // namespace pictavo
