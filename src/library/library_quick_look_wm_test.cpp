// History's preview of long scrolling captures on a desktop with a window manager, pressed as a user presses
// (xdotool through XTest) and read back from the screen's painted pixels.
#include "library/library_page.h"

#include "app/test_pictures.h"
#include "capture/delivery/quickpanel/quick_look_window.h"
#include "capture/store/capture_store.h"
#include "capture/store/document_test_support.h"
#include "capture/store/store_test_support.h"
#include "foundation/widgets/feedback/capture_ui_presenter.h"
#include "library/library_collection_view.h"
#include "library/library_view_controller.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/kept_settings.h"
#include "platform/testing/removed_paths.h"

#include <QApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

void press(const char* key) { ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {"key", key}), 0); }

// A long page as a scrolling capture of a window leaves it: the same frame all the way down, told apart at its top
// by a band of its own colour.
QImage longPage(const QColor& band) {
  QImage page(642, 5750, QImage::Format_RGB32);
  page.fill(QColor(236, 236, 236));
  QPainter painter(&page);
  painter.fillRect(0, 0, page.width(), 300, band);
  for (int y = 340; y < page.height(); y += 40) painter.fillRect(24, y, 400 + (y / 40 % 5) * 30, 14, QColor(60, 60, 60));
  return page;
}

const QColor bands[] = {QColor(200, 40, 40), QColor(40, 160, 60), QColor(40, 80, 200)};

class LibraryQuickLookWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CaptureUI::setPresenter(widgetPresenter());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 3; ++i) {
      CaptureDocument document = testsupport::documentOver(testsupport::pngBytes(longPage(bands[i])), QSizeF(642, 5750));
      document.kind = CaptureKind::scrolling;
      document.createdAt = now.addSecs(-i);
      document.title = QStringLiteral("Long %1").arg(i);
      auto saved = testsupport::writeNow(store, document);
      ASSERT_TRUE(saved);
      ids.push_back(saved->id);
    }
    index = CaptureIndex::create(store);
    controller = std::make_unique<LibraryViewController>(LibraryViewController::Main{store, index, settings, {}, {}});
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(controller->view());
    host.resize(1000, 700);
    host.show();
    page = controller->page();
    ASSERT_TRUE(processEventsUntil([&] { return host.isActiveWindow() && page->model().allCount() == 3; },
                                   std::chrono::seconds(30)));
  }

  void TearDown() override { CaptureUI::setPresenter({}); }

  // Space in the grid, as the user opens the preview over what is selected.
  QuickLookWindow* openPreview(const std::set<QUuid>& chosen) {
    page->model().select(chosen);
    page->collectionView()->setFocus();
    EXPECT_TRUE(processEventsUntil([&] { return page->collectionView()->hasFocus(); }));
    press("space");
    EXPECT_TRUE(processEventsUntil([&] { return page->quickLook() && page->quickLook()->isActiveWindow(); },
                                   std::chrono::seconds(10)));
    return page->quickLook();
  }

  // The band colour the screen shows at the top of the open preview.
  static QRgb shownBand(const QuickLookWindow* look) {
    const QPoint spot = look->mapToGlobal(QPoint(look->width() / 2, 40));
    return QGuiApplication::primaryScreen()->grabWindow(0, spot.x(), spot.y(), 1, 1).toImage().pixel(0, 0) & 0xffffff;
  }
  static bool shows(const QuickLookWindow* look, int band) {
    const QColor shown(shownBand(look));
    const QColor wanted = bands[band];
    return std::abs(shown.red() - wanted.red()) < 8 && std::abs(shown.green() - wanted.green()) < 8 &&
           std::abs(shown.blue() - wanted.blue()) < 8;
  }

  testing::KeptSettings keptSettings{AppSettings::shared().defaults()};
  testing::RemovedPaths history{{CaptureStore::defaultDirectory()}};
  CaptureStore store{CaptureStore::defaultDirectory()};
  AppSettings& settings = AppSettings::shared();
  std::vector<QUuid> ids;
  std::shared_ptr<CaptureIndex> index;
  std::unique_ptr<LibraryViewController> controller;
  QWidget host;
  LibraryPage* page = nullptr;
};

// Three long pages of one size: each press paints the next page, though the window keeps its size.
TEST_F(LibraryQuickLookWindowTest, TheArrowsPaintEachLongPageOfTheSelection) {
  QuickLookWindow* look = openPreview({ids.begin(), ids.end()});
  ASSERT_NE(look, nullptr);
  ASSERT_TRUE(processEventsUntil([&] { return shows(look, 0); })) << std::hex << shownBand(look);
  const QSize size = look->size();
  struct Step {
    const char* key;
    int band;
  };
  const Step steps[] = {{"Right", 1}, {"Right", 2}, {"Down", 2}, {"Left", 1}, {"Up", 0}};
  std::vector<QImage> shots;
  for (const Step& step : steps) {
    press(step.key);
    EXPECT_TRUE(processEventsUntil([&] { return shows(look, step.band); })) << step.key << std::hex << shownBand(look);
    EXPECT_EQ(look->size(), size);
    shots.push_back(QGuiApplication::primaryScreen()->grabWindow(look->winId()).toImage().scaledToWidth(200));
  }
  testing::sideBySide(shots).save(testing::picturePath(QStringLiteral("library-quick-look-long-pages.png")));
  EXPECT_EQ(page->model().selectedIDs().size(), 3u);
}

// One capture previewed: the arrows move the page's selection, and the preview shows the capture now selected.
TEST_F(LibraryQuickLookWindowTest, WithOneCaptureTheArrowsMoveTheSelectionAndThePreviewFollows) {
  QuickLookWindow* look = openPreview({ids[0]});
  ASSERT_NE(look, nullptr);
  ASSERT_TRUE(processEventsUntil([&] { return shows(look, 0); })) << std::hex << shownBand(look);
  const std::pair<const char*, int> steps[] = {{"Right", 1}, {"Right", 2}, {"Left", 1}};
  for (const auto& [key, band] : steps) {
    press(key);
    EXPECT_TRUE(processEventsUntil([&] { return page->model().selectedIDs() == std::vector<QUuid>{ids[band]}; }))
        << key;
    EXPECT_TRUE(processEventsUntil([&] { return shows(look, band); })) << key << std::hex << shownBand(look);
    EXPECT_EQ(look->windowTitle(), QStringLiteral("Long %1").arg(band));
  }
  press("space");
  EXPECT_TRUE(processEventsUntil([&] { return !look->isVisible(); }));
  EXPECT_FALSE(page->isShowingQuickLook());
}

}  // namespace
}  // namespace pictavo
