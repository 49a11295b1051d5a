#include "pins/inspector/pixel_inspector_window.h"

#include "app/test_pictures.h"
#include "capture/store/capture_index.h"
#include "capture/store/capture_store.h"
#include "foundation/settings/app_settings.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/surfaces/card_view.h"
#include "pins/inspector/format_row.h"
#include "pins/inspector/inspector_ruler.h"
#include "pins/inspector/mode_switcher.h"
#include "pins/inspector/pixel_inspector_canvas.h"
#include "pins/pin_manager.h"
#include "pins/pin_window_controller.h"
#include "platform/testing/event_loop.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace pictavo {
namespace {

QImage sceneOfBlocks(QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  painter.fillRect(image.rect(), QColor(0xF4, 0xF1, 0xEA));
  painter.fillRect(QRect(20, 20, size.width() / 2, 40), QColor(0x1F, 0x5B, 0xFF));
  painter.fillRect(QRect(40, 80, size.width() / 3, size.height() / 3), QColor(0xE8, 0x4A, 0x5F));
  painter.fillRect(QRect(size.width() / 2 + 40, 90, 120, 120), QColor(0x2B, 0xA8, 0x6A));
  painter.setPen(Qt::black);
  painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 16));
  painter.drawText(QRect(20, size.height() - 60, size.width() - 40, 40), Qt::AlignLeft, QStringLiteral("Checkout · Step 2 of 3"));
  return image;
}

class InspectorWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (PixelInspectorWindow* window : PixelInspectorWindow::openWindows().values()) delete window;
    PinManager::shared().closeAll();
    QCoreApplication::processEvents();
  }
  PixelInspectorWindow* open(QSize size = QSize(900, 600), std::optional<QString> title = std::nullopt) {
    PixelInspectorWindow* window = PixelInspectorWindow::open(sceneOfBlocks(size), title, settings, store);
    window->setHistoryIndex(index);
    return window;
  }
  CaptureEntry add(const QString& title, std::optional<CaptureKind> kind = CaptureKind::area) {
    CaptureEntry entry;
    entry.id = QUuid::createUuid();
    entry.title = title;
    entry.kind = kind;
    entry.pixelWidth = 1440;
    entry.pixelHeight = 900;
    entry.createdAt = QDateTime(QDate(2026, 5, 6), QTime(15, 0)).addSecs(-60 * qint64(history.size()));
    history.push_back(entry);
    return entry;
  }
  void loadHistory() {
    index->reload();
    index->entries();
    ASSERT_TRUE(processEventsUntil([&] { return index->isLoaded(); }));
  }
  void mouse(QWidget* target, QEvent::Type type, QPoint at) {
    QMouseEvent event(type, at, target->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
  }

  QTemporaryDir folder;
  UserDefaults defaults{folder.filePath(QStringLiteral("settings.json")).toStdString()};
  AppSettings settings{defaults};
  CaptureStore store{std::filesystem::path(folder.filePath(QStringLiteral("Captures")).toStdString())};
  CaptureIndex::Entries history;
  std::shared_ptr<CaptureIndex> index = CaptureIndex::create(store, [this]() -> CaptureIndex::LoadResult { return history; });
};

TEST_F(InspectorWindowTest, ASmallPictureOpensAtActualSizeCentredAndAHugeOneFitsWithALowerMinimum) {
  PixelInspectorWindow* small = open(QSize(200, 100));
  PixelInspectorCanvas* canvas = small->canvas();
  EXPECT_EQ(canvas->magnification(), 1);
  EXPECT_EQ(small->zoomButton()->text(), QStringLiteral("100%"));
  const QPointF centre = canvas->toViewport(QPointF(100, 50));
  EXPECT_NEAR(centre.x(), canvas->viewport()->width() / 2.0, 1);
  EXPECT_NEAR(centre.y(), canvas->viewport()->height() / 2.0, 1);

  PixelInspectorWindow* huge = open(QSize(20000, 10000));
  const QSizeF content = huge->canvas()->contentSize();
  const double fit = 0.96 * std::min(content.width() / 20000, content.height() / 10000);
  EXPECT_DOUBLE_EQ(huge->canvas()->magnification(), fit);
  EXPECT_DOUBLE_EQ(huge->canvas()->minimumMagnification(), fit);
  huge->zoomChosen(8);
  huge->zoomChosen(0);
  EXPECT_DOUBLE_EQ(huge->canvas()->magnification(), fit);
  huge->zoomChosen(16);
  EXPECT_EQ(huge->zoomButton()->text(), QStringLiteral("1600%"));
  huge->zoomChosen(std::nullopt);
  EXPECT_EQ(huge->canvas()->magnification(), 16);
}

