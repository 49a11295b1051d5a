// A password typed into another program's password field while the built `Pictavo` records a GIF with its
// keystroke card: the card never shows it and "events.json" never holds it, while a combination typed
// elsewhere is shown and recorded. The card is read as a user reads it, from the screen through OCR.
#include "app/built_application.h"
#include "app/recording_e2e_support.h"
#include "app/single_instance.h"
#include "app/test_pictures.h"
#include "foundation/settings/app_settings.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/kept_settings.h"
#include "platform/testing/other_x_client.h"
#include "platform/testing/qt_session_bus.h"
#include "platform/testing/removed_paths.h"
#include "platform/x11/secure_input_monitor.h"
#include "recording/session/recording_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

namespace pictavo {
namespace {
// Its own namespace: the display tests are built as one unit.
namespace recording_password {

using namespace std::chrono_literals;
using testsupport::filesNamed;
using testsupport::keyboardTaken;
using Answer = SecureInputMonitor::Answer;

constexpr const char* password = "pyramids";  // no letter of it is in "hello"
constexpr const char* plainWord = "hello";

void xdotool(const QStringList& arguments) { QProcess::execute(QStringLiteral("xdotool"), arguments); }

void waitFor(std::chrono::milliseconds time) {
  processEventsUntil([] { return false; }, time);
}

// The band of the screen where the keystroke card of a full-screen recording stands, above the pill (whose
// own texts would be read too). Read straight from the server: a busy machine takes a second for a picture of the
// whole screen, and the looks must all fall within the GIF's length.
QImage cardBand() {
  static testing::OtherXClient reader;
  const int width = reader.screen()->width_in_pixels, height = reader.screen()->height_in_pixels;
  return reader.screenArea(QRect(width / 2 - 480, height - 400, 960, 328));
}

// The pictures one above the other.
QImage stacked(const std::vector<QImage>& pictures) {
  int width = 1, height = 0;
  for (const QImage& picture : pictures) {
    width = std::max(width, picture.width());
    height += picture.height() + 8;
  }
  QImage sheet(width, std::max(height, 1), QImage::Format_RGB32);
  sheet.fill(Qt::darkGray);
  QPainter painter(&sheet);
  int y = 0;
  for (const QImage& picture : pictures) {
    painter.drawImage(0, y, picture);
    y += picture.height() + 8;
  }
  return sheet;
}

// tesseract started on the pictures; the card is light text on a dark card, so the pictures are read negated.
// Null when a picture could not be written.
std::unique_ptr<QProcess> startReading(const std::vector<QImage>& pictures, const QString& name) {
  const QImage sheet = stacked(pictures);
  const QString path = testing::picturePath(QStringLiteral("recording-password-%1.png").arg(name));
  if (!sheet.save(path)) return nullptr;
  QImage negated = sheet.convertToFormat(QImage::Format_RGB32);
  negated.invertPixels();
  const QString readPath = QDir(QString::fromStdString(AppPaths::applicationSupport().string()))
                               .filePath(QStringLiteral("ocr-%1.png").arg(name));
  if (!negated.save(readPath)) return nullptr;
  auto ocr = std::make_unique<QProcess>();
  ocr->start(QStringLiteral("tesseract"),
             {readPath, QStringLiteral("-"), QStringLiteral("--psm"), QStringLiteral("11")});
  return ocr;
}

// The text a reading started above found, upper case.
QString readText(const std::unique_ptr<QProcess>& ocr) {
  if (!ocr || !ocr->waitForFinished(60'000)) return {};
  return QString::fromUtf8(ocr->readAllStandardOutput()).toUpper();
}

std::vector<std::filesystem::path> filedEvents() {
  return filesNamed(CaptureStore::defaultDirectory(), CaptureFiles::events);
}

// The key texts of every "events.json" filed in the history, and the number of keys its typing runs count.
std::vector<QString> recordedKeys(int& typed) {
  std::vector<QString> keys;
  typed = 0;
  for (const auto& events : filedEvents()) {
    std::ifstream file(events);
    const auto document = nlohmann::json::parse(file, nullptr, false);
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& node) {
      if (node.is_object() && node.contains("t") && node.contains("text") && node["text"].is_string())
        keys.push_back(QString::fromStdString(node["text"].get<std::string>()));
      if (node.is_structured())
        for (const auto& child : node) walk(child);
    };
    walk(document);
    if (document.is_object() && document.contains("typing") && document["typing"].is_array())
      for (const auto& run : document["typing"])
        if (run.is_object() && run.contains("keys") && run["keys"].is_number_integer()) typed += run["keys"].get<int>();
  }
  return keys;
}

bool historyHoldsEvents() { return !filedEvents().empty(); }

struct Seen {
  QString passwordText, plainText, combinationText;
  std::vector<QString> keys;
  int typed = 0;
};

class RecordingPasswordWmTest : public ::testing::Test {
 protected:
  // What this test and its launches set, given back for the next test.
  testing::KeptSettings keptSettings{AppSettings::shared().defaults()};
  // The keys are read from every recording filed: the history starts empty and its recordings go with the test.
  const testing::RemovedPaths ownHistory{{CaptureStore::defaultDirectory()}};
  // The bus goes last, with the fixture.
  void TearDown() override {
    testsupport::endProcess(host_);
    testsupport::endProcess(app_);
  }

  // Records a GIF of the full screen with the keystroke card showing every key, while XTest types the
  // password into the other program's password field, then the plain word and a combination into its plain
  // field. `bus`: the session bus the application and the other program use; none for no accessibility.
  void record(const QString& bus, Seen& run) {
    const QString application = testsupport::builtApplication();
    ASSERT_FALSE(application.isEmpty()) << "the Pictavo executable is not built";
    // Built beside the tests of the recording interface, in the same build folder as the pictures.
    const QString hostPath =
        testing::picturePath(QStringLiteral("src/recording/interface/pictavo_password_field_host"));
    ASSERT_TRUE(QFileInfo(hostPath).isExecutable()) << "the password field host is not built";

    AppSettings& settings = AppSettings::shared();
    RecordingOptions options;
    options.format = RecordingFormat::gif;
    options.countdown = 0;
    options.recordsSystemAudio = false;
    options.microphoneID.reset();
    options.showsKeystrokes = true;
    options.keystrokeScope = KeystrokeScope::all;
    RecordingSettings::setRecordingOptions(settings, options);
    RecordingSettings::setRecordingLastSource(settings, RecordingLastSource{});
    settings.setRecordingShowsQuickOverlay(false);
    settings.setRecordingSavesToFolder(false);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    if (!bus.isEmpty()) environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
    QProcessEnvironment appEnvironment = environment;
    appEnvironment.insert(QStringLiteral("PICTAVO_LOG_STDERR"), QStringLiteral("1"));
    app_.setProcessChannelMode(QProcess::MergedChannels);
    app_.setProcessEnvironment(appEnvironment);
    app_.start(application, {QStringLiteral("--autostart")});
    ASSERT_TRUE(app_.waitForStarted(30'000));
    const auto output = [&] { return QString::fromLocal8Bit(app_.readAll()).toStdString(); };
    ASSERT_TRUE(processEventsUntil([] { return std::filesystem::exists(SingleInstance::socketPath()); }, 60s))
        << output();

    QProcessEnvironment hostEnvironment = environment;
    hostEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    hostEnvironment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
    hostEnvironment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    hostEnvironment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("0"));
    host_.setProcessEnvironment(hostEnvironment);
    host_.start(hostPath, {QStringLiteral("--on-command")});
    ASSERT_TRUE(host_.waitForStarted(10'000));
    std::uint32_t hostProcess = 0;
    QString hostWindow;
    ASSERT_TRUE(processEventsUntil(
        [&] {
          while (host_.canReadLine()) {
            const QString line = QString::fromUtf8(host_.readLine()).trimmed();
            if (line.startsWith(QStringLiteral("ready "))) hostProcess = line.mid(6).toUInt();
            if (line.startsWith(QStringLiteral("window "))) hostWindow = line.mid(7);
          }
          return hostProcess != 0 && !hostWindow.isEmpty();
        },
        20s));

    // The test listens as the application does, to know when the other program's focus has been reported.
    std::unique_ptr<SecureInputMonitor> monitor;
    if (!bus.isEmpty()) {
      qputenv("DBUS_SESSION_BUS_ADDRESS", bus.toUtf8());
      monitor = SecureInputMonitor::start();
      ASSERT_TRUE(processEventsUntil([&] { return monitor->isListening(); }, 15s)) << "no accessibility bus";
    }
    const auto focus = [&](const char* field, Answer expected) {
      xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), hostWindow});
      host_.write(QByteArray(field) + '\n');
      // The other program says so once the field has the focus.
      const QByteArray focused = QByteArray("focus ") + field;
      ASSERT_TRUE(processEventsUntil(
          [&] {
            while (host_.canReadLine())
              if (host_.readLine().trimmed() == focused) return true;
            return false;
          },
          15s))
          << field;
      if (monitor) {
        ASSERT_TRUE(processEventsUntil([&] { return monitor->answer(hostProcess) == expected; }, 15s)) << field;
        waitFor(1500ms);  // the application hears of it on its own connection
      }
    };

    // The shortcut is pressed once the application holds it (once its launch has settled), and Return once the
    // selection holds the keyboard.
    ASSERT_TRUE(testsupport::pressShortcut(QStringLiteral("super+alt+m"))) << "the shortcut was never taken\n"
                                                                           << output();
    ASSERT_TRUE(processEventsUntil(keyboardTaken, 30s)) << "the selection did not open\n" << output();
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(processEventsUntil(testsupport::recordingBeingWritten, 60s)) << output();
    waitFor(2s);

    ASSERT_NO_FATAL_FAILURE(focus("password", Answer::secure));
    std::vector<QImage> passwordShots;
    for (const char* letter = password; *letter; ++letter) {
      xdotool({QStringLiteral("key"), QString(QChar::fromLatin1(*letter))});
      waitFor(300ms);
      passwordShots.push_back(cardBand());
    }
    // A busy machine draws the card late: looks over two and a half seconds while it stands.
    const auto cardShots = [] {
      std::vector<QImage> shots;
      for (int look = 0; look < 8; ++look) {
        waitFor(300ms);
        shots.push_back(cardBand());
      }
      return shots;
    };
    ASSERT_NO_FATAL_FAILURE(focus("plain", Answer::notSecure));
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("120"), QString::fromLatin1(plainWord)});
    const std::vector<QImage> plainShots = cardShots();
    waitFor(2s);  // the card has gone
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+4")});
    const std::vector<QImage> combinationShots = cardShots();

    xdotool({QStringLiteral("key"), QStringLiteral("super+alt+m")});
    // Filed once the GIF is made, which a busy machine takes minutes for in this build; within the time each test
    // is given, so that a late GIF fails with the application's log.
    ASSERT_TRUE(processEventsUntil(historyHoldsEvents, 200s)) << output();

    const QString kind = bus.isEmpty() ? QStringLiteral("without-bus") : QStringLiteral("with-bus");
    // The three readings run side by side.
    const std::unique_ptr<QProcess> typedReading = startReading(passwordShots, kind + QStringLiteral("-typed"));
    const std::unique_ptr<QProcess> plainReading = startReading(plainShots, kind + QStringLiteral("-plain"));
    const std::unique_ptr<QProcess> combinationReading =
        startReading(combinationShots, kind + QStringLiteral("-combination"));
    run.passwordText = readText(typedReading);
    run.plainText = readText(plainReading);
    run.combinationText = readText(combinationReading);
    run.keys = recordedKeys(run.typed);
  }

