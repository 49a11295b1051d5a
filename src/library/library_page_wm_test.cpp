// The History page with a thousand captures on a desktop with a window manager, driven as a user would
// (xdotool through XTest), read back as another program would (xclip).
#include "library/library_page.h"

#include "app/accessible_elements.h"
#include "app/test_pictures.h"
#include "capture/store/capture_store.h"
#include "capture/store/store_test_support.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/feedback/capture_ui_presenter.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/status/status_views.h"
#include "library/page_host.h"
#include "library/library_collection_view.h"
#include "library/library_inspector.h"
#include "library/library_list_model.h"
#include "library/library_table_view.h"
#include "platform/files/file_ops.h"
#include "platform/json/json_qt.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/kept_environment.h"
#include "platform/testing/kept_settings.h"
#include "platform/testing/private_session_bus.h"
#include "foundation/widgets/layout/view_tree.h"
#include "platform/testing/removed_paths.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using LVC = LibraryViewController;

void xdotool(const QStringList& arguments) { ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0); }

void clickAt(QPoint spot, int repeat = 1, int button = 1, int delay = 40) {
  xdotool({"mousemove", QString::number(spot.x()), QString::number(spot.y()), "click", "--repeat",
           QString::number(repeat), "--delay", QString::number(delay), QString::number(button)});
}

void settle(int milliseconds = 250) { processEventsUntil([] { return false; }, std::chrono::milliseconds(milliseconds)); }

QPoint centreOf(const QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); }

const char* pageWords[] = {"invoice", "terminal", "error", "meeting", "diagram", "receipt", "build", "report"};

// Three real pictures, "Real 0" the newest, saved as the application saves them; their ids, newest first.
std::vector<QUuid> writeRealPictures(CaptureStore& store, const QDateTime& now) {
  std::vector<QUuid> ids;
  for (int i = 0; i < 3; ++i) {
    CaptureDocument document = testsupport::documentWith(QSize(160 + 40 * i, 120), QSizeF(160 + 40 * i, 120));
    document.createdAt = now.addSecs(-i);
    document.title = QStringLiteral("Real %1").arg(i);
    if (auto saved = testsupport::writeNow(store, document)) ids.push_back(saved->id);
  }
  return ids;
}

class LibraryPageWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CaptureUI::setPresenter(widgetPresenter());
    // Three real pictures and a recording are the newest; the rest are metadata and thumbnails.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    real = writeRealPictures(store, now);
    ASSERT_EQ(real.size(), 3u);
    const auto source = store.directory().parent_path() / "take.mp4";
    ASSERT_TRUE(FileOps::writeAtomically(source, "recorded"));
    ASSERT_TRUE(store.addRecording({.fileURL = source, .duration = 2}, QStringLiteral("Take"), std::nullopt));
    QImage thumbnail(160, 100, QImage::Format_RGB32);
    for (int i = 0; i < 996; ++i) {
      CaptureEntry entry;
      entry.id = QUuid::createUuid();
      entry.title = QStringLiteral("Screenshot %1 %2").arg(i).arg(QLatin1String(pageWords[i % 8]));
      entry.createdAt = entry.updatedAt = now.addSecs(-3600 - i * 1800);
      entry.pixelWidth = 2880;
      entry.pixelHeight = 1800;
      entry.kind = CaptureKind::area;
      entry.byteCount = 400'000;
      const auto item = store.folderURL(entry.id);
      std::filesystem::create_directories(item);
      ASSERT_TRUE(FileOps::writeAtomically(item / "metadata.json", entry.encoded().value()));
      thumbnail.fill(QColor::fromHsv((i * 37) % 360, 120, 220));
      thumbnail.save(QString::fromStdString((item / "thumbnail.png").string()));
      oldest = entry.id;
    }
    index = CaptureIndex::create(store);
    controller = std::make_unique<LibraryViewController>(LVC::Main{store, index, settings, {}, {}});
    host.setWindowTitle(QStringLiteral("History"));
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(controller->view());
    host.resize(1200, 820);
    host.show();
    page = controller->page();
    ASSERT_TRUE(processEventsUntil([&] { return host.isActiveWindow() && page->model().allCount() == 1000; },
                                   std::chrono::seconds(30)));
    settle(500);
  }

  void TearDown() override { CaptureUI::setPresenter({}); }

  void clickTile(const QUuid& id) {
    LibraryCollectionView* grid = page->collectionView();
    grid->scrollToItem(id);
    settle(100);
    const QRect tile = grid->visualRect(id);
    clickAt(grid->viewport()->mapToGlobal(QPoint(tile.center().x(), tile.top() + 40)));
    settle(150);
  }

  // The view mode the tests choose would open a later test's page as a list.
  testing::KeptSettings keptSettings{AppSettings::shared().defaults()};
  // The history starts empty and goes with the test, however many earlier tests of this process filed there.
  testing::RemovedPaths history{{CaptureStore::defaultDirectory()}};
  CaptureStore store{CaptureStore::defaultDirectory()};
  AppSettings& settings = AppSettings::shared();
  std::vector<QUuid> real;
  QUuid oldest;
  std::shared_ptr<CaptureIndex> index;
  std::unique_ptr<LibraryViewController> controller;
  QWidget host;
  LibraryPage* page = nullptr;
};

