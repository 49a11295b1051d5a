#include "platform/wayland/portal_screen_cast.h"

#include "platform/testing/scratch_user_defaults.h"
#include "platform/wayland/fake_portal.h"

#include <QDBusUnixFileDescriptor>
#include <QDir>

#include <gtest/gtest.h>

#include <future>
#include <unistd.h>

namespace pictavo::wayland {
namespace {

using namespace std::chrono_literals;
using testing::FakePair;
using testing::FakePortal;
using testing::FakeStream;

const QString kCast = QStringLiteral("org.freedesktop.portal.ScreenCast.");
const QString kSessionClose = QStringLiteral("org.freedesktop.portal.Session.Close");

class PortalScreenCastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus_.started());
    ASSERT_TRUE(bus_.servePortal());
    portalBus_ = std::make_unique<PortalBus>(bus_.client());
    FakePortal& portal = bus_.portal();
    portal.on(QStringLiteral("org.freedesktop.DBus.Properties.GetAll"), [](const QDBusMessage& call, const QDBusConnection& bus) {
      QDBusConnection(bus).send(call.createReply(QVariant::fromValue(QVariantMap{
          {QStringLiteral("AvailableSourceTypes"), uint(3)},
          {QStringLiteral("AvailableCursorModes"), uint(7)},
          {QStringLiteral("version"), uint(4)}})));
      return true;
    });
    portal.on(kCast + QStringLiteral("CreateSession"), [this](const QDBusMessage& call, const QDBusConnection& bus) {
      const QString token = FakePortal::optionsOf(call).value(QStringLiteral("session_handle_token")).toString();
      session_ = PortalRequest::requestPath(call.service(), token).replace(QStringLiteral("/request/"), QStringLiteral("/session/"));
      FakePortal::answer(call, bus, 0, {{QStringLiteral("session_handle"), session_}});
      return true;
    });
    portal.on(kCast + QStringLiteral("SelectSources"), [this](const QDBusMessage& call, const QDBusConnection& bus) {
      FakePortal::answer(call, bus, selectResponse_, {});
      return true;
    });
    portal.on(kCast + QStringLiteral("Start"), [](const QDBusMessage& call, const QDBusConnection& bus) {
      const QVariantMap stream{{QStringLiteral("position"), QVariant::fromValue(FakePair{1920, 0})},
                               {QStringLiteral("size"), QVariant::fromValue(FakePair{1280, 1024})},
                               {QStringLiteral("source_type"), uint(1)}};
      FakePortal::answer(call, bus, 0, {{QStringLiteral("streams"), QVariant::fromValue(QList<FakeStream>{{42, stream}})},
                                        {QStringLiteral("restore_token"), QStringLiteral("granted-2")}});
      return true;
    });
    portal.on(kCast + QStringLiteral("OpenPipeWireRemote"), [](const QDBusMessage& call, const QDBusConnection& bus) {
      int ends[2];
      ::pipe(ends);
      QDBusConnection(bus).send(call.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(ends[0]))));
      ::close(ends[0]);
      ::close(ends[1]);
      return true;
    });
  }

  std::variant<ScreenCastPortal::Session, ScreenCastPortal::Failure> start(PortalScreenCast& cast,
                                                                           ScreenCastPortal::Request request) {
    auto answer = std::make_shared<std::promise<std::variant<ScreenCastPortal::Session, ScreenCastPortal::Failure>>>();
    auto future = answer->get_future();
    cast.start(request, [answer](auto result) { answer->set_value(std::move(result)); });
    EXPECT_EQ(future.wait_for(10s), std::future_status::ready);
    return future.get();
  }
  QVariantMap selected(std::size_t index) {
    const auto calls = bus_.portal().messages(kCast + QStringLiteral("SelectSources"));
    return calls.size() > index ? FakePortal::optionsOf(calls[index]) : QVariantMap{};
  }

  testing::PrivateBus bus_;
  std::unique_ptr<PortalBus> portalBus_;
  pictavo::testing::ScratchUserDefaults defaults_{"cast-defaults.json"};
  QString session_;
  uint selectResponse_ = 0;
};

