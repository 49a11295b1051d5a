// Link sharing on a real display with a window manager, against a sharing service on loopback. The built
// application, driven as a user drives it: Alt+Z, a drag and Return, the quick panel's Copy Link, the consent
// alert answered by a click, the History's Copy Link reusing the link, and the settings' Sharing section deleting
// it. In this process: the links section on its own, and the pictures of the sharing panels, light and dark.
#include "app/interface_services.h"
#include "app/recording_e2e_support.h"
#include "app/test_pictures.h"
#include "capture/delivery/quickpanel/quick_capture_panel.h"
#include "capture/delivery/quickpanel/capture_drag_view.h"
#include "capture/delivery/quickpanel/quick_panel_window.h"
#include "capture/delivery/quickpanel/quick_video_card.h"
#include "capture/delivery/quickpanel/quick_video_preview.h"
#include "capture/store/recording_library.h"
#include "capture/store/capture_store.h"
#include "capture/store/document_test_support.h"
#include "capture/store/store_test_support.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "foundation/theme/theme.h"
#include "foundation/theme/theme_color.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "imagelib/bridge/image_compression.h"
#include "library/library_page_services.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/kept_settings.h"
#include "platform/testing/removed_paths.h"
#include "platform/testing/typing_x_client.h"
#include "sharing/share_consent.h"
#include "sharing/share_progress_hud.h"
#include "sharing/share_test_support.h"
#include "sharing/share_upload_badge.h"
#include "sharing/shared_link_store.h"
#include "sharing/shared_links_section.h"
#include "sharing/sharing.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMessageBox>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <xcb/xtest.h>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace std::chrono_literals;
using testing::FakeRequest;
using testing::FakeResponse;

// A user's pointer: XTest through a connection of its own.
class Pointer : public testing::TypingXClient {
 public:
  void moveTo(QPoint at) {
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen_->root, std::int16_t(at.x()),
                        std::int16_t(at.y()), 0);
    sync();
  }
  void click(QPoint at) {
    moveTo(at);
    for (std::uint8_t type : {std::uint8_t(XCB_BUTTON_PRESS), std::uint8_t(XCB_BUTTON_RELEASE)})
      xcb_test_fake_input(c_, type, 1, XCB_CURRENT_TIME, screen_->root, 0, 0, 0);
    sync();
  }
};

QPoint globalCentre(const QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); }

QString sharedClipboardText() {
  QProcess xclip;
  xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")});
  processEventsUntil([&] { return xclip.state() == QProcess::NotRunning; }, 10s);
  return QString::fromUtf8(xclip.readAllStandardOutput());
}

// `text` copied by another program, which keeps serving it until a later copy takes the clipboard over. (This
// process's own copy carries the time of the last event it heard, which the display server refuses once the
// application has copied since.)
bool copyAsAnotherProgram(const QString& text) {
  QProcess xclip;
  xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")});
  xclip.write(text.toUtf8());
  xclip.closeWriteChannel();
  return processEventsUntil([&] { return xclip.state() == QProcess::NotRunning; }, 10s) && xclip.exitCode() == 0;
}

void writePicture(QWidget* widget, const QString& name) {
  widget->grab().toImage().save(testing::picturePath(name));
}

