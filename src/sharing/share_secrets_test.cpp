#include "sharing/share_secrets.h"

#include "platform/dispatch/dispatch_queue.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/kept_environment.h"
#include "sharing/share_test_support.h"

#include <QProcess>

#include <csignal>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// A session bus of the test's own with a keyring daemon on it, unlocked with a password nobody is asked for.
class PrivateKeyring {
 public:
  PrivateKeyring() : keptEnvironment_({"DBUS_SESSION_BUS_ADDRESS"}) {
    bus_.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!bus_.waitForStarted(10'000)) return;
    processEventsUntil([&] { return bus_.canReadLine(); }, std::chrono::seconds(10));
    address_ = QString::fromUtf8(bus_.readLine()).trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    keyring_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    keyring_.start(QStringLiteral("gnome-keyring-daemon"),
                   {QStringLiteral("--unlock"), QStringLiteral("--components=secrets"), QStringLiteral("--foreground")});
    if (!keyring_.waitForStarted(10'000)) return;
    keyring_.write("test");
    keyring_.closeWriteChannel();
    processEventsUntil([] { return KeychainSecrets::serviceAnswers(); }, std::chrono::seconds(20));
  }
  ~PrivateKeyring() {
    resume();
    for (QProcess* process : {&keyring_, &bus_}) {
      process->terminate();
      if (!process->waitForFinished(10'000)) process->kill();
    }
  }
  bool answers() const { return KeychainSecrets::serviceAnswers(); }
  // Stops the keyring daemon in its tracks, as one waiting for an unlock prompt, and lets it go on.
  void pause() { ::kill(pid_t(keyring_.processId()), SIGSTOP); }
  void resume() { ::kill(pid_t(keyring_.processId()), SIGCONT); }

  // What another program finds under the same attributes: `verb` "lookup" gives the secret, "search" the items.
  static QString secretTool(const char* verb, const QString& account) {
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), {QString::fromLatin1(verb), QStringLiteral("service"),
                                               QStringLiteral("Pictavo Cloud"), QStringLiteral("account"), account});
    tool.waitForFinished(20'000);
    return QString::fromUtf8(tool.readAllStandardOutput());
  }
  static QString lookUp(const QString& account) { return secretTool("lookup", account); }
  static QString label(const QString& account) {
    for (const QString& line : secretTool("search", account).split(QLatin1Char('\n')))
      if (line.startsWith(QLatin1String("label = "))) return line.mid(8);
    return {};
  }

 private:
  testing::KeptEnvironment keptEnvironment_;
  QProcess bus_;
  QProcess keyring_;
  QString address_;
};

TEST(ShareSecretsTest, WithoutASecretServiceSecretsStayInMemory) {
  const testing::KeptEnvironment keptEnvironment{"DBUS_SESSION_BUS_ADDRESS"};
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  EXPECT_FALSE(KeychainSecrets::serviceAnswers());
  const auto secrets = ShareSecrets::standard();
  EXPECT_EQ(dynamic_cast<KeychainSecrets*>(secrets.get()), nullptr);
  EXPECT_TRUE(testing::writeNow(*secrets, "", "install"));
  EXPECT_EQ(testing::readNow(*secrets, "install"), "");
}

// One keyring for every test that needs one: GLib keeps the first session bus it reached for the life of the
// process, so tests that share one would not reach a second keyring on a bus of its own.
class ShareKeyringTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { keyring_ = new PrivateKeyring; }
  static void TearDownTestSuite() {
    delete keyring_;
    keyring_ = nullptr;
  }
  PrivateKeyring& keyring = *keyring_;

 private:
  static inline PrivateKeyring* keyring_ = nullptr;
};

TEST_F(ShareKeyringTest, TheDesktopKeyringHoldsTokensThatOtherProgramsRead) {
  ASSERT_TRUE(keyring.answers());
  const auto secrets = ShareSecrets::standard();
  ASSERT_NE(dynamic_cast<KeychainSecrets*>(secrets.get()), nullptr);

  EXPECT_FALSE(testing::readNow(*secrets, "share.abc"));
  EXPECT_TRUE(testing::writeNow(*secrets, "token-1", "share.abc"));
  EXPECT_EQ(PrivateKeyring::lookUp("share.abc"), "token-1");
  EXPECT_EQ(PrivateKeyring::label("share.abc"), "Pictavo Cloud");

  // Replacing keeps the one item and its label.
  EXPECT_TRUE(testing::writeNow(*secrets, QStringLiteral("tökén-2"), "share.abc"));
  EXPECT_EQ(testing::readNow(*secrets, "share.abc"), QStringLiteral("tökén-2"));
  EXPECT_EQ(PrivateKeyring::lookUp("share.abc"), QStringLiteral("tökén-2"));

  secrets->delete_("share.abc");
  secrets->delete_("share.never");
  EXPECT_FALSE(testing::readNow(*secrets, "share.abc"));
  EXPECT_EQ(PrivateKeyring::lookUp("share.abc"), "");
}

TEST_F(ShareKeyringTest, NewItemsAreLabelledWithTheServiceTheirTokensOpen) {
  ASSERT_TRUE(keyring.answers());
  const auto secrets = ShareSecrets::standard(QStringLiteral("links.example.org"));
  ASSERT_NE(dynamic_cast<KeychainSecrets*>(secrets.get()), nullptr);
  EXPECT_TRUE(testing::writeNow(*secrets, "token-1", "share.labelled"));
  EXPECT_EQ(PrivateKeyring::lookUp("share.labelled"), "token-1");
  EXPECT_EQ(PrivateKeyring::label("share.labelled"), "links.example.org");
  secrets->delete_("share.labelled");
}

TEST_F(ShareKeyringTest, AKeyringThatDoesNotAnswerNeverHoldsTheInterfaceThread) {
  ASSERT_TRUE(keyring.answers());
  const auto secrets = ShareSecrets::standard();
  ASSERT_TRUE(testing::writeNow(*secrets, "token-1", "share.abc"));
  keyring.pause();
  std::optional<bool> stored;
  std::optional<std::optional<QString>> found;
  secrets->write("token-2", "share.abc", [&](bool done) { stored = done; });
  secrets->read("share.abc", [&](std::optional<QString> value) { found = value; });
  bool turned = false;
  MainQueue::async([&] { turned = true; });
  ASSERT_TRUE(processEventsUntil([&] { return turned; }, std::chrono::seconds(5)));
  EXPECT_FALSE(stored);
  EXPECT_FALSE(found);
  keyring.resume();
  // Answered in the order asked: the read sees the store it followed.
  ASSERT_TRUE(processEventsUntil([&] { return found.has_value(); }));
  EXPECT_EQ(stored, true);
  EXPECT_EQ(*found, "token-2");
  secrets->delete_("share.abc");
}

}  // namespace
}  // namespace pictavo