TEST_F(LibraryPageWindowTest, AThousandCapturesAreSearchedListedRenamedCopiedAndDeletedByHand) {
  EXPECT_EQ(page->countLabel()->text(), "1000 captures");
  LibraryCollectionView* grid = page->collectionView();

  // Scrolling with the wheel reaches the oldest tile.
  QScrollBar* bar = grid->verticalScrollBar();
  for (int turn = 0; turn < 8 && bar->value() < bar->maximum(); ++turn) {
    clickAt(centreOf(grid), 60, 5, 8);
    settle(200);
  }
  ASSERT_EQ(bar->value(), bar->maximum()) << bar->maximum();
  settle();
  EXPECT_NE(grid->itemFor(oldest), nullptr);
  EXPECT_LT(grid->itemsMade(), 100);

  // Typing a word narrows the grid to the captures holding it.
  clickAt(centreOf(page->searchField()));
  xdotool({"type", "--delay", "30", "receipt"});
  ASSERT_TRUE(processEventsUntil([&] { return page->model().visibleCount() == 996 / 8 + (996 % 8 > 5 ? 1 : 0); },
                                 std::chrono::seconds(10)));
  for (const auto& section : page->model().sections())
    for (const CaptureEntry* e : section.entries) EXPECT_TRUE(e->title.contains("receipt")) << e->title.toStdString();
  xdotool({"key", "ctrl+a", "BackSpace"});
  ASSERT_TRUE(processEventsUntil([&] { return page->model().visibleCount() == 1000; }, std::chrono::seconds(10)));

  // The toggle shows the list, and back.
  auto* listSegment = page->findChild<QAbstractButton*>(QStringLiteral("library.viewMode.list"));
  ASSERT_NE(listSegment, nullptr);
  clickAt(centreOf(listSegment));
  ASSERT_TRUE(processEventsUntil([&] { return page->tableView()->isVisible() && !grid->isVisible(); }));
  page->grab().toImage().save(testing::picturePath(QStringLiteral("library-wm-list.png")));
  clickAt(centreOf(page->findChild<QAbstractButton*>(QStringLiteral("library.viewMode.grid"))));
  ASSERT_TRUE(processEventsUntil([&] { return grid->isVisible(); }));

  // A name typed in the inspector plus Return lands in the capture's metadata and project.
  const QUuid renamed = real[0];
  clickTile(renamed);
  ASSERT_EQ(page->inspector()->currentID(), renamed);
  clickAt(centreOf(page->inspector()->nameField()));
  xdotool({"key", "ctrl+a"});
  xdotool({"type", "--delay", "30", "Quarterly figures"});
  xdotool({"key", "Return"});
  ASSERT_TRUE(processEventsUntil([&] { return store.entry(renamed)->title == "Quarterly figures"; },
                                 std::chrono::seconds(10)));
  QFile metadata(QString::fromStdString(store.fileURL(renamed, CaptureFiles::metadata).string()));
  ASSERT_TRUE(metadata.open(QIODevice::ReadOnly));
  EXPECT_TRUE(metadata.readAll().contains("Quarterly figures"));
  EXPECT_EQ(store.document(renamed)->title, "Quarterly figures");
  page->grab().toImage().save(testing::picturePath(QStringLiteral("library-wm-inspector.png")));

  // Ctrl+C on one capture puts its picture on the clipboard, pixel for pixel.
  clickTile(renamed);
  xdotool({"key", "ctrl+c"});
  settle(500);
  QProcess xclip;
  xclip.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/png", "-o"});
  ASSERT_TRUE(processEventsUntil([&] { return xclip.state() == QProcess::NotRunning; }, std::chrono::seconds(5)));
  const QImage pasted = QImage::fromData(xclip.readAllStandardOutput(), "PNG");
  const QImage stored(QString::fromStdString(store.imageURL(renamed).string()));
  ASSERT_FALSE(pasted.isNull());
  EXPECT_EQ(pasted.convertToFormat(QImage::Format_ARGB32), stored.convertToFormat(QImage::Format_ARGB32));

  // Two captures picked in selecting mode, Delete, then "Delete": both folders go and the count follows.
  clickAt(centreOf(page->selectButton()));
  ASSERT_TRUE(processEventsUntil([&] { return page->model().isSelecting(); }));
  clickTile(real[1]);
  clickTile(real[2]);
  ASSERT_EQ(page->model().selectedIDs().size(), 2u);
  page->grab().toImage().save(testing::picturePath(QStringLiteral("library-wm-selecting.png")));
  bool confirmed = false;
  QTimer answer;
  answer.setInterval(200);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || confirmed) return;
    for (QAbstractButton* button : box->buttons())
      if (button->text() == QStringLiteral("Delete")) {
        confirmed = true;
        const QPoint spot = centreOf(button);
        QProcess::startDetached(QStringLiteral("xdotool"), {"mousemove", QString::number(spot.x()),
                                                            QString::number(spot.y()), "click", "1"});
      }
  });
  answer.start();
  grid->setFocus();
  xdotool({"key", "Delete"});
  ASSERT_TRUE(processEventsUntil([&] { return page->countLabel()->text() == "998 captures"; }, std::chrono::seconds(15)));
  EXPECT_TRUE(confirmed);
  EXPECT_FALSE(std::filesystem::exists(store.folderURL(real[1])));
  EXPECT_FALSE(std::filesystem::exists(store.folderURL(real[2])));
}