// The service's answers: each new share gets the next id, a token and a link that lasts a day; the rest succeed.
FakeResponse answerShares(const FakeRequest& request, int& creates) {
  if (request.method == "POST" && request.path == "/api/v1/shares") {
    const QByteArray id = "s" + QByteArray::number(++creates);
    return testing::jsonResponse(
        201, R"({"id":")" + id + R"(","token":"tok-)" + id + R"(","url":"http://127.0.0.1/s/)" + id + R"(","expiresAt":")" +
                 QDateTime::currentDateTimeUtc().addSecs(86'400).toString(Qt::ISODate).toUtf8() + R"(","upload":{}})");
  }
  FakeResponse deleted;
  deleted.status = 204;
  return deleted;
}

struct SharingEndToEnd : ::testing::Test {
  // What this test and its launches set, given back for the next test.
  testing::KeptSettings keptSettings{AppSettings::shared().defaults()};
  int creates = 0;
  testing::FakeShareService service{[this](const FakeRequest& request) { return answerShares(request, creates); }};
  std::shared_ptr<MemorySecrets> secrets = std::make_shared<MemorySecrets>();
  ShareClient client{service.url(), secrets};
  SharedLinkStore links{AppPaths::applicationSupport() / "Shared Links.json", secrets};
  Pointer pointer;

  void SetUp() override {
    installInterfaceServices();
    Sharing::setClient(&client);
    Sharing::setLinkStore(&links);
    CompressionSettings::setCompressImages(AppSettings::shared(), false);
  }
  void TearDown() override {
    Sharing::setClient(nullptr);
    Sharing::setLinkStore(nullptr);
  }

  std::vector<QByteArray> lines() const { return service.lines(); }
};

TEST_F(SharingEndToEnd, CopyLinkFromTheQuickPanelIsReusedByTheHistoryAndDeletedFromTheLinksSection) {
  CaptureStore& store = CaptureStore::shared();
  const CaptureDocument document = testsupport::documentWith(QSize(800, 500), QSizeF(800, 500));
  ASSERT_TRUE(testsupport::writeNow(store, document));
  const auto entry = store.entry(document.id);
  ASSERT_TRUE(entry);

  QuickCapturePanel& panel = QuickCapturePanel::shared();
  panel.show(document, false, std::nullopt);
  ASSERT_TRUE(processEventsUntil([&] { return panel.window() && panel.window()->isVisible(); }));
  EXPECT_NE(panel.preview()->findChild<QWidget*>(QStringLiteral("share.upload.badge")), nullptr);
  QWidget* linkButton = panel.window()->findChild<QWidget*>(QStringLiteral("quick.link"));
  ASSERT_NE(linkButton, nullptr);
  // The card's buttons show while the pointer rests on it.
  bool outside = true;
  ASSERT_TRUE(processEventsUntil([&] {
    // In and out again, so the card hears the pointer enter.
    pointer.moveTo(outside ? QPoint(5, 5) : globalCentre(panel.preview()));
    outside = !outside;
    QApplication::processEvents();
    return linkButton->isVisible();
  }));

  // The consent alert is modal: a timer inside its loop finds it and clicks its first button as a user would.
  bool answered = false;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!alert || alert->objectName() != QLatin1String("share.consent") || !alert->isVisible()) return;
    auto* upload = alert->findChild<QAbstractButton*>(QStringLiteral("share.consent.upload"));
    if (!upload || answered) return;
    writePicture(alert, QStringLiteral("share-consent.png"));
    answered = true;
    pointer.click(globalCentre(upload));
  });
  answer.start(100);
  pointer.click(globalCentre(linkButton));

  ASSERT_TRUE(processEventsUntil([&] { return lines().size() >= 2; }, 60s)) << lines().size();
  answer.stop();
  EXPECT_TRUE(answered);
  EXPECT_EQ(lines(), (std::vector<QByteArray>{"POST /api/v1/shares", "PUT /api/v1/shares/s1/file"}));
  EXPECT_EQ(QImage::fromData(service.requests()[1].body), QImage(QString::fromStdString(store.imageURL(document.id).string())));
  ASSERT_TRUE(processEventsUntil([&] { return sharedClipboardText() == QLatin1String("http://127.0.0.1/s/s1"); }, 30s))
      << sharedClipboardText().toStdString();
  ASSERT_EQ(links.links().size(), 1u);

  // The History's right-click Copy Link reuses the unchanged capture's link.
  QApplication::clipboard()->setText(QStringLiteral("something else"));
  ASSERT_TRUE(LibraryPageServices::shared().shareMenuItems);
  const auto menu = LibraryPageServices::shared().shareMenuItems({document.id});
  ASSERT_EQ(menu.size(), 2u);
  EXPECT_EQ(menu[0].title, QStringLiteral("Copy Link"));
  EXPECT_EQ(menu[1].title, QStringLiteral("Share…"));
  menu[0].action();
  ASSERT_TRUE(processEventsUntil([&] { return sharedClipboardText() == QLatin1String("http://127.0.0.1/s/s1"); }, 30s));
  EXPECT_EQ(creates, 1);

  // The links section in a window of its own, until the settings window hosts it.
  CaptureUI::Presenter presenter;
  presenter.confirm = [](const QString&, const QString&, const QString&, const QString&) { return true; };
  presenter.showNotice = [](const CaptureNotice&) {};
  CaptureUI::setPresenter(presenter);
  std::unique_ptr<QWidget> page(Sharing::makeSettingsSection(store));
  page->setWindowTitle(QStringLiteral("Sharing"));
  page->resize(640, 360);
  page->show();
  ASSERT_TRUE(processEventsUntil([&] { return page->isVisible(); }));
  for (const bool dark : {false, true}) {
    SystemAppearance appearance;
    appearance.dark = dark;
    SystemAppearance::setCurrent(appearance);
    // On the settings window's background, as the section is shown there.
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, Theme::windowBackground().resolve(Appearance{dark, false}));
    page->setPalette(palette);
    page->setAutoFillBackground(true);
    page->update();
    QApplication::processEvents();
    writePicture(page.get(), dark ? QStringLiteral("share-settings-dark.png") : QStringLiteral("share-settings-light.png"));
  }
  QWidget* row = page->findChild<QWidget*>(QStringLiteral("settings.share.link.s1"));
  ASSERT_NE(row, nullptr);
  QAbstractButton* remove = nullptr;
  for (auto* button : row->findChildren<QAbstractButton*>())
    if (button->accessibleName() == QLatin1String("Delete Link")) remove = button;
  ASSERT_NE(remove, nullptr);
  pointer.click(globalCentre(remove));
  ASSERT_TRUE(processEventsUntil([&] { return links.links().empty(); }, 30s));
  EXPECT_EQ(lines().back(), "DELETE /api/v1/shares/s1");
  EXPECT_EQ(service.requests().back().headers.value("authorization"), "Bearer tok-s1");
  ASSERT_TRUE(processEventsUntil([&] { return page->findChild<QWidget*>(QStringLiteral("settings.share.link.s1")) == nullptr; }));
}