TEST_F(InspectorWindowTest, WithNoColourUnderThePointerEveryRowShowsADashAndTheSwatchesAreEmpty) {
  PixelInspectorWindow* window = open();
  for (FormatRow* row : window->formatRows()) EXPECT_EQ(row->value(), QStringLiteral("—"));
  EXPECT_EQ(window->swatch()->fillColor()->resolve({}), Theme::fillSecondary().resolve({}));
  EXPECT_FALSE(window->statusSwatch()->fillColor());
  EXPECT_TRUE(window->statusHex()->text().isEmpty());

  window->canvas()->updateHover(QPointF(25, 575));  // the blue bar, pixel (25, 24)
  EXPECT_EQ(window->formatRows()[1]->value(), QStringLiteral("31, 91, 255"));
  EXPECT_EQ(window->statusHex()->text(), QStringLiteral("#1F5BFF"));
  EXPECT_EQ(window->positionLabel()->text(), QStringLiteral("X 25 · Y 24"));
}

TEST_F(InspectorWindowTest, RecentColoursFillRowsOfEightUpToSixteen) {
  PixelInspectorWindow* window = open();
  const auto layout = [&] {
    std::vector<int> perRow(3, 0);
    auto* grid = static_cast<QGridLayout*>(window->recentGrid()->layout());
    for (int i = 0; i < grid->count(); ++i) {
      int row, column, rows, columns;
      grid->getItemPosition(i, &row, &column, &rows, &columns);
      if (qobject_cast<SwatchButton*>(grid->itemAt(i)->widget())) ++perRow[std::size_t(row)];
    }
    return perRow;
  };
  const auto stored = [&](int count) {
    QStringList colors;
    for (int i = 0; i < count; ++i) colors.push_back(QStringLiteral("#%1%1%1").arg(i + 16, 2, 16).toUpper());
    settings.setRecentColors(colors);
  };
  stored(20);
  EXPECT_EQ(layout(), (std::vector<int>{8, 8, 0}));
  stored(9);
  EXPECT_EQ(layout(), (std::vector<int>{8, 1, 0}));
  stored(0);
  EXPECT_EQ(layout(), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(window->recentGrid()->findChild<Label*>()->text(), QStringLiteral("Colors you pick appear here."));
}

TEST_F(InspectorWindowTest, CopyingUsesTheDefaultFormatAndAClickedRowBecomesTheDefault) {
  PixelInspectorWindow* window = open();
  QClipboard* clipboard = QGuiApplication::clipboard();
  settings.setRecentColors({QStringLiteral("#FF0000"), QStringLiteral("not a colour"), QStringLiteral("#1F5BFF"),
                            QStringLiteral("#000000")});
  settings.setColorFormat(1);
  window->copyRecentColors();
  EXPECT_EQ(clipboard->text(), QStringLiteral("rgb(255, 0, 0)\nrgb(31, 91, 255)\nrgb(0, 0, 0)"));

  clipboard->setText(QStringLiteral("untouched"));
  window->copyFormat(2);  // no colour yet: only the default moves
  EXPECT_EQ(settings.colorFormat(), 2);
  EXPECT_EQ(clipboard->text(), QStringLiteral("untouched"));
  EXPECT_TRUE(window->formatRows()[2]->isDefault());

  window->canvas()->updateHover(QPointF(25, 575));
  window->formatRows()[0]->click();
  EXPECT_EQ(settings.colorFormat(), 0);
  EXPECT_EQ(clipboard->text(), QStringLiteral("#1F5BFF"));
  EXPECT_TRUE(window->formatRows()[0]->isDefault());
  EXPECT_FALSE(window->formatRows()[2]->isDefault());
}

TEST_F(InspectorWindowTest, MeasurementsAreListedRenamedWithTrimmedNamesAndRemoved) {
  PixelInspectorWindow* window = open();
  PixelInspectorCanvas* canvas = window->canvas();
  mouse(canvas->viewport(), QEvent::MouseButtonPress, canvas->toViewport(QPointF(100, 300)).toPoint());
  mouse(canvas->viewport(), QEvent::MouseMove, canvas->toViewport(QPointF(220, 300)).toPoint());
  mouse(canvas->viewport(), QEvent::MouseButtonRelease, canvas->toViewport(QPointF(220, 300)).toPoint());
  ASSERT_EQ(canvas->measurements().size(), 1u);
  const QString id = canvas->measurements()[0].id.toString(QUuid::WithoutBraces).toUpper();
  auto* name = firstSubview<QLineEdit>(window->measurementList(), QStringLiteral("inspector.measurement.") + id);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text(), QStringLiteral("Width"));

  window->renameMeasurement(name->objectName(), QStringLiteral("   "));
  EXPECT_EQ(canvas->measurements()[0].name, QStringLiteral("Width"));
  window->renameMeasurement(name->objectName(), QStringLiteral("  Card gap \n"));
  EXPECT_EQ(canvas->measurements()[0].name, QStringLiteral("Card gap"));
  EXPECT_EQ(window->allSizesText(), QStringLiteral("Card gap: 120 px"));

  window->renameMeasurement(QStringLiteral("inspector.measurement.nonsense"), QStringLiteral("Other"));
  EXPECT_EQ(canvas->measurements()[0].name, QStringLiteral("Card gap"));
  firstSubview<SymbolButton>(window->measurementList(), QStringLiteral("inspector.removeMeasurement.") + id)->click();
  EXPECT_TRUE(canvas->measurements().empty());
}

