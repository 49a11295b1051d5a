#include "pins/pin_window_controller.h"

#include "app/test_pictures.h"
#include "capture/overlay/style/overlay_surface_effect.h"
#include "foundation/theme/theme_color.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/motion/animations.h"
#include "pins/pin_accessory_panel.h"
#include "pins/pin_content_view.h"
#include "pins/pin_hover_ring.h"
#include "pins/pin_hud_surface.h"
#include "pins/pin_lock_hint.h"
#include "pins/pin_manager.h"
#include "pins/pin_panel.h"
#include "pins/pin_toolbar.h"
#include "platform/testing/event_loop.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSlider>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

QImage gradientPicture(QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, size.width(), size.height());
  gradient.setColorAt(0, QColor(0x2F, 0x6F, 0xDE));
  gradient.setColorAt(1, QColor(0xF2, 0xA5, 0x3A));
  painter.fillRect(image.rect(), gradient);
  painter.setPen(Qt::white);
  painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 18));
  painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Release notes"));
  return image;
}

class PinWindowControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { PinManager::setPointerWatch([](std::function<void()>) { return std::make_shared<int>(0); }); }
  void TearDown() override {
    PinManager::shared().closeAll();
    PinManager::setPointerWatch(nullptr);
    QCoreApplication::processEvents();
  }
  PinWindowController* pin(QRectF rect = QRectF(100, 100, 200, 100)) {
    return PinManager::shared().pin(gradientPicture(rect.size().toSize()), rect.size(), {}, rect);
  }
};

TEST_F(PinWindowControllerTest, ZoomClampsIgnoresTinyChangesAndHonoursTheFloor) {
  PinWindowController* controller = pin(QRectF(100, 100, 60, 40));
  controller->setZoom(5);
  EXPECT_EQ(controller->zoomScale(), 4);
  EXPECT_EQ(controller->window()->size(), QSize(240, 160));
  controller->setZoom(0.1);
  EXPECT_EQ(controller->zoomScale(), 0.25);
  EXPECT_EQ(controller->window()->size(), QSize(24, 24));
  controller->setZoom(1);
  const QRect before = controller->window()->geometry();
  controller->setZoom(1.0005);
  EXPECT_EQ(controller->zoomScale(), 1);
  EXPECT_EQ(controller->window()->geometry(), before);
}

TEST_F(PinWindowControllerTest, TheToolbarFollowsZoomAndOpacityAndItsZoomButtonsStopAtTheEnds) {
  PinWindowController* controller = pin();
  controller->showToolbar();
  PinToolbar* toolbar = controller->toolbar();
  controller->setZoom(0.67);
  EXPECT_EQ(toolbar->zoomLabel()->text(), QStringLiteral("67%"));
  controller->setZoom(3.9995);
  EXPECT_FALSE(toolbar->zoomInButton()->isEnabled());
  EXPECT_TRUE(toolbar->zoomOutButton()->isEnabled());
  controller->setZoom(0.2505);
  EXPECT_FALSE(toolbar->zoomOutButton()->isEnabled());
  toolbar->zoomInButton()->click();
  EXPECT_DOUBLE_EQ(controller->zoomScale(), 0.33);

  toolbar->slider()->setValue(5);  // below the slider's floor
  EXPECT_DOUBLE_EQ(controller->storedOpacity(), 0.2);
  EXPECT_EQ(toolbar->opacityLabel()->text(), QStringLiteral("20%"));
  EXPECT_DOUBLE_EQ(controller->window()->windowOpacity(), 0.2);
}

TEST_F(PinWindowControllerTest, TheToolbarReadsAsAToolBarHoldingItsControls) {
  PinWindowController* controller = pin();
  controller->showToolbar();
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(controller->toolbar());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->role(), QAccessible::ToolBar);
  EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("Pin toolbar"));
  for (QWidget* control : std::initializer_list<QWidget*>{controller->toolbar()->zoomInButton(),
                                                          controller->toolbar()->slider()})
    EXPECT_GE(bar->indexOfChild(QAccessible::queryAccessibleInterface(control)), 0) << control->objectName().toStdString();
}

TEST_F(PinWindowControllerTest, OpacityIsClampedAndNotANumberMeansOpaque) {
  PinWindowController* controller = pin();
  controller->setOpacity(0.05);
  EXPECT_DOUBLE_EQ(controller->storedOpacity(), 0.2);
  controller->setOpacity(std::nan(""));
  EXPECT_DOUBLE_EQ(controller->storedOpacity(), 1);
}