// A copy of the built executable in a folder of its own, with "Sharing.json" beside it naming `server`.
class ConfiguredApplication {
 public:
  explicit ConfiguredApplication(const QUrl& server)
      : folder_(QFileInfo(testsupport::builtApplication()).path() + QStringLiteral("/sharing-e2e-XXXXXX")) {
    const std::filesystem::path built = testsupport::builtApplication().toStdString();
    const std::filesystem::path copy = folder_.filePath(QStringLiteral("Pictavo")).toStdString();
    std::error_code error;
    std::filesystem::create_hard_link(built, copy, error);
    if (error) std::filesystem::copy_file(built, copy, error);
    QFile configuration(folder_.filePath(QStringLiteral("Sharing.json")));
    ready_ = !error && configuration.open(QIODevice::WriteOnly) &&
             configuration.write(R"({"ServerURL":")" + server.toString().toUtf8() + R"("})") > 0;
  }
  bool ready() const { return ready_; }
  QString program() const { return folder_.filePath(QStringLiteral("Pictavo")); }

 private:
  QTemporaryDir folder_;
  bool ready_ = false;
};

// The leftmost place inside `frame` showing `colour`, as the screen shows it.
std::optional<QPoint> findColour(const QRect& frame, QRgb colour) {
  const QImage shot =
      QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
  // Steps of 4 pixels; a thumbnail is far larger.
  for (int x = 0; x < shot.width(); x += 4)
    for (int y = 0; y < shot.height(); y += 4)
      if ((shot.pixel(x, y) & 0xffffff) == (colour & 0xffffff)) return frame.topLeft() + QPoint(x, y);
  return std::nullopt;
}