TEST_F(InspectorWindowTest, TheOverlayMenuListsTwelveScreenshotsThenFileAndClipboard) {
  for (int i = 0; i < 30; ++i) add(QStringLiteral("Shot %1").arg(i), i % 3 == 0 && i < 15 ? CaptureKind::recording : CaptureKind::area);
  loadHistory();
  PixelInspectorWindow* window = open();
  QGuiApplication::clipboard()->setText(QStringLiteral("only text"));
  std::unique_ptr<QMenu> menu(window->makeOverlayMenu());
  QStringList titles;
  for (QAction* item : menu->actions()) titles.push_back(item->isSeparator() ? QStringLiteral("---") : item->text());
  ASSERT_EQ(titles.size(), 15);
  EXPECT_EQ(titles[0], QStringLiteral("Shot 1  1440 × 900"));
  EXPECT_EQ(titles[11], QStringLiteral("Shot 16  1440 × 900"));
  EXPECT_EQ(titles.mid(12), (QStringList{QStringLiteral("---"), QStringLiteral("Choose File…"), QStringLiteral("Paste from Clipboard")}));
  EXPECT_FALSE(menu->actions().back()->isEnabled());

  auto* data = new QMimeData;
  data->setImageData(sceneOfBlocks(QSize(40, 30)));
  QGuiApplication::clipboard()->setMimeData(data);
  menu.reset(window->makeOverlayMenu());
  EXPECT_TRUE(menu->actions().back()->isEnabled());
}

// Opening the menu decodes nothing: the titles are there at once, the icons come from a background decode.
TEST_F(InspectorWindowTest, TheOverlayMenuOpensWithTitlesAndItsIconsFollow) {
  for (int i = 0; i < 3; ++i) {
    const CaptureEntry entry = add(QStringLiteral("Shot %1").arg(i));
    const std::filesystem::path thumbnail = store.thumbnailURL(entry.id);
    std::filesystem::create_directories(thumbnail.parent_path());
    ASSERT_TRUE(sceneOfBlocks(QSize(360, 240)).save(QString::fromStdString(thumbnail.string()), "PNG"));
  }
  loadHistory();
  PixelInspectorWindow* window = open();
  std::unique_ptr<QMenu> menu(window->makeOverlayMenu());
  const QList<QAction*> shots = menu->actions().mid(0, 3);
  for (QAction* shot : shots) {
    EXPECT_TRUE(shot->text().startsWith(QStringLiteral("Shot "))) << shot->text().toStdString();
    EXPECT_TRUE(shot->icon().isNull());
  }
  ASSERT_TRUE(processEventsUntil([&] {
    return std::ranges::all_of(shots, [](QAction* shot) { return !shot->icon().isNull(); });
  }));
}

TEST_F(InspectorWindowTest, AnEmptyHistoryOffersOnlyFileAndClipboardAndALoadingOneSaysSo) {
  loadHistory();
  PixelInspectorWindow* window = open();
  std::unique_ptr<QMenu> menu(window->makeOverlayMenu());
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Choose File…"));

  index = CaptureIndex::create(store, [this]() -> CaptureIndex::LoadResult { return history; });
  window->setHistoryIndex(index);
  menu.reset(window->makeOverlayMenu());
  EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Loading…"));
  EXPECT_FALSE(menu->actions()[0]->isEnabled());
  processEventsUntil([&] { return index->isLoaded(); });
}

