#include "capture/session/view/screenshot_canvas_view.h"

#include "capture/overlay/toolbar/overlay_toolbar_view.h"
#include "capture/overlay/views/overlay_delay_menu.h"
#include "capture/overlay/views/overlay_hint_bar.h"
#include "capture/overlay/views/overlay_mode_bar.h"
#include "capture/overlay/views/overlay_selection_frame.h"
#include "capture/overlay/views/overlay_tooltip_view.h"
#include "capture/overlay/views/overlay_chip.h"
#include "capture/session/model/selection_preset_settings.h"
#include "capture/session/view/overlay_size_menu.h"
#include "capture/session/model/canvas_test_fakes.h"
#include "capture/session/model/session_settings_fixture.h"
#include "capture/session/view/canvas_key_translation.h"
#include "capture/store/step_timeline.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "platform/testing/event_loop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

constexpr QSize screenSize(800, 600);

// Four quadrants of different colours: a selection cut upside down or mirrored shows other colours.
QImage quadrantScreen() {
  QImage image(screenSize, QImage::Format_ARGB32);
  QPainter painter(&image);
  painter.fillRect(0, 0, 400, 300, QColor(220, 40, 40));
  painter.fillRect(400, 0, 400, 300, QColor(40, 200, 40));
  painter.fillRect(0, 300, 400, 300, QColor(40, 40, 220));
  painter.fillRect(400, 300, 400, 300, QColor(230, 230, 40));
  return image;
}

class ScreenshotCanvasViewTest : public SessionSettingsFixture {
 protected:
  ScreenshotCanvasViewTest()
      : view_(quadrantScreen(), {DetectedWindow{7, "Files", "Home", QRectF(500, 100, 200, 150)}}, CaptureMode::area,
              settings_, QSizeF(screenSize)) {
    view_.model().setDelegate(&delegate_);
    view_.show();
    view_.setFocus();
  }