TEST(SharingWmTest, TheBuiltApplicationCopiesALinkThatTheHistoryReusesAndTheSettingsDelete) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  // The pictures counted in the history are this test's own.
  const testing::RemovedPaths ownHistory{{AppPaths::applicationSupport() / "Captures"}};
  using namespace testsupport;
  int creates = 0;
  testing::FakeShareService service{[&creates](const FakeRequest& request) { return answerShares(request, creates); }};
  ConfiguredApplication application(service.url());
  ASSERT_TRUE(application.ready());
  AppSettings& settings = AppSettings::shared();
  settings.setShowQuickOverlay(true);
  settings.setOverlayAutoHide(0);  // the panel waits for its Escape however long the upload takes
  settings.setCopyAfterCapture(false);
  CompressionSettings::setCompressImages(settings, false);
  settings.defaults().set(std::nullopt, Sharing::consentKey);  // the first share asks

  // A page in a colour of its own, so that its thumbnail is found in the History.
  const QRgb colour = qRgb(230, 30, 200);
  testing::OtherXClient viewer;
  QImage picture(640, 420, QImage::Format_RGB32);
  picture.fill(colour);
  const xcb_window_t page = viewer.pictureWindow(QRect(200, 200, 640, 420), picture);
  viewer.setClassAndTitle(page, "Viewer", QStringLiteral("Page"));
  viewer.map(page);
  ASSERT_TRUE(eventually([&] { return viewer.framed(page); }));

  TrayHost tray;
  ASSERT_TRUE(tray.process.waitForStarted(10'000));
  ASSERT_TRUE(tray.ready());
  RunningApplication running;
  ASSERT_TRUE(running.start({QStringLiteral("--autostart")}, application.program())) << running.output();

  ASSERT_TRUE(pressShortcut(QStringLiteral("alt+z"))) << running.output();
  ASSERT_TRUE(eventually(keyboardTaken, std::chrono::seconds(30))) << running.output();
  const QRect area(viewer.rootOrigin(page).value_or(QPoint()) + QPoint(120, 90), QSize(400, 240));
  drag(area.topLeft(), area.bottomRight());
  pressKeys(QStringLiteral("Return"));
  ASSERT_TRUE(eventually([] { return !keyboardTaken(); }, std::chrono::seconds(20))) << running.output();

  // The panel by its title and on the screen: on a busy machine the slow-work card stands in the top corner at
  // a size like the panel's, and the panel's warm-up shows it far off the screen for a moment.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const auto quickPanel = [&]() -> std::optional<ShownWindow> {
    const QStringList ids = visibleWindows({QStringLiteral("--name"), QStringLiteral("^Quick Overlay")});
    for (const ShownWindow& window : shownWindows(running.pid()))
      if (ids.contains(window.id) && screen.contains(window.frame)) return window;
    return std::nullopt;
  };
  std::optional<ShownWindow> panel;
  ASSERT_TRUE(eventually([&] { return (panel = quickPanel()).has_value(); }, std::chrono::seconds(30)))
      << running.output();

  // The consent alert as this build lays it out: its buttons sit in the bottom right corner.
  const auto model = ShareConsent::makeAlert(QStringLiteral("127.0.0.1"));
  model->show();
  ASSERT_TRUE(processEventsUntil([&] { return model->isVisible(); }));
  auto* modelUpload = model->findChild<QAbstractButton*>(QStringLiteral("share.consent.upload"));
  ASSERT_NE(modelUpload, nullptr);
  const QPoint fromCorner = model->rect().bottomRight() - modelUpload->mapTo(model.get(), modelUpload->rect().center());
  model->hide();

  // Copy Link's key while the pointer rests on the panel; the keys are there once the panel heard the pointer.
  const QString alertName = ShareConsent::message();
  // The alert by its title (the desktop may add the application's name after it), never another window of a
  // similar size such as the quick panel.
  const auto alert = [&]() -> std::optional<ShownWindow> {
    const QStringList ids = visibleWindows(
        {QStringLiteral("--name"), QLatin1Char('^') + QString(alertName).replace(QLatin1Char('?'), QStringLiteral("[?]"))});
    for (const ShownWindow& window : shownWindows(running.pid()))
      if (ids.contains(window.id)) return window;
    return std::nullopt;
  };
  movePointer(panel->frame.center());
  ASSERT_TRUE(pressShortcut(QStringLiteral("ctrl+l"))) << running.output();
  // Where the server places it (the tool's frame can be off by the window manager's title bar), once the window
  // manager has put it there and it is painted: the same place on two reads, then the same picture on two grabs.
  QRect placed;
  ASSERT_TRUE(eventually([&] {
    const std::optional<ShownWindow> shown = alert();
    if (!shown) return false;
    const QRect now(viewer.rootOrigin(xcb_window_t(shown->id.toUInt())).value_or(QPoint()), shown->frame.size());
    const bool same = now == placed;
    placed = now;
    return same;
  }, std::chrono::seconds(30))) << running.output();
  settledGrab(placed);
  click(placed.bottomRight() - fromCorner);

  const QString link = QStringLiteral("http://127.0.0.1/s/s1");
  ASSERT_TRUE(processEventsUntil([&] { return service.lines().size() >= 2 && sharedClipboardText() == link; }, 60s))
      << running.output() << service.lines().size() << sharedClipboardText().toStdString();
  EXPECT_EQ(service.lines(), (std::vector<QByteArray>{"POST /api/v1/shares", "PUT /api/v1/shares/s1/file"}));
  const auto images = filesNamed(AppPaths::applicationSupport() / "Captures", "image.png");
  ASSERT_EQ(images.size(), 1u);
  QFile stored(QString::fromStdString(images.front().string()));
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  EXPECT_EQ(QCryptographicHash::hash(service.requests()[1].body, QCryptographicHash::Sha256),
            QCryptographicHash::hash(stored.readAll(), QCryptographicHash::Sha256));

  // Escape on the panel puts the capture away, leaving the screen to the tray's menu.
  movePointer(panel->frame.center());
  ASSERT_TRUE(pressShortcut(QStringLiteral("Escape"))) << running.output();
  ASSERT_TRUE(eventually([&] { return !quickPanel(); }, std::chrono::seconds(30)))
      << running.output();

  // The tray's Open Pictavo shows the History; a right click on the capture, and Copy Link: the unchanged capture's link again.
  ASSERT_TRUE(copyAsAnotherProgram(QStringLiteral("something else")));
  ASSERT_TRUE(processEventsUntil([&] { return sharedClipboardText() == QLatin1String("something else"); }));
  ASSERT_TRUE(chooseTrayItem(running.pid(), QStringLiteral("menu.openPictavo"), 1)) << running.output();
  const auto isHistory = [](const QRect& r) { return r.width() >= 700 && r.height() >= 400; };
  std::optional<ShownWindow> history;
  ASSERT_TRUE(eventually([&] { return (history = windowWhere(running.pid(), isHistory)).has_value(); },
                         std::chrono::seconds(30)))
      << running.output();
  const QRect historyFrame(viewer.rootOrigin(xcb_window_t(history->id.toUInt())).value_or(QPoint()),
                           history->frame.size());
  // The window opens at Home, which shows no capture: once the page in the capture's colour no longer shows
  // through, the window is drawn as a user sees it. History is the sidebar's second row, 40 points below Home.
  ASSERT_TRUE(eventually([&] { return !findColour(historyFrame, colour); }, std::chrono::seconds(30)))
      << running.output();
  std::optional<QPoint> thumbnail;
  click(historyFrame.topLeft() + QPoint(90, 127));
  // The tile is where it was a moment ago: the grid has laid the page out, so the right click lands on it. Only
  // the grid's side is searched: on a busy machine the inspector's preview on the right is drawn before the tile.
  const QRect grid(historyFrame.topLeft(), QSize(historyFrame.width() * 3 / 5, historyFrame.height()));
  ASSERT_TRUE(eventually(
                  [&] {
                    const std::optional<QPoint> before = thumbnail;
                    thumbnail = findColour(grid, colour);
                    return thumbnail && thumbnail == before;
                  },
                  std::chrono::seconds(30)))
      << running.output();
  movePointer(*thumbnail + QPoint(6, 6));
  xdotool({QStringLiteral("click"), QStringLiteral("3")});
  const auto isMenu = [](const QRect& r) { return r.height() > 200 && r.width() < 500; };
  ASSERT_TRUE(eventually([&] { return windowWhere(running.pid(), isMenu).has_value(); }, std::chrono::seconds(30)))
      << running.output();
  // Open in Editor, Copy, Copy as File, Pin to Screen, Show in Folder, Export Image…, Export Project…, Print…,
  // then Copy Link.
  QStringList keys{QStringLiteral("key")};
  for (int i = 0; i < 9; ++i) keys << QStringLiteral("Down");
  keys << QStringLiteral("Return");
  xdotool(keys);
  ASSERT_TRUE(processEventsUntil([&] { return sharedClipboardText() == link; }, 30s)) << running.output();
  EXPECT_EQ(creates, 1);
  EXPECT_EQ(service.lines().size(), 2u);

  // The tray's Settings, its Sharing section: Delete All…, confirmed, deletes the link at the service.
  ASSERT_TRUE(chooseTrayItem(running.pid(), QStringLiteral("menu.settings"), 1)) << running.output();
  const auto isSettings = [&](const QRect& r) {
    return r.width() >= 760 && r.height() >= 520 && r.width() < 1200 && r != history->frame;
  };
  std::optional<ShownWindow> settingsWindow;
  ASSERT_TRUE(eventually([&] { return (settingsWindow = windowWhere(running.pid(), isSettings)).has_value(); },
                         std::chrono::seconds(30)))
      << running.output();
  const QRect settingsFrame(viewer.rootOrigin(xcb_window_t(settingsWindow->id.toUInt())).value_or(QPoint()),
                            settingsWindow->frame.size());
  click(settingsFrame.topLeft() + QPoint(100, 8));
  const auto titled = [&](const char* title) {
    return eventually([&] { return xdotool({QStringLiteral("getwindowname"), settingsWindow->id}).startsWith(title); },
                      std::chrono::seconds(20));
  };
  ASSERT_TRUE(titled("General"));
  // General, Capture, Video Recording, Shortcuts, Annotation, History & Storage, then Sharing.
  QStringList down{QStringLiteral("key")};
  for (int i = 0; i < 6; ++i) down << QStringLiteral("Down");
  xdotool(down);
  ASSERT_TRUE(titled("Sharing"));
  // Delete All…, the one button in the danger colour right of the sidebar (whose icons have colours of their own),
  // clicked in its middle once two pictures in a row show it in the same place: the page may still be settling.
  const auto dangerArea = [&] {
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, settingsFrame.x(), settingsFrame.y(), settingsFrame.width(), settingsFrame.height())
                            .toImage();
    QRect area;
    for (int y = 0; y < shot.height(); y += 2)
      for (int x = shot.width() / 2; x < shot.width(); x += 2) {
        const QColor c = shot.pixelColor(x, y);
        if (c.red() > 170 && c.green() < 90 && c.blue() < 90) area |= QRect(x, y, 1, 1);
      }
    return area;
  };
  std::optional<QPoint> deleteAll;
  QRect lastArea;
  ASSERT_TRUE(eventually([&] {
    const QRect area = dangerArea();
    if (!area.isEmpty() && area == lastArea) deleteAll = settingsFrame.topLeft() + area.center();
    lastArea = area;
    return deleteAll.has_value();
  }, std::chrono::seconds(20))) << running.output();
  click(*deleteAll);
  // The question's default answer is Cancel; the answer before it deletes.
  const auto isQuestion = [](const QRect& r) { return r.width() < 700 && r.height() > 80 && r.height() < 500 && r.top() > 64; };
  ASSERT_TRUE(eventually([&] { return windowWhere(running.pid(), isQuestion).has_value(); }, std::chrono::seconds(20)))
      << running.output();
  pressKeys(QStringLiteral("shift+Tab"));
  pressKeys(QStringLiteral("space"));
  ASSERT_TRUE(processEventsUntil([&] { return service.lines().size() == 3; }, 30s)) << running.output();
  EXPECT_EQ(service.lines().back(), "DELETE /api/v1/shares/s1");
  EXPECT_EQ(service.requests().back().headers.value("authorization"), "Bearer tok-s1");
}

