#include "sharing/sharing.h"

#include "capture/store/capture_store.h"
#include "capture/store/document_test_support.h"
#include "capture/store/store_test_support.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/feedback/notice_center.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "foundation/widgets/timing/main_timers.h"
#include "platform/defaults/user_defaults.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"
#include "sharing/share_test_support.h"
#include "sharing/share_upload_badge.h"
#include "sharing/shared_link_store.h"

#include <QAccessible>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using testing::FakeRequest;
using testing::FakeResponse;

// The flow's view of the panel, as a list of what it was told.
class RecordingReporter final : public ShareProgressReporting {
 public:
  std::int64_t begin(std::function<void()> cancel) override {
    cancels[++last] = std::move(cancel);
    running.insert(last);
    return last;
  }
  void progress(std::int64_t, std::optional<double>) override {}
  void stalled(std::int64_t, ShareUpload::Stall stall) override { stalls.push_back(stall); }
  void linkCopied(std::int64_t job) override { copied.push_back(job); }
  void setCancel(std::int64_t job, std::function<void()> cancel) override { cancels[job] = std::move(cancel); }
  void end(std::int64_t job) override { running.erase(job); }

  std::int64_t last = 0;
  std::set<std::int64_t> running;
  std::vector<std::int64_t> copied;
  std::vector<ShareUpload::Stall> stalls;
  std::map<std::int64_t, std::function<void()>> cancels;
};

struct FlowFixture : ::testing::Test {
  int creates = 0;
  bool holdFiles = false;  // the service takes in the file and never answers
  bool holdPostered = false;  // the same only for shares with a poster, whose page is shown early
  std::set<QByteArray> postered;
  testing::FakeShareService service{[this](const FakeRequest& request) {
    if (holdFiles && request.path.endsWith("/file")) return FakeResponse{.stall = true};
    if (holdPostered && request.path.endsWith("/file") && postered.contains(request.path.split('/').at(4)))
      return FakeResponse{.stall = true};
    if (request.method == "POST" && request.path == "/api/v1/shares") {
      ++creates;
      const QByteArray id = "s" + QByteArray::number(creates);
      if (request.body.contains("\"poster\"")) {
        postered.insert(id);
        return testing::jsonResponse(201, R"({"id":")" + id + R"(","token":"tok","url":"http://127.0.0.1/s/)" + id +
                                              R"(","pendingPage":true,"expiresAt":")" +
                                              QDateTime::currentDateTimeUtc().addSecs(86'400).toString(Qt::ISODate).toUtf8() +
                                              R"(","upload":{}})");
      }
      return testing::jsonResponse(201, R"({"id":")" + id + R"(","token":"tok","url":"http://127.0.0.1/s/)" + id +
                                            R"(","expiresAt":")" +
                                            QDateTime::currentDateTimeUtc().addSecs(86'400).toString(Qt::ISODate).toUtf8() +
                                            R"(","upload":{}})");
    }
    return FakeResponse{204};
  }};
  std::shared_ptr<MemorySecrets> secrets = std::make_shared<MemorySecrets>();
  ShareClient client{service.url(), secrets};
  SharedLinkStore links{AppPaths::applicationSupport() / "Shared Links.json", secrets};
  RecordingReporter reporter;
  CaptureStore store{testsupport::historyFolder()};
  AppSettings& settings = AppSettings::shared();
  int consentAsked = 0;
  bool consentAnswer = true;
  std::optional<Sharing::LinksResult> result;
  std::optional<UserDefaults::Value> keptConsent;

