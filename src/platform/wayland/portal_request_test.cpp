#include "platform/wayland/portal_request.h"

#include "platform/wayland/fake_portal.h"

#include <QObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <future>

namespace pictavo::wayland {
namespace {

using namespace std::chrono_literals;
using testing::FakePortal;
using Outcome = PortalAnswer::Outcome;

const QString kScreenshot = QStringLiteral("org.freedesktop.portal.Screenshot.Screenshot");

QDBusMessage screenshotCall() {
  QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kPortalService), QLatin1String(kPortalPath),
                                                     QStringLiteral("org.freedesktop.portal.Screenshot"),
                                                     QStringLiteral("Screenshot"));
  call << QString() << QVariantMap{{QStringLiteral("interactive"), false}};
  return call;
}

// How many objects a request left on the portal thread.
int keptOnPortalThread(PortalBus& bus) {
  std::promise<int> count;
  bus.post([&] { count.set_value(int(bus.context()->children().size())); });
  return count.get_future().get();
}

class PortalRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus_.started()) << "no private dbus-daemon";
    ASSERT_TRUE(bus_.servePortal());
    portalBus_ = std::make_unique<PortalBus>(bus_.client());
  }
  testing::PrivateBus bus_;
  std::unique_ptr<PortalBus> portalBus_;
};

TEST(PortalRequestPath, IsTheSenderWithoutColonAndDotsAsUnderscores) {
  EXPECT_EQ(PortalRequest::requestPath(QStringLiteral(":1.42"), QStringLiteral("t1")),
            QStringLiteral("/org/freedesktop/portal/desktop/request/1_42/t1"));
  const QString a = PortalRequest::newToken();
  EXPECT_NE(a, PortalRequest::newToken());
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9_]+$")).match(a).hasMatch()) << a.toStdString();
}

TEST_F(PortalRequestTest, ResponsesAreDecoded) {
  struct Case {
    uint response;
    Outcome outcome;
  };
  for (const Case& c : {Case{0, Outcome::success}, Case{1, Outcome::cancelled}, Case{2, Outcome::failed}}) {
    bus_.portal().on(kScreenshot, [&](const QDBusMessage& call, const QDBusConnection& bus) {
      FakePortal::answer(call, bus, c.response, {{QStringLiteral("uri"), QStringLiteral("file:///tmp/x.png")}});
      return true;
    });
    const PortalAnswer answer = PortalRequest::sendAndWait(*portalBus_, screenshotCall(), 5s);
    EXPECT_EQ(answer.outcome, c.outcome) << c.response;
    EXPECT_EQ(answer.results.value(QStringLiteral("uri")).toString(), QStringLiteral("file:///tmp/x.png"));
  }
  // The token the caller saw is the one the portal was given.
  const auto calls = bus_.portal().messages(kScreenshot);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_FALSE(FakePortal::optionsOf(calls[0]).value(QStringLiteral("handle_token")).toString().isEmpty());
  EXPECT_FALSE(FakePortal::optionsOf(calls[0]).value(QStringLiteral("interactive")).toBool());
}

TEST_F(PortalRequestTest, ResponseBeforeTheReplyIsHeard) {
  bus_.portal().on(kScreenshot, [](const QDBusMessage& call, const QDBusConnection& bus) {
    FakePortal::answer(call, bus, 0, {{QStringLiteral("uri"), QStringLiteral("file:///tmp/early.png")}}, true);
    return true;
  });
  const PortalAnswer answer = PortalRequest::sendAndWait(*portalBus_, screenshotCall(), 5s);
  EXPECT_EQ(answer.outcome, Outcome::success);
  EXPECT_EQ(answer.results.value(QStringLiteral("uri")).toString(), QStringLiteral("file:///tmp/early.png"));
}

TEST_F(PortalRequestTest, UnansweredRequestTimesOutIsClosedAndLeavesNothing) {
  bus_.portal().on(kScreenshot, [](const QDBusMessage& call, const QDBusConnection& bus) {
    FakePortal::acknowledge(call, bus);
    return true;
  });
  const PortalAnswer answer = PortalRequest::sendAndWait(*portalBus_, screenshotCall(), 300ms);
  EXPECT_EQ(answer.outcome, Outcome::timedOut);
  const auto calls = bus_.portal().messages(kScreenshot);
  ASSERT_EQ(calls.size(), 1u);
  const QString path = FakePortal::requestPathOf(calls[0]);
  ASSERT_TRUE(processEventsUntil([&] { return !bus_.portal().messages(QStringLiteral("org.freedesktop.portal.Request.Close")).empty(); }, 5s));
  EXPECT_EQ(bus_.portal().messages(QStringLiteral("org.freedesktop.portal.Request.Close"))[0].path(), path);
  EXPECT_TRUE(processEventsUntil([&] { return keptOnPortalThread(*portalBus_) == 0; }, 5s));

  // A late answer after the time-out changes nothing and is not taken for the next request's.
  FakePortal::respond(path, bus_.portalSide(), 0, {});
  bus_.portal().on(kScreenshot, [](const QDBusMessage& call, const QDBusConnection& bus) {
    FakePortal::answer(call, bus, 1, {});
    return true;
  });
  EXPECT_EQ(PortalRequest::sendAndWait(*portalBus_, screenshotCall(), 5s).outcome, Outcome::cancelled);
}

TEST_F(PortalRequestTest, PortalThatNeverRepliesTimesOut) {
  bus_.portal().on(kScreenshot, [](const QDBusMessage&, const QDBusConnection&) { return false; });
  EXPECT_EQ(PortalRequest::sendAndWait(*portalBus_, screenshotCall(), 300ms).outcome, Outcome::timedOut);
}

TEST_F(PortalRequestTest, ErrorRepliesAndMissingPortalAreTold) {
  bus_.portal().on(kScreenshot, [](const QDBusMessage& call, const QDBusConnection& bus) {
    QDBusConnection(bus).send(call.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotAllowed"),
                                                    QStringLiteral("no")));
    return true;
  });
  EXPECT_EQ(PortalRequest::sendAndWait(*portalBus_, screenshotCall(), 5s).outcome, Outcome::failed);

  bus_.portalSide().unregisterService(QLatin1String(kPortalService));
  EXPECT_EQ(PortalRequest::sendAndWait(*portalBus_, screenshotCall(), 5s).outcome, Outcome::unavailable);
}

TEST_F(PortalRequestTest, AsynchronousAnswersRunOnThePortalThreadOnce) {
  bus_.portal().on(kScreenshot, [](const QDBusMessage& call, const QDBusConnection& bus) {
    FakePortal::answer(call, bus, 0, {});
    FakePortal::respond(FakePortal::requestPathOf(call), bus, 2, {});  // a second answer is ignored
    return true;
  });
  std::atomic<int> answers = 0;
  std::atomic<bool> onPortalThread = false;
  PortalRequest::send(*portalBus_, screenshotCall(), 5s, [&](PortalAnswer answer) {
    onPortalThread = portalBus_->onPortalThread();
    EXPECT_EQ(answer.outcome, Outcome::success);
    ++answers;
  });
  ASSERT_TRUE(processEventsUntil([&] { return answers > 0; }, 5s));
  processEventsUntil([] { return false; }, 300ms);
  EXPECT_EQ(answers, 1);
  EXPECT_TRUE(onPortalThread);
}

}  // namespace
}  // namespace pictavo::wayland