TEST_F(InspectorWindowTest, CompareModeAsksForAnOverlayUntilThereIsOne) {
  loadHistory();
  PixelInspectorWindow* window = open();
  window->modeSwitcher()->buttons()[2]->click();
  ASSERT_NE(window->overlayMenu(), nullptr);
  EXPECT_TRUE(window->overlayMenu()->isVisible());
  window->overlayMenu()->close();
  QCoreApplication::processEvents();
  window->modeSwitcher()->buttons()[2]->click();  // chosen again, still without an overlay
  ASSERT_NE(window->overlayMenu(), nullptr);
  window->overlayMenu()->close();
  QCoreApplication::processEvents();

  window->applyOverlay(sceneOfBlocks(QSize(900, 600)));
  window->setMode(InspectorMode::measure);
  window->modeSwitcher()->buttons()[2]->click();
  EXPECT_EQ(window->overlayMenu(), nullptr);
}

TEST_F(InspectorWindowTest, AnOverlaySwitchesToCompareAndItsOffsetAndOptionsOutliveRemoval) {
  PixelInspectorWindow* window = open();
  PixelInspectorCanvas* canvas = window->canvas();
  canvas->setOverlayOffset(QPointF(5, 5));
  window->applyOverlay(sceneOfBlocks(QSize(450, 300)));
  EXPECT_EQ(canvas->mode(), InspectorMode::compare);
  EXPECT_EQ(window->modeSwitcher()->mode(), InspectorMode::compare);
  EXPECT_EQ(window->offsetLabel()->text(), QStringLiteral("Offset X 0 · Y 0"));
  EXPECT_EQ(canvas->overlayRect(), QRectF(0, 0, 900, 600));  // scaled to the same width
  canvas->setOverlayOffset(QPointF(-12.7, 3.2));
  EXPECT_EQ(window->offsetLabel()->text(), QStringLiteral("Offset X -12 · Y 3"));

  window->overlayOpacityChanged(0.2);
  window->removeOverlay();
  EXPECT_EQ(canvas->mode(), InspectorMode::compare);
  EXPECT_NE(firstSubview<QWidget>(window->compareBox(), QStringLiteral("inspector.compare.choose")), nullptr);
  window->applyOverlay(sceneOfBlocks(QSize(450, 300)));
  EXPECT_EQ(canvas->overlayOpacity(), 0.2);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(firstSubview<QWidget>(window->compareBox(), QStringLiteral("inspector.compare.opacity"))->property("value").toInt(), 20);
}

TEST_F(InspectorWindowTest, DraggingFromTheTopRulerLaysAGuideOnlyWhenReleasedOverThePicture) {
  PixelInspectorWindow* window = open();
  PixelInspectorCanvas* canvas = window->canvas();
  auto* ruler = firstSubview<InspectorRuler>(window->window(), QStringLiteral("inspector.ruler.top"));
  ASSERT_NE(ruler, nullptr);
  const QPoint inImage = ruler->mapFromGlobal(canvas->viewport()->mapToGlobal(canvas->toViewport(QPointF(300, 420.4)).toPoint()));
  mouse(ruler, QEvent::MouseButtonPress, QPoint(100, 10));
  mouse(ruler, QEvent::MouseMove, inImage);
  ASSERT_TRUE(canvas->pendingGuide());
  EXPECT_EQ(canvas->pendingGuide()->axis, InspectorGuide::Axis::horizontal);
  mouse(ruler, QEvent::MouseButtonRelease, inImage);
  EXPECT_FALSE(canvas->pendingGuide());
  ASSERT_EQ(canvas->guides().size(), 1u);
  EXPECT_EQ(canvas->guides()[0].position, std::round(canvas->toCanvas(canvas->toViewport(QPointF(300, 420.4)).toPoint()).y()));

  mouse(ruler, QEvent::MouseButtonPress, QPoint(100, 10));
  mouse(ruler, QEvent::MouseMove, inImage);
  mouse(ruler, QEvent::MouseButtonRelease, QPoint(100, 10));
  EXPECT_FALSE(canvas->pendingGuide());
  EXPECT_EQ(canvas->guides().size(), 1u);
}

TEST_F(InspectorWindowTest, AClosedWindowLeavesTheRegistryAndAnotherKeepsWorking) {
  PixelInspectorWindow* first = open(QSize(300, 200), QStringLiteral("Checkout"));
  PixelInspectorWindow* second = open(QSize(300, 200));
  EXPECT_EQ(first->window()->windowTitle(), QStringLiteral("Measure & Pick Colors · Checkout"));
  EXPECT_EQ(second->window()->windowTitle(), QStringLiteral("Measure & Pick Colors"));
  const QUuid firstID = first->id();
  first->window()->close();
  EXPECT_FALSE(PixelInspectorWindow::openWindows().contains(firstID));
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(PixelInspectorWindow::openWindows().contains(second->id()));
  second->canvas()->updateHover(QPointF(25, 175));
  EXPECT_EQ(second->statusHex()->text(), QStringLiteral("#1F5BFF"));
}