  void SetUp() override {
    // Each test starts before the user's consent, as a first share does; TearDown puts back what was stored.
    keptConsent = settings.defaults().value(Sharing::consentKey);
    settings.defaults().remove(Sharing::consentKey);
    Sharing::setClient(&client);
    Sharing::setLinkStore(&links);
    Sharing::setProgressReporter(&reporter);
    Sharing::askConsent() = [this](AppSettings&) {
      ++consentAsked;
      return consentAnswer;
    };
  }
  void TearDown() override {
    Sharing::setClient(nullptr);
    Sharing::setLinkStore(nullptr);
    Sharing::setProgressReporter(nullptr);
    settings.defaults().set(keptConsent, Sharing::consentKey);
    // The next test starts with no links and no cards.
    for (const SharedLink& link : links.links()) links.remove(link.id);
    while (!NoticeCenter::shared().cards().empty()) NoticeCenter::shared().dismiss(NoticeCenter::shared().cards().back().panel);
  }

  QUuid savedCapture(QSize pixels = QSize(40, 30)) {
    const CaptureDocument document = testsupport::documentWith(pixels, QSizeF(pixels));
    EXPECT_TRUE(testsupport::writeNow(store, document));
    return document.id;
  }

  void share(std::vector<ShareItem> items) {
    result.reset();
    Sharing::share(std::move(items), store, settings, [this](Sharing::LinksResult done) { result = std::move(done); });
  }
  bool finished() { return processEventsUntil([this] { return result.has_value(); }); }
};

std::optional<ShareError> shareError(const Sharing::LinksResult& result) {
  if (result) return std::nullopt;
  const auto* error = std::get_if<ShareError>(&result.error());
  return error ? std::optional(*error) : std::nullopt;
}

ShareItem capture(const QUuid& id) { return ShareItem{ShareItem::Capture{id}}; }

TEST_F(FlowFixture, ACaptureIsUploadedOnceAndItsLinkReusedWhileTheCaptureIsUnchanged) {
  const QUuid id = savedCapture();
  share({capture(id)});
  ASSERT_TRUE(finished());
  ASSERT_TRUE(*result) << Sharing::sentence(result->error()).toStdString();
  const SharedLink link = (*result)->front();
  EXPECT_EQ(link.captureID, id);
  EXPECT_EQ(link.source, Sharing::source(id, store));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), link.url.toString());
  EXPECT_EQ(consentAsked, 1);
  EXPECT_EQ(settings.defaults().value(Sharing::consentKey), UserDefaults::Value(true));
  EXPECT_TRUE(reporter.running.empty());
  EXPECT_EQ(testing::tokenNow(links, link.id), "tok");
  EXPECT_EQ(service.lines(), (std::vector<QByteArray>{"POST /api/v1/shares", "PUT /api/v1/shares/s1/file"}));
  EXPECT_EQ(service.requests()[1].headers.value("content-type"), "image/png");

  QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
  share({capture(id)});
  ASSERT_TRUE(finished());
  ASSERT_TRUE(*result);
  EXPECT_EQ((*result)->front(), link);
  EXPECT_EQ(service.requests().size(), 2u);
  EXPECT_EQ(consentAsked, 1);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), link.url.toString());
}

TEST_F(FlowFixture, ALinkIsReusedOnlyWithMoreThanFiveMinutesToLive) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QUuid id = QUuid::createUuid();
  const auto stored = [&](const char* name, int secondsLeft, int age) {
    SharedLink link{QString::fromLatin1(name), QUrl(QStringLiteral("https://s.example/") + QLatin1String(name)),
                    now.addSecs(-age),  now.addSecs(secondsLeft), SharedLink::Kind::image, QStringLiteral("T"), 1, id,
                    QStringLiteral("10-20")};
    links.add(link, QStringLiteral("t"));
  };
  stored("short", 300, 10);
  EXPECT_FALSE(Sharing::reusableLink(id, "10-20", now));
  stored("enough", 301, 20);
  stored("newer", 301, 5);
  ASSERT_TRUE(Sharing::reusableLink(id, "10-20", now));
  EXPECT_EQ(Sharing::reusableLink(id, "10-20", now)->id, "newer");
  EXPECT_FALSE(Sharing::reusableLink(id, "10-21", now));
  EXPECT_FALSE(Sharing::reusableLink(std::nullopt, "10-20", now));
}