TEST_F(PinWindowControllerTest, LockingTakesTheToolbarAwayShowsTheHintAndUnlockUndoesIt) {
  PinWindowController* controller = pin();
  controller->showToolbar();
  ASSERT_TRUE(controller->toolbarPanel()->isVisible());
  controller->setLocked(true);
  EXPECT_FALSE(controller->toolbarPanel()->isVisible());
  EXPECT_TRUE(controller->window()->testAttribute(Qt::WA_TransparentForMouseEvents));
  ASSERT_TRUE(controller->lockHintPanel() && controller->lockHintPanel()->isVisible());
  // A locked pin never shows its toolbar when hovered.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(105, 105));
  QApplication::sendEvent(controller->pinView(), &enter);
  EXPECT_FALSE(controller->toolbarPanel()->isVisible());

  auto* unlock = controller->lockHintPanel()->findChild<QAbstractButton*>(QStringLiteral("pin.unlock"));
  ASSERT_NE(unlock, nullptr);
  unlock->click();
  EXPECT_FALSE(controller->isLocked());
  EXPECT_FALSE(controller->lockHintPanel()->isVisible());
  EXPECT_FALSE(controller->window()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(PinWindowControllerTest, TheHintStaysWhileThePointerIsOverThePinOrNearTheHintAndGoesElsewhere) {
  PinWindowController* controller = pin();
  controller->setLocked(true);
  controller->showLockHint(0.001);  // the minimum showing time is over at once
  processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
  const QRect hint = controller->lockHintPanel()->frameGeometry();
  controller->refreshLockHint(QPointF(150, 150));
  EXPECT_TRUE(controller->lockHintPanel()->isVisible());
  controller->refreshLockHint(QPointF(hint.center().x(), hint.bottom() + 9));
  EXPECT_TRUE(controller->lockHintPanel()->isVisible());
  controller->refreshLockHint(QPointF(900, 900));
  EXPECT_FALSE(controller->lockHintPanel()->isVisible());
}

TEST_F(PinWindowControllerTest, TheMenuOfTheOnlyPinShowsItsStateAndItemsActOnThePin) {
  PinWindowController* controller = pin();
  std::unique_ptr<QMenu> menu(controller->makeMenu());
  QStringList titles;
  QAction* desktops = nullptr;
  QAction* closeAll = nullptr;
  QMenu* opacity = nullptr;
  // As the menu shows them: "&" is no mnemonic mark.
  for (QAction* action : menu->actions()) {
    titles << action->iconText();
    if (action->iconText() == QStringLiteral("Show on All Desktops")) desktops = action;
    if (action->iconText().startsWith(QStringLiteral("Close All Pins"))) closeAll = action;
    if (action->menu()) opacity = action->menu();
  }
  EXPECT_EQ(titles, (QStringList{"Copy Image", "Save As…", "Copy Link", "Share…", "Recognize Text & QR Codes",
                                 "Open in Editor", "Measure & Pick Colors", "", "Actual Size (100%)", "Opacity", "Lock and Click Through",
                                 "Show on All Desktops", "", "Hide All Pins", "Close Pin", "Close All Pins (1)"}));
  ASSERT_TRUE(desktops && closeAll && opacity);
  EXPECT_TRUE(desktops->isChecked());
  EXPECT_TRUE(closeAll->isEnabled());
  ASSERT_EQ(opacity->actions().size(), 4);
  EXPECT_TRUE(opacity->actions()[0]->isChecked());

  controller->setOpacity(0.405);
  menu.reset(controller->makeMenu());
  for (QAction* action : menu->actions())
    if (action->menu()) {
      EXPECT_TRUE(action->menu()->actions()[3]->isChecked());
      action->menu()->actions()[1]->trigger();
    }
  EXPECT_DOUBLE_EQ(controller->storedOpacity(), 0.8);
  controller->setOpacity(0.42);
  menu.reset(controller->makeMenu());
  for (QAction* action : menu->actions())
    if (action->menu()) { EXPECT_FALSE(action->menu()->actions()[3]->isChecked()); }
}

TEST_F(PinWindowControllerTest, KeysZoomMoveLockAndCloseThePin) {
  PinWindowController* controller = pin();
  PinContentView* view = controller->pinView();
  auto press = [&](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(view, &event);
  };
  press(Qt::Key_Equal, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(controller->zoomScale(), 1.25);
  press(Qt::Key_0, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(controller->zoomScale(), 1);
  const QPoint at = controller->window()->pos();
  press(Qt::Key_Right, Qt::ShiftModifier);
  press(Qt::Key_Up);
  EXPECT_EQ(controller->window()->pos(), at + QPoint(10, -1));
  press(Qt::Key_L, Qt::ControlModifier);
  EXPECT_TRUE(controller->isLocked());
  press(Qt::Key_Escape);
  ASSERT_TRUE(processEventsUntil([] { return PinManager::shared().controllers().empty(); }));
}

TEST_F(PinWindowControllerTest, EachWheelEventIsOneSixPercentStepAboutThePointer) {
  PinWindowController* controller = pin();
  auto wheel = [&](QPoint pixels) {
    QWheelEvent event(QPointF(50, 50), QPointF(150, 150), pixels, QPoint(), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(controller->pinView(), &event);
  };
  wheel(QPoint(0, 0));
  EXPECT_DOUBLE_EQ(controller->zoomScale(), 1);
  wheel(QPoint(0, 40));
  EXPECT_DOUBLE_EQ(controller->zoomScale(), 1.06);
  EXPECT_EQ(controller->window()->size(), QSize(212, 106));
  // The point under the pointer stays put.
  EXPECT_EQ(controller->window()->pos(), QPoint(97, 97));
  wheel(QPoint(0, -1));
  EXPECT_DOUBLE_EQ(controller->zoomScale(), 1);
}

TEST_F(PinWindowControllerTest, ACapsuleKeepsRoundEndsAndARadiusNeverPassesHalfTheHeight) {
  EXPECT_EQ(PinHUDSurface::cornerRadius(std::nullopt, 30), 15);
  EXPECT_EQ(PinHUDSurface::cornerRadius(std::nullopt, 44), 22);
  EXPECT_EQ(PinHUDSurface::cornerRadius(14, 20), 10);
  EXPECT_EQ(PinHUDSurface::cornerRadius(14, 40), 14);
}

TEST_F(PinWindowControllerTest, ALargePictureIsSmoothedOnAWorkerWhileTheFirstPaintGoesOnWithoutIt) {
  PinWindowController* controller = PinManager::shared().pin(gradientPicture({2000, 1000}), {200, 100}, {}, QRectF(100, 100, 200, 100));
  PinContentView* view = controller->pinView();
  QImage target(view->size(), QImage::Format_ARGB32_Premultiplied);
  view->render(&target);
  EXPECT_FALSE(view->scaledCopy());
  ASSERT_TRUE(processEventsUntil([&] { return view->scaledCopy().has_value(); }));
  EXPECT_EQ(view->scaledCopy()->size(), (view->size() * view->devicePixelRatioF()));
}

// The appearing of `view` moved to `milliseconds` in, as a frame drawn then shows it.
void appearedFor(QWidget* view, int milliseconds) {
  for (const char* key : {"rec.appear.opacity", "rec.appear.transform"})
    if (QAbstractAnimation* running = Animations::find(view, QString::fromLatin1(key))) running->setCurrentTime(milliseconds);
}

// The window's fade under way, if any.
QPropertyAnimation* windowFade(QWidget* window) {
  return window->findChild<QPropertyAnimation*>(QStringLiteral("pin.fade"), Qt::FindDirectChildrenOnly);
}

TEST_F(PinWindowControllerTest, APinAppearsGrowingAndItsToolbarRisesIntoPlace) {
  PinWindowController* controller = pin();
  const OverlaySurfaceEffect* content = OverlaySurfaceEffect::find(controller->pinView());
  ASSERT_NE(content, nullptr);
  EXPECT_LT(content->scale(), 1);
  EXPECT_GE(content->scale(), 0.96);
  appearedFor(controller->pinView(), 150);
  EXPECT_GT(content->scale(), 0.96);
  EXPECT_LT(content->scale(), 1);
  ASSERT_TRUE(processEventsUntilAnimationsEnd(*controller->pinView()));
  EXPECT_DOUBLE_EQ(content->scale(), 1);
  EXPECT_DOUBLE_EQ(content->opacity(), 1);

  controller->showToolbar();
  const OverlaySurfaceEffect* toolbar = OverlaySurfaceEffect::find(controller->toolbar());
  ASSERT_NE(toolbar, nullptr);
  EXPECT_DOUBLE_EQ(toolbar->lift(), 4);
  EXPECT_DOUBLE_EQ(toolbar->scale(), 0.98);
  ASSERT_TRUE(processEventsUntilAnimationsEnd(*controller->toolbar()));
  // Shown already: no second rise.
  controller->showToolbar();
  EXPECT_DOUBLE_EQ(toolbar->lift(), 0);

  // Back from "Hide All Pins", it appears again.
  PinManager::shared().setHidden(true);
  PinManager::shared().setHidden(false);
  EXPECT_LT(content->scale(), 1);
}

TEST_F(PinWindowControllerTest, ClosingShrinksAndFadesAndUnderReduceMotionOnlyFadesQuicker) {
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "Reduce Motion" : "motion");
    SystemAppearance::setCurrent({.reduceMotion = reduced});
    PinWindowController* controller = pin();
    ASSERT_TRUE(processEventsUntilAnimationsEnd(*controller->pinView()));
    const QPointer<PinContentView> view = controller->pinView();
    controller->closePin();
    const QPropertyAnimation* fade = windowFade(controller->window());
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration(), reduced ? 100 : 140);
    EXPECT_EQ(fade->endValue(), QVariant(0.0));
    double smallest = 1;
    ASSERT_TRUE(processEventsUntil([&] {
      if (view) smallest = std::min(smallest, OverlaySurfaceEffect::find(view)->scale());
      return PinManager::shared().controllers().empty();
    }));
    if (reduced) {
      EXPECT_DOUBLE_EQ(smallest, 1);
    } else {
      EXPECT_LT(smallest, 1);
      EXPECT_GE(smallest, 0.96);
    }
  }
  SystemAppearance::setCurrent({});
}

TEST_F(PinWindowControllerTest, RevealingFlashesThePinAndUnderReduceMotionJumps) {
  PinWindowController* controller = pin();
  controller->setOpacity(0.8);
  controller->reveal();
  QPropertyAnimation* fade = windowFade(controller->window());
  ASSERT_NE(fade, nullptr);
  EXPECT_EQ(fade->duration(), 150);
  EXPECT_EQ(fade->endValue(), QVariant(0.3));
  ASSERT_TRUE(processEventsUntil([&] {
    const QPropertyAnimation* back = windowFade(controller->window());
    return back && back->duration() == 200 && back->endValue() == QVariant(0.8);
  }));
  ASSERT_TRUE(processEventsUntil([&] { return !windowFade(controller->window()); }));
  // Window opacity is kept in 255ths.
  EXPECT_NEAR(controller->window()->windowOpacity(), 0.8, 0.005);

  SystemAppearance::setCurrent({.reduceMotion = true});
  controller->reveal();
  EXPECT_EQ(windowFade(controller->window()), nullptr);
  EXPECT_NEAR(controller->window()->windowOpacity(), 0.3, 0.005);
  ASSERT_TRUE(processEventsUntil([&] { return std::abs(controller->window()->windowOpacity() - 0.8) < 0.005; }));
  SystemAppearance::setCurrent({});
}

TEST_F(PinWindowControllerTest, AScreenReaderHearsAnImageWithThePinsActions) {
  PinWindowController* controller = pin();
  QAccessibleInterface* picture = QAccessible::queryAccessibleInterface(controller->pinView());
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->role(), QAccessible::Graphic);
  EXPECT_EQ(picture->text(QAccessible::Name), QStringLiteral("Pinned screenshot"));
  QAccessibleActionInterface* actions = picture->actionInterface();
  ASSERT_NE(actions, nullptr);
  EXPECT_EQ(actions->actionNames(),
            (QStringList{QStringLiteral("Copy Image"), QStringLiteral("Save As…"), QStringLiteral("Recognize Text & QR Codes"),
                         QStringLiteral("Open in Editor"), QStringLiteral("Zoom In"), QStringLiteral("Zoom Out"),
                         QStringLiteral("Actual Size (100%)"), QStringLiteral("Lock and Click Through"),
                         QStringLiteral("Close Pin"), QAccessibleActionInterface::showMenuAction()}));

  // Each answered at once and run on the next turn.
  controller->setZoom(4);
  actions->doAction(QStringLiteral("Zoom In"));
  EXPECT_DOUBLE_EQ(controller->zoomScale(), 4);
  ASSERT_TRUE(processEventsUntil([&] { return controller->zoomScale() == 4; }));
  actions->doAction(QStringLiteral("Zoom Out"));
  ASSERT_TRUE(processEventsUntil([&] { return controller->zoomScale() == 3; }));
  actions->doAction(QStringLiteral("Actual Size (100%)"));
  ASSERT_TRUE(processEventsUntil([&] { return controller->zoomScale() == 1; }));
  actions->doAction(QStringLiteral("Lock and Click Through"));
  EXPECT_FALSE(controller->isLocked());
  ASSERT_TRUE(processEventsUntil([&] { return controller->isLocked(); }));

  // The pin's own menu, at the picture's centre.
  actions->doAction(QAccessibleActionInterface::showMenuAction());
  QMenu* menu = nullptr;
  ASSERT_TRUE(processEventsUntil([&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* shown = qobject_cast<QMenu*>(top); shown && shown->isVisible()) menu = shown;
    return menu != nullptr;
  }));
  EXPECT_TRUE(menu->geometry().contains(controller->pinView()->mapToGlobal(controller->pinView()->rect().center())));
  menu->close();

  // Without the closing animation.
  actions->doAction(QStringLiteral("Close Pin"));
  ASSERT_TRUE(processEventsUntil([] { return PinManager::shared().controllers().empty(); }));
}