  void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton,
             Qt::MouseButtons held = Qt::LeftButton, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, QPointF(at), view_.mapToGlobal(QPointF(at)), button, held, modifiers);
    QApplication::sendEvent(&view_, &event);
  }
  void drag(QPoint from, QPoint to, QWidget* target = nullptr) {
    QWidget& view = target ? *target : view_;
    const auto send = [&view](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
      QMouseEvent event(type, QPointF(at), view.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
      QApplication::sendEvent(&view, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  }
  void key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
    QApplication::sendEvent(&view_, &press);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
    QApplication::sendEvent(&view_, &release);
  }
  void rightClick(QPoint at) {
    mouse(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
  }

  RecordingCanvasDelegate delegate_;
  ScreenshotCanvasView view_;
};

TEST_F(ScreenshotCanvasViewTest, DragLocksTheAreaUnderThePointerAndReturnDeliversItsPixels) {
  drag(QPoint(300, 200), QPoint(500, 420));

  const ScreenshotCanvasModel& model = view_.model();
  ASSERT_TRUE(model.isSelectionLocked());
  // y up: the widget's rows 200 ... 420 are canvas points 180 ... 400.
  EXPECT_EQ(model.selectionRect(), QRectF(300, 180, 200, 220));
  const auto& shape = view_.selectionFrame()->shape();
  ASSERT_TRUE(shape.has_value());
  EXPECT_EQ(shape->rect, QRectF(300, 200, 200, 220));
  EXPECT_TRUE(shape->handles);

  key(Qt::Key_Return);
  ASSERT_EQ(delegate_.reported(), QStringList{"finish"});
  const QImage cut = delegate_.selection->image;
  ASSERT_EQ(cut.size(), QSize(200, 220));
  const QImage screen = quadrantScreen();
  for (const QPoint p : {QPoint(0, 0), QPoint(199, 0), QPoint(0, 219), QPoint(199, 219), QPoint(100, 100)}) {
    EXPECT_EQ(cut.pixelColor(p), screen.pixelColor(p + QPoint(300, 200))) << p.x() << "," << p.y();
  }
}

// A click on Done with Shift held finishes without auto-beautify; a plain click with it.
TEST_F(ScreenshotCanvasViewTest, ShiftClickingDoneSkipsAutoBeautify) {
  for (const bool shift : {false, true}) {
    SCOPED_TRACE(shift ? "shift" : "plain");
    RecordingCanvasDelegate delegate;
    ScreenshotCanvasView view(quadrantScreen(), {}, CaptureMode::area, settings_, QSizeF(screenSize));
    view.model().setDelegate(&delegate);
    view.show();
    drag(QPoint(300, 200), QPoint(500, 420), &view);
    ASSERT_TRUE(view.toolbar()->isVisible());
    QWidget* done = view.toolbar()->doneButton();
    const QPointF at = QRectF(done->rect()).center();
    const Qt::KeyboardModifiers held = shift ? Qt::ShiftModifier : Qt::NoModifier;
    QMouseEvent press(QEvent::MouseButtonPress, at, done->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, held);
    QApplication::sendEvent(done, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, done->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, held);
    QApplication::sendEvent(done, &release);
    ASSERT_EQ(delegate.reported(), QStringList{"finish"});
    EXPECT_EQ(delegate.selection->skipsAutoBeautify, shift);
  }
}

TEST_F(ScreenshotCanvasViewTest, ResizedCanvasSelectsInItsNewSize) {
  view_.resize(1000, 700);
  drag(QPoint(100, 100), QPoint(300, 300));
  // y up from the new bottom edge.
  EXPECT_EQ(view_.model().selectionRect(), QRectF(100, 400, 200, 200));
}

TEST_F(ScreenshotCanvasViewTest, EscapeCancelsTheSession) {
  key(Qt::Key_Escape);
  EXPECT_EQ(delegate_.reported(), QStringList{"cancel"});
}

TEST_F(ScreenshotCanvasViewTest, TabSwitchesTheModeInsteadOfTheFocus) {
  key(Qt::Key_Tab);
  EXPECT_EQ(view_.model().mode(), CaptureMode::window);
  key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(view_.model().mode(), CaptureMode::area);
  EXPECT_EQ(view_.focusWidget(), &view_);
}

TEST_F(ScreenshotCanvasViewTest, HoverFramesTheWindowUnderThePointer) {
  mouse(QEvent::MouseMove, QPoint(600, 400), Qt::NoButton, Qt::NoButton);
  ASSERT_TRUE(view_.model().hoveredWindow().has_value());
  EXPECT_EQ(view_.model().hoveredWindow()->windowID, 7u);
  const auto& shape = view_.selectionFrame()->shape();
  ASSERT_TRUE(shape.has_value());
  // The window's canvas frame (y 100 ... 250 from the bottom) is rows 350 ... 500.
  EXPECT_EQ(shape->rect, QRectF(500, 350, 200, 150));
  EXPECT_TRUE(shape->isHighlight);
}

TEST_F(ScreenshotCanvasViewTest, RightClickStepsBackOneStageAtATime) {
  drag(QPoint(100, 100), QPoint(300, 300));
  ASSERT_TRUE(view_.model().isSelectionLocked());

  rightClick(QPoint(200, 200));
  EXPECT_FALSE(view_.model().isSelectionLocked());
  EXPECT_TRUE(delegate_.reported().isEmpty());

  rightClick(QPoint(200, 200));
  EXPECT_EQ(delegate_.reported(), QStringList{"cancel"});
}

TEST_F(ScreenshotCanvasViewTest, RightClickOnALockedSelectionWithAToolCancels) {
  drag(QPoint(100, 100), QPoint(300, 300));
  key(Qt::Key_R, Qt::NoModifier, "r");
  ASSERT_EQ(view_.toolbar()->selectedTool(), AnnotationTool::rectangle);

  rightClick(QPoint(200, 200));
  EXPECT_EQ(delegate_.reported(), QStringList{"cancel"});
}

TEST_F(ScreenshotCanvasViewTest, DrawnRectangleIsPaintedInsideTheSelectionOnly) {
  drag(QPoint(100, 100), QPoint(400, 400));
  key(Qt::Key_R, Qt::NoModifier, "r");
  drag(QPoint(150, 150), QPoint(350, 350));
  ASSERT_EQ(view_.model().annotations().values().size(), 1u);

  // The canvas alone, without the dimming frame above it.
  QImage shown(screenSize, QImage::Format_ARGB32);
  view_.render(&shown, {}, {}, QWidget::DrawWindowBackground);
  const QImage screen = quadrantScreen();
  EXPECT_NE(shown.pixelColor(150, 250), screen.pixelColor(150, 250));
  EXPECT_EQ(shown.pixelColor(250, 250), screen.pixelColor(250, 250));
  EXPECT_EQ(shown.pixelColor(50, 50), screen.pixelColor(50, 50));
}

// The canvas alone, without the dimming frame and the bars above it.
QImage canvasOnly(QWidget& view) {
  QImage shown(screenSize, QImage::Format_ARGB32);
  shown.fill(QColor(255, 0, 255));
  view.render(&shown, {}, {}, QWidget::DrawWindowBackground);
  return shown;
}

AnnotationItem solidRectangle(const QRectF& rect) {
  AnnotationItem item(AnnotationTool::rectangle, RgbaColor::fromQColor(QColor(250, 250, 250)), StrokeSize::large,
                      rect.topLeft(), rect.bottomRight());
  item.id = QUuid::createUuid();
  item.fill = FillStyle::solid;
  return item;
}

TEST_F(ScreenshotCanvasViewTest, WhileAwaitingThePictureTheCanvasIsClearAndMarksAnEarlyDraw) {
  CaptureLatency::begin();
  view_.model().awaitScreenImage(1);
  view_.repaint();
  const QImage shown = canvasOnly(view_);
  EXPECT_EQ(shown.pixelColor(10, 10).alpha(), 0);
  EXPECT_EQ(shown.pixelColor(790, 590).alpha(), 0);
  const auto steps = CaptureLatency::timeline().steps();
  EXPECT_TRUE(std::ranges::any_of(steps, [](const StepTimeline::Step& step) { return step.name == "draw.early"; }));
  EXPECT_FALSE(std::ranges::any_of(steps, [](const StepTimeline::Step& step) { return step.name == "draw.frozen"; }));
  CaptureLatency::cancel();
}

TEST_F(ScreenshotCanvasViewTest, ArrivingPictureIsDrawnWithoutBeingAsked) {
  CaptureLatency::begin();
  const auto marked = [](const char* name) {
    return std::ranges::any_of(CaptureLatency::timeline().steps(),
                               [name](const StepTimeline::Step& step) { return step.name == name; });
  };
  view_.model().awaitScreenImage(1);
  EXPECT_TRUE(processEventsUntil([&] { return marked("draw.early"); }, std::chrono::seconds(10)));
  view_.model().provideScreenImage(quadrantScreen());
  EXPECT_TRUE(processEventsUntil([&] { return marked("draw.frozen"); }, std::chrono::seconds(10)));
  CaptureLatency::cancel();
}

TEST_F(ScreenshotCanvasViewTest, PointerPictureFollowsTheSettingAndTheLiveOverlay) {
  QImage pointer(16, 16, QImage::Format_ARGB32);
  pointer.fill(QColor(0, 0, 0));
  // y up: the snapshot at canvas (100, 100) covers widget rows 484 ... 500.
  view_.model().setCursorSnapshot(CursorSnapshot{pointer, QRectF(100, 100, 16, 16)});
  struct Row {
    bool showCursor;
    bool live;
    bool awaiting;
    bool drawn;
  };
  const Row rows[] = {{true, false, false, true},
                      {false, false, false, false},
                      {true, true, true, false},
                      {true, false, true, true},
                      {true, true, false, true}};
  for (const Row& row : rows) {
    settings_.setShowCursor(row.showCursor);
    view_.model().setLive(row.live);
    if (row.awaiting) {
      view_.model().awaitScreenImage(1);
    } else {
      view_.model().provideScreenImage(quadrantScreen());
    }
    const QImage shown = canvasOnly(view_);
    EXPECT_EQ(shown.pixelColor(108, 492) == QColor(0, 0, 0), row.drawn)
        << row.showCursor << row.live << row.awaiting;
    EXPECT_NE(shown.pixelColor(108, 480), QColor(0, 0, 0));
  }
}

TEST_F(ScreenshotCanvasViewTest, HoveredWindowClipsTheAnnotations) {
  // Across the window's left edge (x 500): only the part over the window shows.
  view_.model().setAnnotations({solidRectangle(QRectF(420, 150, 160, 60))});
  mouse(QEvent::MouseMove, QPoint(600, 400), Qt::NoButton, Qt::NoButton);
  ASSERT_TRUE(view_.model().hoveredWindow().has_value());

  const QImage shown = canvasOnly(view_);
  const QImage screen = quadrantScreen();
  EXPECT_EQ(shown.pixelColor(540, 420), QColor(250, 250, 250));
  EXPECT_EQ(shown.pixelColor(460, 420), screen.pixelColor(460, 420));
}

TEST_F(ScreenshotCanvasViewTest, PressWithoutAToolPicksTheStepMarkerUnderARectangle) {
  drag(QPoint(100, 100), QPoint(500, 500));
  AnnotationItem step(AnnotationTool::step, RgbaColor::fromQColor(Qt::red), StrokeSize::medium, QPointF(200, 300),
                      QPointF(200, 300));
  step.id = QUuid::createUuid();
  step.stepNumber = 1;
  const AnnotationItem above = solidRectangle(QRectF(150, 250, 120, 100));
  view_.model().setAnnotations({step, above});

  mouse(QEvent::MouseButtonPress, QPoint(200, 300));
  mouse(QEvent::MouseButtonRelease, QPoint(200, 300), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(view_.model().selectedAnnotationID(), step.id);

  mouse(QEvent::MouseButtonPress, QPoint(255, 265));
  mouse(QEvent::MouseButtonRelease, QPoint(255, 265), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(view_.model().selectedAnnotationID(), above.id);
}

TEST_F(ScreenshotCanvasViewTest, PointerShapeOverALockedSelection) {
  drag(QPoint(200, 200), QPoint(400, 400));
  struct Row {
    QPoint at;
    Qt::CursorShape shape;
  };
  const Row rows[] = {{QPoint(300, 200), Qt::SizeVerCursor}, {QPoint(400, 300), Qt::SizeHorCursor},
                      {QPoint(200, 400), Qt::CrossCursor},   {QPoint(300, 300), Qt::OpenHandCursor},
                      {QPoint(100, 100), Qt::ArrowCursor}};
  for (const Row& row : rows) {
    mouse(QEvent::MouseMove, row.at, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(view_.cursor().shape(), row.shape) << row.at.x() << "," << row.at.y();
  }
  key(Qt::Key_T, Qt::NoModifier, "t");
  mouse(QEvent::MouseMove, QPoint(300, 300), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(view_.cursor().shape(), Qt::IBeamCursor);
}

// Where XWayland has not said where the pointer is, the first press or move tells it, once: the arrow's picture
// moves there.
TEST_F(ScreenshotCanvasViewTest, TheFirstPressOrMoveTellsWhereThePointerIs) {
  for (const QEvent::Type first : {QEvent::MouseButtonPress, QEvent::MouseMove}) {
    int learned = 0;
    view_.onPointerPlaceLearned = [&] { ++learned; };
    view_.setPointerPlaceUnknown();
    mouse(first, QPoint(300, 300), first == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
          first == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton);
    if (first == QEvent::MouseButtonPress) mouse(QEvent::MouseButtonRelease, QPoint(300, 300), Qt::LeftButton, Qt::NoButton);
    mouse(QEvent::MouseMove, QPoint(320, 310), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(learned, 1) << (first == QEvent::MouseMove ? "a move" : "a press");
  }
  view_.onPointerPlaceLearned = {};
}

// Moving an annotation repaints around it, not the frozen screen: every paint lies within its grown bounds.
TEST_F(ScreenshotCanvasViewTest, MovingAnAnnotationPaintsOnlyAroundIt) {
  ASSERT_TRUE(processEventsUntil([&] { return view_.isActiveWindow(); }));
  drag(QPoint(100, 100), QPoint(700, 500));
  const AnnotationItem box = solidRectangle(QRectF(250, 250, 100, 100));
  view_.model().setAnnotations({box});
  QCoreApplication::processEvents();
  struct PaintWatch : QObject {
    std::vector<QRegion> regions;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(event)->region());
      return false;
    }
  } watch;
  mouse(QEvent::MouseButtonPress, QPoint(300, 300));
  // What the press asked to paint is painted before the move: a busy machine delivers the window's update
  // request late, which would merge it into the move's. The selection's frame, which covers the canvas, has
  // ended its fade from the drag by then too: each of its steps repaints the whole canvas under it.
  ASSERT_TRUE(processEventsUntilAnimationsEnd(view_));
  QEvent flush(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(&view_, &flush);
  view_.installEventFilter(&watch);
  mouse(QEvent::MouseMove, QPoint(320, 310), Qt::NoButton, Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return !watch.regions.empty(); }));
  view_.removeEventFilter(&watch);
  const QRectF moved = box.bounds().united(box.offset(QPointF(20, -10)).bounds()).adjusted(-32, -32, 32, 32);
  const QRect allowed = view_.widgetRect(moved).toAlignedRect().adjusted(-1, -1, 1, 1);
  for (const QRegion& region : watch.regions)
    EXPECT_TRUE(allowed.contains(region.boundingRect())) << region.boundingRect().x() << "," << region.boundingRect().y()
                                                                   << " " << region.boundingRect().width() << "x" << region.boundingRect().height();
  mouse(QEvent::MouseButtonRelease, QPoint(320, 310), Qt::LeftButton, Qt::NoButton);
}

// What moves is held in a closed hand; a duplicate placed by an Alt-drag shows the copy pointer.
TEST_F(ScreenshotCanvasViewTest, MovingShowsAClosedHandAndDuplicatingTheCopyPointer) {
  drag(QPoint(200, 200), QPoint(400, 400));
  mouse(QEvent::MouseButtonPress, QPoint(300, 300));
  EXPECT_EQ(view_.cursor().shape(), Qt::ClosedHandCursor) << "moving the selection";
  mouse(QEvent::MouseButtonRelease, QPoint(300, 300), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(view_.cursor().shape(), Qt::OpenHandCursor);

  view_.model().setAnnotations({solidRectangle(QRectF(250, 250, 100, 100))});
  struct Row {
    Qt::KeyboardModifiers modifiers;
    Qt::CursorShape pressed;
  };
  for (const Row& row : {Row{Qt::NoModifier, Qt::ClosedHandCursor}, Row{Qt::AltModifier, Qt::DragCopyCursor}}) {
    mouse(QEvent::MouseButtonPress, QPoint(300, 300), Qt::LeftButton, Qt::LeftButton, row.modifiers);
    EXPECT_EQ(view_.cursor().shape(), row.pressed) << int(row.modifiers);
    mouse(QEvent::MouseButtonRelease, QPoint(300, 300), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(view_.cursor().shape(), Qt::OpenHandCursor);
  }
}

TEST_F(ScreenshotCanvasViewTest, ToolBarGoesWhereThereIsRoomAroundTheSelection) {
  struct Row {
    QPoint from, to;
    bool styleBarAbove;
    std::function<bool(const QRect& bar)> placed;
  };
  const Row rows[] = {
      // Room below: under the selection, 8 points off.
      {QPoint(100, 100), QPoint(500, 300), false, [](const QRect& bar) { return bar.top() == 308; }},
      // Little room below: over the selection.
      {QPoint(100, 150), QPoint(500, 560), true, [](const QRect& bar) { return bar.bottom() < 150; }},
      // No room either side: inside, 8 points above its bottom.
      {QPoint(100, 0), QPoint(500, 600), true, [](const QRect& bar) { return bar.bottom() + 1 == 592; }},
      // The smallest selection that keeps a tool bar.
      {QPoint(300, 300), QPoint(310, 310), false, [](const QRect& bar) { return bar.top() == 318; }},
  };
  for (const Row& row : rows) {
    rightClick(QPoint(790, 590));
    drag(row.from, row.to);
    ASSERT_TRUE(view_.model().isSelectionLocked());
    const OverlayToolbarView* bar = view_.toolbar();
    ASSERT_TRUE(bar->isVisible()) << row.from.y();
    EXPECT_EQ(bar->styleBarAbove(), row.styleBarAbove) << row.from.y();
    EXPECT_TRUE(row.placed(bar->geometry())) << row.from.y() << " bar at " << bar->y();
    // Wider than the room to the selection's left: held 8 points inside the canvas.
    EXPECT_EQ(bar->x(), 8);
  }
}

// Spoken labels reach the canvas through a controller its factory makes: the tool bar shows what the
// controller says, its button toggles it, finished shapes reach it and finishing asks it to wait.
TEST_F(ScreenshotCanvasViewTest, TheSpokenLabelButtonFollowsItsController) {
  struct Control : SpokenLabelControl {
    SpokenLabelCanvas* canvas = nullptr;
    std::function<void(SpokenLabelAvailability)> changed;
    int toggles = 0;
    int waits = 0;
    bool closed = false;
    std::vector<AnnotationItem> finished;
    SpokenLabelAvailability availability() const override { return SpokenLabelAvailability::on; }
    void setOnAvailabilityChange(std::function<void(SpokenLabelAvailability)> h) override { changed = std::move(h); }
    void toggle() override { ++toggles; }
    bool waitForLabels(std::function<void()>) override { return ++waits, false; }
    void close() override { closed = true; }
    QWidget* toggleButton() override { return nullptr; }
  };
  Control* control = nullptr;
  view_.attachSpokenLabels([&](SpokenLabelCanvas& canvas) {
    auto made = std::make_unique<Control>();
    made->canvas = &canvas;
    canvas.setShapeFinishedHandler([raw = made.get()](const AnnotationItem& item) { raw->finished.push_back(item); });
    control = made.get();
    return made;
  });
  EXPECT_EQ(control, nullptr) << "made only once the tool bar shows";
  drag(QPoint(100, 100), QPoint(500, 300));
  ASSERT_NE(control, nullptr);
  ASSERT_TRUE(view_.toolbar()->isVisible());
  EXPECT_EQ(view_.toolbar()->spokenLabels(), SpokenLabelAvailability::on);
  control->changed(SpokenLabelAvailability::microphoneDenied);
  EXPECT_EQ(view_.toolbar()->spokenLabels(), SpokenLabelAvailability::microphoneDenied);
  auto* button = firstSubview<QAbstractButton>(view_.toolbar(), QStringLiteral("overlay.spokenLabels"));
  ASSERT_NE(button, nullptr);
  button->click();
  EXPECT_EQ(control->toggles, 1);
  EXPECT_EQ(control->canvas->labelBounds(), view_.model().selectionRect());
  EXPECT_EQ(control->canvas->viewRect(QRectF(0, 0, 10, 10)), view_.widgetRect(QRectF(0, 0, 10, 10)));
}

// Recording from the mode bar is not in this view's reach: its toast says what is not available.
TEST_F(ScreenshotCanvasViewTest, TheModeBarsRecordScreenNamesWhatIsNotAvailable) {
  view_.modeBar()->onRecordScreen();
  ASSERT_TRUE(Toast::panel() && Toast::panel()->isVisible());
  EXPECT_EQ(firstSubview<Label>(Toast::panel(), QStringLiteral("toast.title"))->text(), QStringLiteral("Not available yet"));
  EXPECT_EQ(firstSubview<Label>(Toast::panel(), QStringLiteral("toast.detail"))->text(), QStringLiteral("Screen recording"));
  Toast::hide();
}

TEST_F(ScreenshotCanvasViewTest, ToolTipSitsOnTheSelectionSideOfTheMainBarInsideTheCanvas) {
  drag(QPoint(100, 100), QPoint(300, 250));
  OverlayToolbarView* bar = view_.toolbar();
  ASSERT_TRUE(bar->isVisible());
  ASSERT_FALSE(bar->styleBarAbove());
  auto* tooltip = view_.findChild<OverlayTooltipView*>();
  ASSERT_NE(tooltip, nullptr);
  const QRect mainBar = bar->mainBar()->geometry().translated(bar->pos());

  // The bar hangs below the selection: the tip goes between them, 10 points over the main bar, at the button.
  bar->delegate()->toolbarDidHover(QRectF(40, 4, 32, 32), QStringLiteral("Rectangle"), QStringLiteral("R"));
  ASSERT_TRUE(tooltip->isVisible());
  EXPECT_EQ(tooltip->geometry().bottom() + 1, mainBar.top() - 10);
  EXPECT_EQ(tooltip->x(), bar->x() + 40);

  // A button far right keeps its tip 4 points inside the canvas.
  bar->delegate()->toolbarDidHover(QRectF(screenSize.width(), 4, 32, 32), QStringLiteral("Done"), std::nullopt);
  EXPECT_EQ(tooltip->geometry().right() + 1, screenSize.width() - 4);

  bar->delegate()->toolbarDidHover(std::nullopt, {}, std::nullopt);
  EXPECT_FALSE(tooltip->isVisible());
}

TEST_F(ScreenshotCanvasViewTest, ToolBarEndsAtTheSelectionsRightEdgeWhenThereIsRoom) {
  ScreenshotCanvasView wide(quadrantScreen(), {}, CaptureMode::area, settings_, QSizeF(1600, 900));
  wide.show();
  drag(QPoint(800, 200), QPoint(1500, 500), &wide);
  ASSERT_TRUE(wide.toolbar()->isVisible());
  EXPECT_EQ(wide.toolbar()->x() + wide.toolbar()->mainBarSize().width(), 1500);
}

TEST_F(ScreenshotCanvasViewTest, SizeChipMovesInsideASelectionNearTheTop) {
  drag(QPoint(100, 20), QPoint(300, 200));
  EXPECT_EQ(view_.sizeChip()->geometry().topLeft(), QPoint(106, 26));
  rightClick(QPoint(50, 50));
  drag(QPoint(100, 100), QPoint(300, 200));
  // Above the top edge, 6 points off.
  EXPECT_EQ(view_.sizeChip()->geometry().bottom() + 1, 94);
  EXPECT_EQ(view_.sizeChip()->x(), 100);
}

TEST_F(ScreenshotCanvasViewTest, HintBarFollowsTheSettingAndTheRoom) {
  ScreenshotCanvasView wide(quadrantScreen(), {}, CaptureMode::area, settings_, QSizeF(1600, 900));
  wide.show();
  EXPECT_TRUE(wide.hintBar()->isVisible());
  // The area hints need more than 800 points.
  EXPECT_FALSE(view_.hintBar()->isVisible());

  settings_.setShowCaptureHints(false);
  EXPECT_FALSE(wide.hintBar()->isVisible());
  settings_.setShowCaptureHints(true);
  EXPECT_TRUE(wide.hintBar()->isVisible());
}

TEST_F(ScreenshotCanvasViewTest, DelayMenuStartsTheTimerOnlyForADelay) {
  view_.toggleDelayMenu(view_.modeBar()->delayButton());
  ASSERT_NE(view_.delayMenu(), nullptr);
  view_.delayMenu()->onSelect(0);
  EXPECT_EQ(view_.delayMenu(), nullptr);
  EXPECT_TRUE(delegate_.reported().isEmpty());

  view_.toggleDelayMenu(view_.modeBar()->delayButton());
  view_.delayMenu()->onSelect(3);
  EXPECT_EQ(delegate_.reported(), QStringList{"delay 3"});
}

TEST_F(ScreenshotCanvasViewTest, AspectLockButtonTogglesTheLockAndShowsIt) {
  drag(QPoint(100, 100), QPoint(300, 250));
  ASSERT_TRUE(view_.ratioButton()->isVisible());
  const auto press = [this] {
    const QPoint centre = view_.ratioButton()->rect().center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, QPointF(centre), view_.ratioButton()->mapToGlobal(QPointF(centre)), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(view_.ratioButton(), &event);
    }
  };
  press();
  EXPECT_TRUE(view_.model().lockAspect());
  EXPECT_TRUE(view_.ratioButton()->isOn());
  press();
  EXPECT_FALSE(view_.model().lockAspect());
  EXPECT_FALSE(view_.ratioButton()->isOn());
}

TEST_F(ScreenshotCanvasViewTest, SizeMenuOpensClosesAndAppliesAPreset) {
  drag(QPoint(100, 100), QPoint(300, 300));
  view_.toggleSizeMenu(view_.presetButton());
  ASSERT_NE(view_.sizeMenu(), nullptr);
  view_.toggleSizeMenu(view_.presetButton());
  EXPECT_EQ(view_.sizeMenu(), nullptr);

  view_.toggleSizeMenu(view_.presetButton());
  view_.sizeMenu()->onSelect(SelectionPreset::size(120, 80));
  EXPECT_EQ(view_.sizeMenu(), nullptr);
  EXPECT_EQ(view_.model().selectionRect().size(), QSizeF(120, 80));
  EXPECT_EQ(customSelectionSizes(settings_), std::vector{SelectionPreset::size(120, 80)});
}

TEST_F(ScreenshotCanvasViewTest, RemovingTheLastUserSizeReopensTheMenuWithoutIt) {
  setCustomSelectionSizes(settings_, {SelectionPreset::size(120, 80)});
  view_.toggleSizeMenu(view_.modeBar()->sizeButton());
  OverlaySizeMenu* first = view_.sizeMenu();
  ASSERT_NE(first->button(SelectionPreset::size(120, 80), true), nullptr);

  first->onRemove(SelectionPreset::size(120, 80));
  ASSERT_NE(view_.sizeMenu(), nullptr);
  EXPECT_NE(view_.sizeMenu(), first);
  EXPECT_EQ(view_.sizeMenu()->button(SelectionPreset::size(120, 80)), nullptr);
  EXPECT_TRUE(customSelectionSizes(settings_).empty());
}

// A session that drops the canvas as soon as it is told the session is over.
class DeletingDelegate : public RecordingCanvasDelegate {
 public:
  void canvasDidCancel() override {
    RecordingCanvasDelegate::canvasDidCancel();
    delete view;
  }
  void canvasDidFinish(const CaptureSelection& selection) override {
    RecordingCanvasDelegate::canvasDidFinish(selection);
    delete view;
  }
  ScreenshotCanvasView* view = nullptr;
};

TEST_F(ScreenshotCanvasViewTest, SessionMayDeleteTheCanvasWhileItHandlesTheEvent) {
  const auto sendTo = [](QWidget* view, QEvent&& event) { QApplication::sendEvent(view, &event); };
  for (int way = 0; way < 3; ++way) {
    DeletingDelegate session;
    session.view = new ScreenshotCanvasView(quadrantScreen(), {}, CaptureMode::fullscreen, settings_, QSizeF(screenSize));
    session.view->model().setDelegate(&session);
    session.view->show();
    QWidget* view = session.view;
    if (way == 0) sendTo(view, QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    if (way == 1) {
      sendTo(view, QMouseEvent(QEvent::MouseButtonPress, QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)),
                               Qt::RightButton, Qt::RightButton, Qt::NoModifier));
    }
    if (way == 2) {
      // A click in full-screen mode finishes at once.
      sendTo(view, QMouseEvent(QEvent::MouseButtonPress, QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)),
                               Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    }
    EXPECT_EQ(session.reported().size(), 1) << way;
  }
}

TEST_F(ScreenshotCanvasViewTest, WindowChipNamesTheHoveredWindow) {
  const QString seventy(70, QChar(u'w'));
  struct Row {
    DetectedWindow window;
    CaptureMode mode;
    QString title;
    QString symbol;
  };
  const QRectF frame(100, 100, 300, 200);
  const Row rows[] = {
      {{3, "Files", "Home", frame}, CaptureMode::area, "Files — Home", "macwindow"},
      {{3, "Files", "Files", frame}, CaptureMode::area, "Files", "macwindow"},
      {{3, "Files", "", frame}, CaptureMode::window, "Files", "macwindow"},
      {{3, seventy, "", frame}, CaptureMode::area, QString(59, QChar(u'w')) + "…", "macwindow"},
      {{0, "Desktop", "", frame}, CaptureMode::area, "Full Screen", "display"},
      {{3, "Files", "Home", frame}, CaptureMode::fullscreen, "Full Screen", "display"},
  };
  for (const Row& row : rows) {
    ScreenshotCanvasView view(quadrantScreen(), {row.window}, row.mode, settings_, QSizeF(screenSize));
    view.show();
    QMouseEvent move(QEvent::MouseMove, QPointF(200, 400), view.mapToGlobal(QPointF(200, 400)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    ASSERT_TRUE(view.windowChip()->isVisible()) << row.title.toStdString();
    EXPECT_EQ(view.windowChip()->content().title, row.title);
    EXPECT_EQ(view.windowChip()->content().symbol, row.symbol);
    EXPECT_FALSE(view.sizeChip()->isVisible());
  }
}

TEST_F(ScreenshotCanvasViewTest, LoupeKeepsToTheRoomAroundThePointer) {
  struct Row {
    QPoint at;
    bool left;
    bool above;
  };
  // Widget coordinates: "above" means the loupe ends over the pointer.
  const Row rows[] = {{QPoint(100, 100), false, false},
                      {QPoint(700, 100), true, false},
                      {QPoint(100, 500), false, true},
                      {QPoint(700, 500), true, true}};
  for (const Row& row : rows) {
    mouse(QEvent::MouseMove, row.at, Qt::NoButton, Qt::NoButton);
    const QRect loupe = view_.loupe()->geometry();
    ASSERT_TRUE(view_.loupe()->isVisible());
    EXPECT_EQ(loupe.right() < row.at.x(), row.left) << row.at.x() << "," << row.at.y();
    EXPECT_EQ(loupe.bottom() < row.at.y(), row.above) << row.at.x() << "," << row.at.y();
    EXPECT_TRUE(view_.rect().contains(loupe)) << row.at.x() << "," << row.at.y();
  }
}

TEST_F(ScreenshotCanvasViewTest, SelectedAnnotationIsOutlinedOnlyWithThePickTool) {
  drag(QPoint(100, 100), QPoint(500, 500));
  const AnnotationItem item = solidRectangle(QRectF(200, 200, 100, 100));
  view_.model().setAnnotations({item});
  // The outline's left side, 2 points outside the bounds, half-way up (widget coordinates).
  const QRectF bounds = item.bounds();
  const QPoint side(int(std::floor(bounds.left() - 2)), int(screenSize.height() - bounds.center().y()));
  const QColor before = canvasOnly(view_).pixelColor(side);

  mouse(QEvent::MouseButtonPress, QPoint(250, 350));
  mouse(QEvent::MouseButtonRelease, QPoint(250, 350), Qt::LeftButton, Qt::NoButton);
  ASSERT_EQ(view_.model().selectedAnnotationID(), item.id);
  EXPECT_NE(canvasOnly(view_).pixelColor(side), before);

  key(Qt::Key_R, Qt::NoModifier, "r");
  EXPECT_EQ(canvasOnly(view_).pixelColor(side), before);
}

TEST(CanvasKeyTranslation, ReadsKeysAsTheCanvasDoes) {
  struct Row {
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    CanvasKey expectedKey;
    QString expectedCharacters;
    std::uint64_t expectedFlags;
  };
  const Row rows[] = {
      {Qt::Key_Z, Qt::ControlModifier, QString(QChar(0x1a)), CanvasKey::other, "z", CanvasModifier::command},
      {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QString(QChar(0x1a)), CanvasKey::other, "z",
       CanvasModifier::command | CanvasModifier::shift},
      {Qt::Key_A, Qt::AltModifier, "a", CanvasKey::other, "a", CanvasModifier::option},
      {Qt::Key_Return, Qt::NoModifier, "\r", CanvasKey::returnKey, "\r", 0},
      {Qt::Key_Enter, Qt::KeypadModifier, "\r", CanvasKey::enter, "\r", 0},
      {Qt::Key_Backtab, Qt::ShiftModifier, {}, CanvasKey::tab, {}, CanvasModifier::shift},
      {Qt::Key_Backspace, Qt::NoModifier, "\b", CanvasKey::delete_, "\b", 0},
      {Qt::Key_Escape, Qt::NoModifier, {}, CanvasKey::escape, {}, 0},
      {Qt::Key_Up, Qt::ShiftModifier, {}, CanvasKey::up, {}, CanvasModifier::shift},
      {Qt::Key_BracketRight, Qt::NoModifier, "]", CanvasKey::other, "]", 0},
      {Qt::Key_Space, Qt::NoModifier, " ", CanvasKey::space, " ", 0},
  };
  for (const Row& row : rows) {
    const QKeyEvent event(QEvent::KeyPress, row.key, row.modifiers, row.text);
    const KeyEvent translated = canvasKeyEvent(event);
    EXPECT_EQ(translated.key, row.expectedKey) << row.key;
    EXPECT_EQ(translated.characters, row.expectedCharacters) << row.key;
    EXPECT_EQ(translated.modifierFlags, row.expectedFlags) << row.key;
  }
  EXPECT_EQ(canvasModifiers(Qt::MetaModifier), CanvasModifier::control);
}

}  // namespace
}  // namespace pictavo