TEST_F(FlowFixture, TheSameCaptureTwiceInOneBatchSharesOneUpload) {
  const QUuid id = savedCapture();
  share({capture(id), capture(id)});
  ASSERT_TRUE(finished());
  ASSERT_TRUE(*result);
  ASSERT_EQ((*result)->size(), 2u);
  EXPECT_EQ((*result)->at(0), (*result)->at(1));
  EXPECT_EQ(creates, 1);
  EXPECT_EQ(reporter.last, 1);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), (*result)->at(0).url.toString() + "\n" + (*result)->at(1).url.toString());
}

TEST_F(FlowFixture, ARefusedConsentUploadsNothingAndAsksAgainNextTime) {
  const QUuid id = savedCapture();
  consentAnswer = false;
  share({capture(id)});
  ASSERT_TRUE(result);  // before the call returned
  EXPECT_EQ(shareError(*result), ShareError::cancelled());
  EXPECT_FALSE(settings.defaults().value(Sharing::consentKey));
  consentAnswer = true;
  share({capture(id)});
  ASSERT_TRUE(finished());
  EXPECT_EQ(consentAsked, 2);

  share({});
  ASSERT_TRUE(result);
  EXPECT_EQ(shareError(*result), ShareError::fileUnavailable());
}

TEST_F(FlowFixture, AFailureIsReportedWithoutTryAgainWhenTheServiceRefusesTheFile) {
  service.setScript([](const FakeRequest&) { return testing::jsonResponse(413, R"({"error":"too_large","limit":1000})"); });
  const QUuid id = savedCapture();
  share({capture(id)});
  ASSERT_TRUE(finished());
  ASSERT_FALSE(*result);
  EXPECT_EQ(std::get<ShareError>(result->error()), ShareError::refused(413, "too_large", std::nullopt, 1000));
  ASSERT_EQ(NoticeCenter::shared().cards().size(), 1u);
  EXPECT_EQ(NoticeCenter::shared().cards().front().key, QStringLiteral("share.failed"));
  EXPECT_TRUE(links.links().empty());
  EXPECT_TRUE(reporter.running.empty());
}

TEST_F(FlowFixture, CancellingWhileThePayloadIsPreparedEndsTheJobQuietly) {
  const QUuid id = savedCapture();
  share({capture(id)});
  ASSERT_EQ(reporter.cancels.size(), 1u);
  reporter.cancels.begin()->second();
  ASSERT_TRUE(finished());
  EXPECT_EQ(shareError(*result), ShareError::cancelled());
  EXPECT_TRUE(NoticeCenter::shared().cards().empty());
  EXPECT_FALSE(Sharing::uploadProgress(id));
}

TEST_F(FlowFixture, WithoutAConfiguredServiceNothingIsAskedOrSent) {
  ShareClient unconfigured(std::nullopt, secrets);
  Sharing::setClient(&unconfigured);
  share({capture(savedCapture())});
  ASSERT_TRUE(result);
  EXPECT_EQ(shareError(*result), ShareError::cancelled());
  EXPECT_EQ(consentAsked, 0);
  ASSERT_EQ(NoticeCenter::shared().cards().size(), 1u);
  EXPECT_TRUE(service.requests().empty());
}

// What a notice card says and offers.
struct ShownNotice {
  QString title;
  QStringList texts;
  std::vector<OBButton*> buttons;
  OBButton* button(const QString& text) const {
    for (OBButton* button : buttons)
      if (button->text() == text) return button;
    return nullptr;
  }
};
ShownNotice lastNotice() {
  ShownNotice shown;
  if (NoticeCenter::shared().cards().empty()) return shown;
  HUDPanel* panel = NoticeCenter::shared().cards().back().panel;
  shown.title = panel->windowTitle();
  for (QLabel* label : panel->findChildren<QLabel*>()) shown.texts << label->text();
  for (OBButton* button : panel->findChildren<OBButton*>()) shown.buttons.push_back(button);
  return shown;
}