TEST_F(SharingEndToEnd, ARecordingsVideoCardCarriesTheUploadBadgeWhileItsUploadRuns) {
  // The service takes the movie in and answers slowly, so the upload stays in flight a few seconds.
  service.setScript([this](const FakeRequest& request) {
    if (request.path.endsWith("/file")) return FakeResponse{.status = 200, .body = QByteArray(40, ' '), .dripMilliseconds = 100};
    return answerShares(request, creates);
  });
  AppSettings::shared().defaults().set(UserDefaults::Value(true), Sharing::consentKey);
  CaptureStore& store = CaptureStore::shared();
  // A stand-in movie: enough for the history to keep it and for the service to take it.
  const std::filesystem::path movie = AppPaths::home() / "Clip.mp4";
  QFile file(QString::fromStdString(movie.string()));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(4096, 'm'));
  file.close();
  RecordingLibrary::Recording made;
  made.fileURL = movie;
  made.duration = 1;
  made.pixelSize = QSizeF(320, 180);
  const auto entry = store.addRecording(made, QStringLiteral("Clip"), std::nullopt);
  ASSERT_TRUE(entry);

  QuickCapturePanel& panel = QuickCapturePanel::shared();
  panel.show(*entry);
  ASSERT_TRUE(processEventsUntil([&] { return panel.window() && panel.window()->isVisible(); }));
  auto* badge = panel.videoCard()->preview()->findChild<ShareUploadBadge*>();
  ASSERT_NE(badge, nullptr);
  EXPECT_TRUE(badge->isHidden());
  ASSERT_TRUE(panel.hooks.copyLink);
  panel.hooks.copyLink(entry->id);
  // A file sent whole has no figure until the service answers: its bar sweeps instead.
  ASSERT_TRUE(processEventsUntil(
      [&] { return badge->isVisible() && (!badge->percentText().isEmpty() || badge->barIndeterminate()); }, 60s));
  // One progress indicator to a screen reader, its percentage the value.
  QAccessibleInterface* element = QAccessible::queryAccessibleInterface(badge);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->role(), QAccessible::ProgressBar);
  EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Uploading…"));
  EXPECT_EQ(element->text(QAccessible::Value), badge->percentText());
  for (const bool dark : {false, true}) {
    SystemAppearance appearance;
    appearance.dark = dark;
    SystemAppearance::setCurrent(appearance);
    panel.window()->update();
    QApplication::processEvents();
    writePicture(panel.window(), dark ? QStringLiteral("share-video-card-dark.png") : QStringLiteral("share-video-card-light.png"));
  }
  ASSERT_TRUE(processEventsUntil([&] { return links.links().size() == 1; }, 60s));
  EXPECT_TRUE(processEventsUntil([&] { return badge->isHidden(); }));
  EXPECT_EQ(links.links().front().kind, SharedLink::Kind::recording);
}