TEST_F(PortalScreenCastTest, GrantedSessionGivesStreamsAndARemoteAndKeepsTheNewToken) {
  defaults_.set(UserDefaults::Value(QStringLiteral("granted-1")), PortalScreenCast::restoreTokenKey);
  PortalScreenCast cast(*portalBus_, defaults_, 5s);
  const auto result = start(cast, {.windows = false, .embedPointer = true});
  ASSERT_TRUE(std::holds_alternative<ScreenCastPortal::Session>(result));
  const auto& session = std::get<ScreenCastPortal::Session>(result);
  EXPECT_GE(session.pipeWireFd, 0);
  ::close(session.pipeWireFd);
  ASSERT_EQ(session.streams.size(), 1u);
  EXPECT_EQ(session.streams[0].nodeId, 42u);
  EXPECT_EQ(session.streams[0].position, QPoint(1920, 0));
  EXPECT_EQ(session.streams[0].size, QSize(1280, 1024));
  EXPECT_EQ(session.streams[0].sourceType, ScreenCastPortal::SourceType::monitor);

  const QVariantMap options = selected(0);
  EXPECT_EQ(options.value(QStringLiteral("types")).toUInt(), 1u);
  EXPECT_EQ(options.value(QStringLiteral("cursor_mode")).toUInt(), 2u);
  EXPECT_EQ(options.value(QStringLiteral("persist_mode")).toUInt(), 2u);
  EXPECT_EQ(options.value(QStringLiteral("restore_token")).toString(), QStringLiteral("granted-1"));
  EXPECT_EQ(defaults_.value(PortalScreenCast::restoreTokenKey), UserDefaults::Value(QStringLiteral("granted-2")));

  // The next start hands the new token back, and windows are offered when asked for.
  PortalScreenCast again(*portalBus_, defaults_, 5s);
  const auto second = start(again, {.windows = true, .embedPointer = false});
  ASSERT_TRUE(std::holds_alternative<ScreenCastPortal::Session>(second));
  ::close(std::get<ScreenCastPortal::Session>(second).pipeWireFd);
  EXPECT_EQ(selected(1).value(QStringLiteral("restore_token")).toString(), QStringLiteral("granted-2"));
  EXPECT_EQ(selected(1).value(QStringLiteral("types")).toUInt(), 3u);
  EXPECT_FALSE(selected(1).contains(QStringLiteral("cursor_mode")));
}

TEST_F(PortalScreenCastTest, RefusalIsCancelledAndTheSessionClosed) {
  selectResponse_ = 1;
  PortalScreenCast cast(*portalBus_, defaults_, 5s);
  const auto result = start(cast, {});
  ASSERT_TRUE(std::holds_alternative<ScreenCastPortal::Failure>(result));
  EXPECT_EQ(std::get<ScreenCastPortal::Failure>(result), ScreenCastPortal::Failure::cancelled);
  ASSERT_TRUE(processEventsUntil([&] { return !bus_.portal().messages(kSessionClose).empty(); }, 5s));
  EXPECT_EQ(bus_.portal().messages(kSessionClose)[0].path(), session_);
  EXPECT_FALSE(defaults_.value(PortalScreenCast::restoreTokenKey));
}

TEST_F(PortalScreenCastTest, SilentPortalTimesOut) {
  bus_.portal().on(kCast + QStringLiteral("SelectSources"), [](const QDBusMessage& call, const QDBusConnection& bus) {
    FakePortal::acknowledge(call, bus);
    return true;
  });
  PortalScreenCast cast(*portalBus_, defaults_, 300ms);
  const auto result = start(cast, {});
  ASSERT_TRUE(std::holds_alternative<ScreenCastPortal::Failure>(result));
  EXPECT_EQ(std::get<ScreenCastPortal::Failure>(result), ScreenCastPortal::Failure::timedOut);
}

TEST_F(PortalScreenCastTest, NoScreenCastIsUnavailable) {
  bus_.portal().on(QStringLiteral("org.freedesktop.DBus.Properties.GetAll"), [](const QDBusMessage& call, const QDBusConnection& bus) {
    QDBusConnection(bus).send(call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"), {}));
    return true;
  });
  PortalScreenCast cast(*portalBus_, defaults_, 5s);
  const auto result = start(cast, {});
  ASSERT_TRUE(std::holds_alternative<ScreenCastPortal::Failure>(result));
  EXPECT_EQ(std::get<ScreenCastPortal::Failure>(result), ScreenCastPortal::Failure::unavailable);
}

TEST_F(PortalScreenCastTest, SessionClosedByTheDesktopIsReportedAndOurCloseReachesIt) {
  PortalScreenCast cast(*portalBus_, defaults_, 5s);
  std::atomic<int> closed = 0;
  cast.setOnClosed([&] { ++closed; });
  const auto result = start(cast, {});
  ASSERT_TRUE(std::holds_alternative<ScreenCastPortal::Session>(result));
  ::close(std::get<ScreenCastPortal::Session>(result).pipeWireFd);
  QDBusMessage signal = QDBusMessage::createSignal(session_, QStringLiteral("org.freedesktop.portal.Session"),
                                                   QStringLiteral("Closed"));
  signal << QVariantMap{};
  bus_.portalSide().send(signal);
  EXPECT_TRUE(processEventsUntil([&] { return closed == 1; }, 5s));
  EXPECT_TRUE(bus_.portal().messages(kSessionClose).empty());  // already closed: nothing to close

  PortalScreenCast other(*portalBus_, defaults_, 5s);
  const auto second = start(other, {});
  ASSERT_TRUE(std::holds_alternative<ScreenCastPortal::Session>(second));
  ::close(std::get<ScreenCastPortal::Session>(second).pipeWireFd);
  other.close();
  ASSERT_TRUE(processEventsUntil([&] { return !bus_.portal().messages(kSessionClose).empty(); }, 5s));
  EXPECT_EQ(bus_.portal().messages(kSessionClose)[0].path(), session_);
}

}  // namespace
}  // namespace pictavo::wayland