TEST_F(FlowFixture, AStalledUploadFailsOutLoudAndTryAgainSharesTheItemAgain) {
  ManualMainTimers timers;
  MainTimers::setShared(&timers);
  const std::shared_ptr<void> restore(nullptr, [](void*) { MainTimers::setShared(nullptr); });
  ShareClient quick(service.url(), secrets, {.transferTimeout = std::chrono::milliseconds(300)});
  Sharing::setClient(&quick);
  holdFiles = true;
  const QUuid id = savedCapture();
  share({capture(id)});
  ASSERT_TRUE(processEventsUntil([&] { return reporter.stalls.size() == 1; }));
  timers.advance(std::chrono::milliseconds(1500));
  ASSERT_TRUE(processEventsUntil([&] { return reporter.stalls.size() == 2; }));
  timers.advance(std::chrono::milliseconds(3000));
  ASSERT_TRUE(finished());
  EXPECT_EQ(shareError(*result), ShareError::offline());
  EXPECT_EQ(reporter.stalls, (std::vector<ShareUpload::Stall>{ShareUpload::Stall::retrying, ShareUpload::Stall::retrying}));
  const ShownNotice notice = lastNotice();
  EXPECT_EQ(notice.title, "Couldn't make a link");
  EXPECT_TRUE(notice.texts.contains("Couldn't reach 127.0.0.1. Check your internet connection and try again."))
      << notice.texts.join(" | ").toStdString();
  ASSERT_NE(notice.button("Try Again"), nullptr);
  EXPECT_TRUE(links.links().empty());

  holdFiles = false;
  notice.button("Try Again")->click();
  ASSERT_TRUE(processEventsUntil([&] { return links.links().size() == 1; }));
  EXPECT_EQ(links.links().front().captureID, id);
  EXPECT_EQ(creates, 2);
}

// The service has taken in the file and not answered: how much it holds is unknown, so the badge sweeps and
// shows no percentage (bytes handed to the socket read 99% at once).
TEST_F(FlowFixture, TheUploadBadgeIsOneProgressIndicatorThatSweepsUntilTheServiceAnswers) {
  holdFiles = true;
  const QUuid id = savedCapture();
  QWidget host;
  auto* badge = new ShareUploadBadge(id, &host);
  EXPECT_TRUE(badge->isHidden());
  share({capture(id)});
  ASSERT_TRUE(processEventsUntil([&] { return badge->barIndeterminate(); }));
  ASSERT_TRUE(processEventsUntil([&] { return service.requests().size() >= 2 && service.requests().back().path.endsWith("/file"); }));
  EXPECT_FALSE(badge->isHidden());
  EXPECT_EQ(badge->percentText(), QString());
  const auto progress = Sharing::uploadProgress(id);
  ASSERT_TRUE(progress);
  EXPECT_FALSE(progress->fraction);
  QAccessibleInterface* element = QAccessible::queryAccessibleInterface(badge);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->role(), QAccessible::ProgressBar);
  EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Uploading…"));
  EXPECT_EQ(element->text(QAccessible::Value), badge->percentText());
  EXPECT_EQ(element->childCount(), 0);
  ASSERT_NE(element->valueInterface(), nullptr);
  reporter.cancels.begin()->second();
  ASSERT_TRUE(finished());
  EXPECT_TRUE(badge->isHidden());
}