TEST_F(SharingEndToEnd, ThePanelsArePictured) {
  for (const bool dark : {false, true}) {
    SystemAppearance appearance;
    appearance.dark = dark;
    SystemAppearance::setCurrent(appearance);
    const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
    ShareProgressHUD hud;
    QDateTime clock = QDateTime::currentDateTimeUtc();
    hud.now = [&] { return clock; };
    const auto first = hud.begin({});
    clock = clock.addSecs(1);
    hud.progress(first, 0.42);
    ASSERT_TRUE(hud.panel() && hud.panel()->isVisible());
    writePicture(hud.panel(), QStringLiteral("share-panel-one") + suffix);
    hud.begin({});
    const auto third = hud.begin({});
    hud.progress(third, 0.8);
    writePicture(hud.panel(), QStringLiteral("share-panel-three") + suffix);
    hud.stalled(third, ShareUpload::Stall::offline);
    writePicture(hud.panel(), QStringLiteral("share-panel-stalled") + suffix);
    hud.cancelAll();
    const auto copied = hud.begin({});
    clock = clock.addSecs(1);
    hud.progress(copied, 0.3);
    hud.linkCopied(copied);
    writePicture(hud.panel(), QStringLiteral("share-panel-copied") + suffix);
    hud.end(copied);

    const auto alert = ShareConsent::makeAlert(QStringLiteral("127.0.0.1"));
    alert->show();
    ASSERT_TRUE(processEventsUntil([&] { return alert->isVisible(); }));
    writePicture(alert.get(), QStringLiteral("share-consent") + suffix);
  }

  // A badge over a capture whose upload waits for the service's answer.
  service.setScript([](const FakeRequest& request) {
    if (request.path == "/api/v1/shares")
      return testing::jsonResponse(201, R"({"id":"b1","token":"t","url":"http://127.0.0.1/s/b1","expiresAt":")" +
                                            QDateTime::currentDateTimeUtc().addSecs(86'400).toString(Qt::ISODate).toUtf8() +
                                            R"(","upload":{}})");
    return FakeResponse{200, {}, {}, true};
  });
  AppSettings::shared().defaults().set(UserDefaults::Value(true), Sharing::consentKey);
  const CaptureDocument document = testsupport::documentWith(QSize(300, 200), QSizeF(300, 200));
  ASSERT_TRUE(testsupport::writeNow(CaptureStore::shared(), document));
  QWidget host;
  host.resize(160, 60);
  auto* badge = new ShareUploadBadge(document.id, &host);
  badge->setGeometry(ShareUploadBadge::frame(80, 19));
  host.show();
  Sharing::share(ShareItem{ShareItem::Capture{document.id}}, CaptureStore::shared(), AppSettings::shared());
  ASSERT_TRUE(processEventsUntil(
      [&] { return !badge->isHidden() && (!badge->percentText().isEmpty() || badge->barIndeterminate()); }, 60s));
  writePicture(&host, QStringLiteral("share-badge.png"));
  ShareProgressHUD::shared().cancelAll();
  EXPECT_TRUE(processEventsUntil([&] { return badge->isHidden(); }));
}

}  // namespace
}  // namespace pictavo