  // Neither the card nor the recorded keys hold any part of the password.
  static void expectNoPassword(const Seen& run) {
    const QString secret = QString::fromLatin1(password).toUpper();
    for (qsizetype i = 0; i + 3 <= secret.size(); ++i)
      EXPECT_FALSE(run.passwordText.contains(secret.mid(i, 3))) << run.passwordText.toStdString();
    for (const QString& key : run.keys) {
      EXPECT_FALSE(key.size() == 1 && secret.contains(key.toUpper())) << key.toStdString();
      EXPECT_FALSE(key.toUpper().contains(secret)) << key.toStdString();
    }
  }

  static bool recorded(const Seen& run, const QString& text) {
    return std::find(run.keys.begin(), run.keys.end(), text) != run.keys.end();
  }

  testsupport::PrivateSessionBus bus_;
  QProcess app_;
  QProcess host_;
};

TEST_F(RecordingPasswordWmTest, APasswordReachesNeitherTheCardNorTheEventsWhileOtherKeysDo) {
  const QString bus = bus_.start();
  ASSERT_FALSE(bus.isEmpty()) << "no session bus";
  // libdbus reads the session bus's address once a process, and QtDBus's session bus comes from it: after
  // another test's bus (or none) this process's own monitor can never reach this one.
  qputenv("DBUS_SESSION_BUS_ADDRESS", bus.toUtf8());
  if (!testing::isQtSessionBus(bus)) GTEST_SKIP() << "this process's libdbus keeps the session bus an earlier test met";
  Seen run;
  ASSERT_NO_FATAL_FAILURE(record(bus, run));
  expectNoPassword(run);
  // Typing the accessibility bus vouches for is shown and recorded; so is a combination.
  EXPECT_TRUE(run.plainText.contains(QStringLiteral("HELLO"))) << run.plainText.toStdString();
  for (const QChar letter : QStringLiteral("HELO")) EXPECT_TRUE(recorded(run, QString(letter))) << letter.toLatin1();
  EXPECT_TRUE(run.combinationText.contains(QStringLiteral("CTRL+SHIFT+4"))) << run.combinationText.toStdString();
  EXPECT_TRUE(recorded(run, QStringLiteral("Ctrl+Shift+4")));
  EXPECT_EQ(run.typed, 5) << "the password's keys do not even count as typing";
}

TEST_F(RecordingPasswordWmTest, WithoutAnAccessibilityBusOnlyCombinationsAreShownAndRecorded) {
  Seen run;
  ASSERT_NO_FATAL_FAILURE(record({}, run));
  expectNoPassword(run);
  EXPECT_FALSE(run.plainText.contains(QStringLiteral("HELLO"))) << run.plainText.toStdString();
  for (const QChar letter : QStringLiteral("HELO")) EXPECT_FALSE(recorded(run, QString(letter))) << letter.toLatin1();
  EXPECT_TRUE(run.combinationText.contains(QStringLiteral("CTRL+SHIFT+4"))) << run.combinationText.toStdString();
  EXPECT_TRUE(recorded(run, QStringLiteral("Ctrl+Shift+4")));
  EXPECT_EQ(run.typed, 13) << "typing still counts, without its text";
}

}  // namespace recording_password
}  // namespace
}  // namespace pictavo