TEST_F(PinWindowControllerTest, TheHoverRingFadesInAndOut) {
  PinWindowController* controller = pin();
  PinContentView* view = controller->pinView();
  const PinHoverRing* ring = view->hoverRing();
  for (const auto& [hovered, milliseconds] : {std::pair{true, 120}, std::pair{false, 180}}) {
    view->setHovered(hovered);
    view->updateHoverRing();
    QAbstractAnimation* fade = Animations::find(ring, QStringLiteral("pin.hoverRing"));
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration(), milliseconds);
    ASSERT_TRUE(processEventsUntil([&] { return ring->presence() == (hovered ? 1 : 0); }));
  }
}

// A picture of a pin with its toolbar, both halfway through appearing, and of a locked pin with its hint, over a
// desktop backdrop.
QImage renderPinSheet() {
  PinWindowController* open = PinManager::shared().pin(gradientPicture({360, 200}), {360, 200}, {}, QRectF(40, 40, 360, 200));
  open->showToolbar();
  open->pinView()->setHovered(true);
  open->pinView()->updateHoverRing();
  appearedFor(open->pinView(), 50);
  appearedFor(open->toolbar(), 40);
  if (QAbstractAnimation* ring = Animations::find(open->pinView()->hoverRing(), QStringLiteral("pin.hoverRing")))
    ring->setCurrentTime(ring->duration());
  PinWindowController* locked = PinManager::shared().pin(gradientPicture({360, 200}), {360, 200}, {}, QRectF(40, 40, 360, 200));
  locked->setLocked(true);
  appearedFor(locked->pinView(), 300);
  const QSize toolbar = open->toolbarPanel()->size();
  const QSize hint = locked->lockHintPanel()->size();
  const int columnWidth = std::max({360, toolbar.width(), hint.width()}) + 40;
  QImage sheet(2 * columnWidth, 200 + 8 + std::max(toolbar.height(), hint.height()) + 40, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(QColor(0x7A, 0x86, 0x94));
  QPainter painter(&sheet);
  auto place = [&](QWidget* widget, QPoint at) { widget->render(&painter, at, QRegion(), QWidget::DrawChildren); };
  place(open->window(), QPoint((columnWidth - 360) / 2, 20));
  place(open->toolbarPanel(), QPoint((columnWidth - toolbar.width()) / 2, 228));
  place(locked->window(), QPoint(columnWidth + (columnWidth - 360) / 2, 20));
  place(locked->lockHintPanel(), QPoint(columnWidth + (columnWidth - hint.width()) / 2, 228));
  painter.end();
  PinManager::shared().closeAll();
  return sheet;
}

TEST_F(PinWindowControllerTest, WritesPicturesOfThePinWithToolbarAndTheLockHintInBothAppearances) {
  for (bool dark : {false, true}) {
    SystemAppearance appearance;
    appearance.dark = dark;
    SystemAppearance::setCurrent(appearance);
    const QImage sheet = renderPinSheet();
    const QString name = QStringLiteral("pins-toolbar-and-hint-%1.png").arg(dark ? "dark" : "light");
    ASSERT_TRUE(sheet.save(testing::picturePath(name)));
  }
  SystemAppearance::setCurrent({});
}

}  // namespace
}  // namespace pictavo