TEST_F(LibraryPageWindowTest, TheMessageFollowsTheTypingAndTheFocusFollowsTheView) {
  const auto message = [&] {
    auto* view = firstSubview<EmptyStateView>(page, QStringLiteral("library.empty"));
    return view && view->isVisible() ? view->messageLabel()->text() : QString();
  };
  clickAt(centreOf(page->searchField()));
  xdotool({"type", "--delay", "30", "zzz"});
  ASSERT_TRUE(processEventsUntil([&] { return message().contains(QStringLiteral("“zzz”")); }, std::chrono::seconds(10)))
      << message().toStdString();
  xdotool({"type", "q"});
  EXPECT_TRUE(processEventsUntil([&] { return message().contains(QStringLiteral("“zzzq”")); }, std::chrono::seconds(10)))
      << message().toStdString();
  EXPECT_FALSE(page->collectionView()->isVisible());
  xdotool({"key", "ctrl+a", "BackSpace"});
  ASSERT_TRUE(processEventsUntil([&] { return page->model().visibleCount() == 1000; }, std::chrono::seconds(10)));

  // A click on a tile puts the focus in the grid; the list segment hands it to the list.
  clickTile(real[0]);
  ASSERT_TRUE(page->collectionView()->hasFocus());
  ASSERT_EQ(page->model().selectedIDs(), std::vector<QUuid>{real[0]});
  clickAt(centreOf(page->findChild<QAbstractButton*>(QStringLiteral("library.viewMode.list"))));
  ASSERT_TRUE(processEventsUntil([&] { return page->tableView()->isVisible(); }));
  EXPECT_TRUE(processEventsUntil([&] { return page->tableView()->hasFocus(); }));
  xdotool({"key", "Down"});
  EXPECT_TRUE(processEventsUntil([&] { return page->model().selectedIDs() == std::vector<QUuid>{real[1]}; }));
}

