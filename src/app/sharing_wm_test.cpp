// Link sharing on a real display with a window manager, against a sharing service on loopback: the quick
// panel's Copy Link with the consent alert answered by a click, the History's Copy Link reusing the link, and
// the links section deleting it. Also writes the pictures of the sharing panels, light and dark.
#include "app/interface_services.h"
#include "app/test_pictures.h"
#include "capture/delivery/quickpanel/quick_capture_panel.h"
#include "capture/delivery/quickpanel/capture_drag_view.h"
#include "capture/delivery/quickpanel/quick_panel_window.h"
#include "capture/store/capture_store.h"
#include "capture/store/document_test_support.h"
#include "capture/store/store_test_support.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "foundation/theme/theme_color.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "imagelib/bridge/image_compression.h"
#include "library/library_page_services.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/typing_x_client.h"
#include "sharing/share_consent.h"
#include "sharing/share_progress_hud.h"
#include "sharing/share_test_support.h"
#include "sharing/share_upload_badge.h"
#include "sharing/shared_link_store.h"
#include "sharing/shared_links_section.h"
#include "sharing/sharing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QProcess>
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

void writePicture(QWidget* widget, const QString& name) {
  widget->grab().toImage().save(testing::picturePath(name));
}

struct SharingEndToEnd : ::testing::Test {
  int creates = 0;
  testing::FakeShareService service{[this](const FakeRequest& request) {
    if (request.method == "POST" && request.path == "/api/v1/shares") {
      const QByteArray id = "s" + QByteArray::number(++creates);
      return testing::jsonResponse(
          201, R"({"id":")" + id + R"(","token":"tok-)" + id + R"(","url":"http://127.0.0.1/s/)" + id +
                   R"(","expiresAt":")" +
                   QDateTime::currentDateTimeUtc().addSecs(86'400).toString(Qt::ISODate).toUtf8() + R"(","upload":{}})");
    }
    return FakeResponse{204};
  }};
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

    const auto alert = ShareConsent::makeAlert();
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
  ASSERT_TRUE(processEventsUntil([&] { return !badge->isHidden() && !badge->percentText().isEmpty(); }, 60s));
  writePicture(&host, QStringLiteral("share-badge.png"));
  ShareProgressHUD::shared().cancelAll();
  EXPECT_TRUE(processEventsUntil([&] { return badge->isHidden(); }));
}

}  // namespace
}  // namespace pictavo