TEST_F(FlowFixture, AShareAndADeleteWorkWhetherTheKeyringStoresRefusesOrHangs) {
  using Mode = testing::ScriptedSecrets::Mode;
  for (const Mode mode : {Mode::storing, Mode::refusing, Mode::blocking}) {
    auto keyring = std::make_shared<testing::ScriptedSecrets>(mode);
    ShareClient keyed(service.url(), keyring);
    SharedLinkStore list{AppPaths::applicationSupport() / (std::to_string(int(mode)) + ".json"), keyring};
    Sharing::setClient(&keyed);
    Sharing::setLinkStore(&list);
    const std::size_t before = service.requests().size();
    const QUuid id = savedCapture();
    share({capture(id)});
    ASSERT_TRUE(finished()) << int(mode);
    ASSERT_TRUE(*result) << int(mode) << ": " << Sharing::sentence(result->error()).toStdString();
    const SharedLink link = (*result)->front();
    // The interface keeps answering while the store hangs.
    bool turned = false;
    MainQueue::async([&turned] { turned = true; });
    ASSERT_TRUE(processEventsUntil([&turned] { return turned; }, std::chrono::seconds(5))) << int(mode);
    if (mode == Mode::blocking) {
      EXPECT_TRUE(list.links().empty());  // listed once the store answers
      keyring->release();
    }
    ASSERT_TRUE(processEventsUntil([&] { return list.links().size() == 1; })) << int(mode);

    std::optional<std::optional<ShareError>> deleted;
    Sharing::deleteLink(link, [&deleted](std::optional<ShareError> error) { deleted = error; });
    ASSERT_TRUE(processEventsUntil([&] { return deleted.has_value(); })) << int(mode);
    EXPECT_EQ(*deleted, std::nullopt) << int(mode);
    EXPECT_TRUE(list.links().empty()) << int(mode);
    EXPECT_EQ(service.lines().back(), "DELETE /api/v1/shares/" + link.id.toUtf8()) << int(mode);
    EXPECT_EQ(service.requests().back().headers.value("authorization"), "Bearer tok") << int(mode);
    EXPECT_EQ(service.requests().size(), before + 3) << int(mode);
    Sharing::setClient(&client);
    Sharing::setLinkStore(&links);
  }
}

QString shownToast() {
  QCoreApplication::processEvents();
  HUDPanel* panel = Toast::panel();
  if (!panel || !panel->isVisible()) return {};
  auto* title = panel->findChild<QLabel*>(QStringLiteral("toast.title"));
  return title ? title->text() : QString();
}

TEST_F(FlowFixture, ALinkKnownEarlyIsCopiedWithTheFinishedOnesWhileItsUploadStillRuns) {
  holdPostered = true;
  const QUuid small = savedCapture();
  const QUuid wide = savedCapture(QSize(2600, 20));  // wide enough for a poster, so its page shows early
  share({capture(small), capture(wide)});
  ASSERT_TRUE(processEventsUntil([&] { return reporter.copied.size() == 1; }));
  const QStringList copied = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
  ASSERT_EQ(copied.size(), 2);
  EXPECT_EQ(links.links().size(), 1u);
  EXPECT_EQ(copied[0], links.links().front().url.toString());
  EXPECT_TRUE(copied[1].startsWith(QLatin1String("http://127.0.0.1/s/"))) << copied[1].toStdString();
  EXPECT_EQ(reporter.running, std::set<std::int64_t>{reporter.copied.front()});
  EXPECT_FALSE(result);

  // The copied link's upload cancelled: what was copied is said not to work.
  Toast::hide();
  reporter.cancels[reporter.copied.front()]();
  ASSERT_TRUE(finished());
  EXPECT_EQ(shownToast(), "Upload Cancelled");
  EXPECT_TRUE(NoticeCenter::shared().cards().empty());
}