// The page in a program of its own, read and driven over a private accessibility bus as a screen reader does.
// Nothing in this process may reach a session bus before the private one is there.
TEST(LibraryPageScreenReaderTest, FindsTheSearchFieldAndCopiesATileWithItsAction) {
  const testing::KeptEnvironment keptBus{"DBUS_SESSION_BUS_ADDRESS"};
  testing::PrivateSessionBus bus;
  const QString address = bus.start();
  ASSERT_FALSE(address.isEmpty()) << "no session bus";
  // The screen reader first: asking for the accessibility bus starts it, and the page joins a bus that is there.
  qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
  testsupport::AccessibilityBus screenReader;

  const testing::RemovedPaths history{{CaptureStore::defaultDirectory()}};
  CaptureStore store{CaptureStore::defaultDirectory()};
  const std::vector<QUuid> ids = writeRealPictures(store, QDateTime::currentDateTimeUtc());
  ASSERT_EQ(ids.size(), 3u);

  QProcess host;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
  environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
  environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("0"));
  host.setProcessEnvironment(environment);
  host.start(QString::fromUtf8(testing::libraryPageHost), {});
  ASSERT_TRUE(host.waitForStarted(10'000));
  ASSERT_TRUE(processEventsUntil([&] { return host.readAllStandardOutput().contains("ready"); },
                                 std::chrono::seconds(60)));
  const QString application = QStringLiteral("pictavo-history-host");
  std::optional<testsupport::AccessibleElement> search;
  ASSERT_TRUE(processEventsUntil([&] {
    search = screenReader.find(application, [](const auto& e) { return e.name == QLatin1String("Search History"); });
    return search.has_value();
  }, std::chrono::seconds(60)));
  EXPECT_EQ(search->window, QStringLiteral("History host"));

  // The second picture's tile, by the name it is read with.
  std::optional<testsupport::AccessibleElement> tile;
  ASSERT_TRUE(processEventsUntil([&] {
    tile = screenReader.find(application, [](const auto& e) { return e.name.startsWith(QStringLiteral("Real 1, ")); });
    return tile.has_value();
  }, std::chrono::seconds(30)));
  ASSERT_TRUE(screenReader.doAction(*tile, QStringLiteral("Copy")));
  const QImage stored(QString::fromStdString(store.imageURL(ids[1]).string()));
  QImage pasted;
  EXPECT_TRUE(processEventsUntil([&] {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/png", "-o"});
    if (!xclip.waitForFinished(5000)) return false;
    pasted = QImage::fromData(xclip.readAllStandardOutput(), "PNG");
    return !pasted.isNull();
  }, std::chrono::seconds(20)));
  EXPECT_EQ(pasted.convertToFormat(QImage::Format_ARGB32), stored.convertToFormat(QImage::Format_ARGB32));
  host.terminate();
  if (!host.waitForFinished(15'000)) host.kill();
}

}  // namespace
}  // namespace pictavo
