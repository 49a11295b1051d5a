#include "platform/wayland/portal_open_file.h"

#include "platform/wayland/fake_portal.h"

#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>

#include <sys/stat.h>

namespace pictavo::wayland {
namespace {

using Outcome = PortalAnswer::Outcome;

Outcome askedFor(PortalBus& bus, const std::filesystem::path& file) {
  std::promise<Outcome> answered;
  PortalOpenFile::ask(bus, file, [&answered](Outcome outcome) { answered.set_value(outcome); });
  std::future<Outcome> outcome = answered.get_future();
  processEventsUntil([&] { return outcome.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                     std::chrono::seconds(10));
  return outcome.wait_for(std::chrono::seconds(0)) == std::future_status::ready ? outcome.get() : Outcome::timedOut;
}

std::filesystem::path madeFile(const QTemporaryDir& folder) {
  const std::filesystem::path file = folder.filePath(QStringLiteral("Shot.png")).toStdString();
  QFile made(QString::fromStdString(file.string()));
  if (made.open(QIODevice::WriteOnly)) made.write("picture");
  return file;
}

// The portal is asked to let the user choose, for the very file; the user's choice and refusal come back as
// they are, and a file that cannot be read is not asked for.
TEST(PortalOpenFileTest, TheChooserIsAskedForTheFileAndItsAnswerComesBack) {
  QTemporaryDir folder;
  const std::filesystem::path file = madeFile(folder);
  testing::PrivateBus bus;
  ASSERT_TRUE(bus.started());
  ASSERT_TRUE(bus.servePortal());
  PortalBus portalBus(bus.client());
  ino_t handed = 0;
  for (const uint response : {0u, 1u}) {
    bus.portal().on(QStringLiteral("org.freedesktop.portal.OpenURI.OpenFile"),
                    [&](const QDBusMessage& call, const QDBusConnection& connection) {
      struct stat info {};
      if (::fstat(call.arguments().value(1).value<QDBusUnixFileDescriptor>().fileDescriptor(), &info) == 0)
        handed = info.st_ino;
      testing::FakePortal::answer(call, connection, response, {});
      return true;
    });
    EXPECT_EQ(askedFor(portalBus, file), response == 0 ? Outcome::success : Outcome::cancelled);
  }
  const auto calls = bus.portal().messages(QStringLiteral("org.freedesktop.portal.OpenURI.OpenFile"));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(testing::FakePortal::optionsOf(calls[0]).value(QStringLiteral("ask")), QVariant(true));
  struct stat own {};
  ASSERT_EQ(::stat(file.c_str(), &own), 0);
  EXPECT_EQ(handed, own.st_ino);

  EXPECT_EQ(askedFor(portalBus, folder.filePath(QStringLiteral("gone.png")).toStdString()), Outcome::failed);
}

// A desktop without the portal: none could ask, and the caller opens the file itself.
TEST(PortalOpenFileTest, WithoutAPortalNoneCouldAsk) {
  QTemporaryDir folder;
  testing::PrivateBus bus;
  ASSERT_TRUE(bus.started());
  PortalBus portalBus(bus.client());
  EXPECT_EQ(askedFor(portalBus, madeFile(folder)), Outcome::unavailable);
}

}  // namespace
}  // namespace pictavo::wayland