TEST_F(FlowFixture, EachOutcomeSaysWhatBecameOfTheLinks) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const SharedLink made{QStringLiteral("s1"), QUrl(QStringLiteral("https://s.example/s1")), now,
                        now.addSecs(86'400),  SharedLink::Kind::image,                  QStringLiteral("T"),
                        1,                    std::nullopt,                             std::nullopt};
  struct Case {
    const char* name;
    std::optional<int> copiedSecondsAgo;  // none: nothing was copied early
    bool linkMade;
    bool ticketCurrent;
    QString toast;
    QString notice;
  };
  const std::vector<Case> cases = {
      {"copied just now", 0, true, true, "Link Copied", {}},
      {"copied a while ago", 5, true, true, "Upload Finished", {}},
      {"copied, then cancelled", 5, false, true, "Upload Cancelled", {}},
      {"not copied early, clipboard untouched", std::nullopt, true, true, "Link Copied", {}},
      {"not copied early, clipboard changed meanwhile", std::nullopt, true, false, {}, "Your link is ready"},
  };
  std::int64_t changes = 0;
  ClipboardRequest::setChangeCountSource([&changes] { return changes; });
  for (const Case& c : cases) {
    Toast::hide();
    const std::size_t cardsBefore = NoticeCenter::shared().cards().size();
    const ClipboardRequest ticket = ClipboardRequest::begin();
    if (!c.ticketCurrent) ++changes;
    Sharing::Outcome outcome;
    if (c.linkMade) outcome.results[0] = made;
    else outcome.failures.emplace_back(0, ShareError::cancelled());
    if (c.copiedSecondsAgo) {
      outcome.copiedAt = now.addSecs(-*c.copiedSecondsAgo);
      outcome.copied = {0};
    }
    std::optional<Sharing::LinksResult> done;
    Sharing::presentOutcome(outcome, ticket, {capture(QUuid::createUuid())}, store, settings,
                            [&done](Sharing::LinksResult r) { done = std::move(r); });
    ASSERT_TRUE(done) << c.name;
    EXPECT_EQ(done->has_value(), c.linkMade) << c.name;
    EXPECT_EQ(shownToast(), c.toast) << c.name;
    const bool noticed = NoticeCenter::shared().cards().size() > cardsBefore;
    EXPECT_EQ(noticed, !c.notice.isEmpty()) << c.name;
    if (noticed) { EXPECT_EQ(lastNotice().title, c.notice) << c.name; }
  }
  ClipboardRequest::setChangeCountSource({});
}

TEST(ShareOutcomesTest, ExpiryTexts) {
  const QDateTime now = QDateTime::fromString("2026-12-17T12:00:00Z", Qt::ISODate);
  const std::vector<std::pair<int, const char*>> cases = {
      {3599, "Expires in less than an hour"}, {3600, "Expires in 1 hour"},  {3601, "Expires in 2 hours"},
      {169'200, "Expires in 47 hours"},       {169'201, "Expires in 2 days"}, {-10, "Expires in less than an hour"},
      {86'400, "Expires in 24 hours"}};
  for (const auto& [seconds, text] : cases)
    EXPECT_EQ(Sharing::expiryText(now.addSecs(seconds), now), QString::fromUtf8(text)) << seconds;
}

TEST(ShareOutcomesTest, RetryableFailures) {
  const std::vector<std::pair<ShareFailure, bool>> cases = {
      {ShareError::offline(), true},
      {ShareError::refused(503, "busy"), true},
      {ShareError::refused(429, "busy"), false},
      {ShareError::refused(429, "rate_limited"), true},
      {ShareError::refused(413, "too_large"), false},
      {PlatformError::other(PlatformError::cocoaDomain, 4, "gone"), false},
      {PlatformError::other(PlatformError::cocoaDomain, 260, "gone"), false},
      {PlatformError::other("Other", 4, "other"), true},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(Sharing::isRetryable(cases[i].first), cases[i].second) << i;
}

TEST(ShareOutcomesTest, OneAddressIsAlsoAUrlAndOnlySafeAddressesOpen) {
  ASSERT_TRUE(Sharing::writeToClipboard({QUrl("https://a.example/1")}));
  EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->urls(), QList<QUrl>{QUrl("https://a.example/1")});
  ASSERT_TRUE(Sharing::writeToClipboard({QUrl("https://a.example/1"), QUrl("https://a.example/2")}));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://a.example/1\nhttps://a.example/2");
  EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasUrls());
  EXPECT_TRUE(SharedLink::isOpenable(QUrl("https://a.example/1")));
  EXPECT_TRUE(SharedLink::isOpenable(QUrl("http://127.0.0.1:5000/s")));
  EXPECT_FALSE(SharedLink::isOpenable(QUrl("http://a.example/1")));
  EXPECT_FALSE(SharedLink::isOpenable(QUrl("file:///etc/passwd")));
  EXPECT_FALSE(SharedLink::isOpenable(QUrl("javascript:alert(1)")));
}

}  // namespace
}  // namespace pictavo