TEST_F(InspectorWindowTest, APinsMenuOpensTheInspectorOnItsPicture) {
  PinManager::setPointerWatch([](std::function<void()>) { return std::make_shared<int>(0); });
  const QImage picture = sceneOfBlocks(QSize(320, 200));
  PinWindowController* pin = PinManager::shared().pin(picture, QSizeF(320, 200), {}, QRectF(40, 40, 320, 200));
  std::unique_ptr<QMenu> menu(pin->makeMenu());
  QAction* item = menu->findChild<QAction*>(QStringLiteral("pin.menu.inspector"));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->iconText(), QStringLiteral("Measure & Pick Colors"));  // as shown
  item->trigger();
  ASSERT_EQ(PixelInspectorWindow::openWindows().size(), 1);
  PixelInspectorWindow* inspector = PixelInspectorWindow::openWindows().values().front();
  EXPECT_EQ(inspector->canvas()->image(), picture);
  EXPECT_EQ(inspector->window()->windowTitle(), QStringLiteral("Measure & Pick Colors · Pinned Screenshot"));
  EXPECT_TRUE(inspector->window()->isVisible());
  PinManager::setPointerWatch(nullptr);
}

// The window in each mode, in both appearances, for people to look at.
TEST_F(InspectorWindowTest, WritesPicturesOfTheInspectorInItsThreeModesInBothAppearances) {
  settings.setRecentColors({QStringLiteral("#1F5BFF"), QStringLiteral("#E84A5F"), QStringLiteral("#2BA86A")});
  for (bool dark : {false, true}) {
    SystemAppearance appearance;
    appearance.dark = dark;
    SystemAppearance::setCurrent(appearance);
    for (InspectorMode mode : {InspectorMode::measure, InspectorMode::color, InspectorMode::compare}) {
      PixelInspectorWindow* window = open(QSize(900, 600), QStringLiteral("Checkout"));
      PixelInspectorCanvas* canvas = window->canvas();
      canvas->addGuide(InspectorGuide::Axis::vertical, 20);
      canvas->addGuide(InspectorGuide::Axis::horizontal, 540);
      if (mode == InspectorMode::measure) {
        mouse(canvas->viewport(), QEvent::MouseButtonPress, canvas->toViewport(QPointF(60, 470)).toPoint());
        mouse(canvas->viewport(), QEvent::MouseMove, canvas->toViewport(QPointF(470, 470)).toPoint());
        mouse(canvas->viewport(), QEvent::MouseButtonRelease, canvas->toViewport(QPointF(470, 470)).toPoint());
        mouse(canvas->viewport(), QEvent::MouseButtonPress, canvas->toViewport(QPointF(40, 320)).toPoint());
        mouse(canvas->viewport(), QEvent::MouseMove, canvas->toViewport(QPointF(340, 520)).toPoint());
        mouse(canvas->viewport(), QEvent::MouseButtonRelease, canvas->toViewport(QPointF(340, 520)).toPoint());
        canvas->updateHover(QPointF(60, 560));
      } else if (mode == InspectorMode::color) {
        window->setMode(mode);
        window->zoomChosen(8);
        canvas->scrollToVisible(QRectF(0, 500, 90, 100));
        canvas->updateHover(QPointF(30, 560));
      } else {
        QImage design = sceneOfBlocks(QSize(900, 600));
        QPainter(&design).fillRect(QRect(480, 90, 120, 120), QColor(0x2B, 0xA8, 0x6A));
        window->applyOverlay(design);
        canvas->setOverlayOffset(QPointF(6, 4));
        firstSubview<QCheckBox>(window->compareBox(), QStringLiteral("inspector.compare.difference"))->click();
        EXPECT_TRUE(canvas->overlayDifference());
        canvas->updateHover(QPointF(500, 400));
      }
      // Let the mode buttons' cross-fade end.
      QElapsedTimer fade;
      fade.start();
      while (fade.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      const QImage shot = window->window()->grab().toImage();
      const char* names[] = {"measure", "color", "compare"};
      const QString name = QStringLiteral("pins-inspector-%1-%2.png").arg(names[int(mode)], dark ? "dark" : "light");
      ASSERT_TRUE(shot.save(testing::picturePath(name)));
      delete window;
    }
  }
  SystemAppearance::setCurrent({});
}

}  // namespace
}  // namespace pictavo
