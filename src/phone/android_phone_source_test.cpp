#include "phone/android_phone_source.h"

#include "phone/phone_test_tools.h"
#include "platform/testing/event_loop.h"

#include <QBuffer>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>

namespace pictavo::testing {
namespace {

QByteArray png(QSize size, QColor color = Qt::red) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return buffer.data();
}

PhoneDevice android(const QString& serial, const QString& name, bool ready = true,
                    PhoneDevice::Connection connection = PhoneDevice::Connection::usb) {
  return {
      QStringLiteral("adb:") + serial, name, PhoneDevice::Kind::android, connection, ready, std::nullopt, std::nullopt};
}

TEST(AdbListing, ParsesDevicesAndPendingStates) {
  struct Case {
    const char* text;
    std::vector<PhoneDevice> ready;
    std::map<QString, QString> pending;
  };
  const Case cases[] = {
      {"List of devices attached\n* daemon started successfully\n\n", {}, {}},
      {"R58M1\tdevice usb:1-1 product:beyond1 model:SM_G973F device:beyond1 transport_id:1\n",
       {android("R58M1", "SM G973F")},
       {}},
      {"R58M1 device usb:1-1 device:beyond1\n", {android("R58M1", "beyond1")}, {}},
      {"R58M1 device usb:1-1\n", {android("R58M1", "R58M1")}, {}},
      {"192.168.1.20:5555 device model:Pixel_8\r\nadb-1A._adb-tls-connect._tcp device model:P\n",
       {android("192.168.1.20:5555", "Pixel 8", true, PhoneDevice::Connection::network),
        android("adb-1A._adb-tls-connect._tcp", "P", true, PhoneDevice::Connection::network)},
       {}},
      {"AB12 unauthorized usb:1-2 transport_id:3\nCD34 offline\n",
       {android("AB12", "Android phone", false)},
       {{"AB12", "unauthorized"}, {"CD34", "offline"}}},
  };
  for (const Case& c : cases) {
    const auto listing = AndroidPhoneSource::parseDevices(QString::fromUtf8(c.text));
    EXPECT_EQ(listing.ready, c.ready) << c.text;
    EXPECT_EQ(listing.pending, c.pending) << c.text;
  }
}

TEST(AdbListing, ParsesTheDensityOverrideFirst) {
  struct Case {
    const char* text;
    std::optional<double> density;
  };
  const Case cases[] = {
      {"Physical density: 440\nOverride density: 400\n", 400},
      {"Physical density: 440\n", 440},
      {"Physical density: 0\n", std::nullopt},
      {"Physical density: many\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AndroidPhoneSource::parseDensity(QString::fromUtf8(c.text)), c.density) << c.text;
}

// Answers each command from a table, holding the answers of commands named in `held` until released.
class FakeAdb final : public AdbRunner {
 public:
  std::optional<QString> path = QStringLiteral("/usr/bin/adb");
  std::function<std::expected<QByteArray, AdbError>(const QStringList&)> answer;
  std::vector<QStringList> calls;
  std::vector<std::pair<QStringList, Completion>> heldCalls;
  bool holdScreenshots = false;

  std::optional<QString> adbPath() const override { return path; }
  void run(const QStringList& arguments, double, std::size_t, Completion completion) override {
    calls.push_back(arguments);
    if (holdScreenshots && arguments.contains(QStringLiteral("screencap"))) {
      heldCalls.emplace_back(arguments, std::move(completion));
      return;
    }
    completion(answer(arguments));
  }
  std::expected<std::shared_ptr<AdbTask>, AdbError> start(const QStringList&, std::function<void(int)>) override {
    return std::unexpected(AdbError{AdbError::Kind::missing, {}});
  }
};

class AndroidSource : public ::testing::Test {
 protected:
  std::shared_ptr<FakeAdb> adb = std::make_shared<FakeAdb>();
  QByteArray listing = "List of devices attached\n";
  QSize screen{1080, 2400};
  std::vector<std::string> events;

  std::unique_ptr<AndroidPhoneSource> make() {
    adb->answer = [this](const QStringList& arguments) -> std::expected<QByteArray, AdbError> {
      if (arguments.first() == QLatin1String("devices")) return listing;
      if (arguments.contains(QStringLiteral("density"))) return QByteArray("Physical density: 420\n");
      if (arguments.contains(QStringLiteral("screencap"))) return png(screen);
      return QByteArray();
    };
    auto source = std::make_unique<AndroidPhoneSource>(adb, 3600, 3600);
    EXPECT_TRUE(processEventsUntil([&] { return !source->isListing(); }));
    source->onDevicesChanged = [this] { events.push_back("devices"); };
    source->onVideoSizeChanged = [this] { events.push_back("size"); };
    source->onError = [this](PhoneError error) { events.push_back("error " + std::to_string(int(error.kind))); };
    return source;
  }

  // A new listing, read to the end.
  void relist(AndroidPhoneSource& source) {
    source.refresh();
    EXPECT_TRUE(processEventsUntil([&] { return !source.isListing(); }));
  }

  std::optional<PhoneError> show(AndroidPhoneSource& source, const PhoneDevice& device) {
    std::optional<std::optional<PhoneError>> result;
    source.show(device, [&](std::optional<PhoneError> error) { result = error; });
    EXPECT_TRUE(processEventsUntil([&] { return result.has_value(); }));
    return result.value_or(PhoneError{});
  }
};

TEST_F(AndroidSource, TellsTheOwnerOnlyOfChangedListings) {
  auto source = make();  // the first, empty, listing changes nothing
  EXPECT_TRUE(events.empty());
  listing = "List of devices attached\nR58M1 offline\n";
  relist(*source);
  listing = "List of devices attached\nR58M1 device model:SM_G973F\n";
  relist(*source);
  relist(*source);
  EXPECT_EQ(events, (std::vector<std::string>{"devices", "devices"}));
  EXPECT_EQ(source->devices(), std::vector<PhoneDevice>{android("R58M1", "SM G973F")});
}

TEST_F(AndroidSource, ShowingLearnsTheScreenAndKeepsItAcrossListings) {
  listing = "List of devices attached\nR58M1 device model:Pixel\n";
  auto source = make();
  events.clear();
  EXPECT_EQ(show(*source, source->devices().front()), std::nullopt);
  EXPECT_EQ(source->videoSize(), screen);
  EXPECT_EQ(events, (std::vector<std::string>{"devices", "size"}));
  EXPECT_EQ(source->devices().front().pixelSize, screen);
  EXPECT_DOUBLE_EQ(source->devices().front().scale.value_or(0), 420.0 / 160);
  EXPECT_EQ(adb->calls[1], (QStringList{"-s", "R58M1", "exec-out", "screencap", "-p"}));
  relist(*source);
  EXPECT_EQ(source->devices().front().pixelSize, screen);
}

TEST_F(AndroidSource, ShowFailsForPhonesThatCannotBeShown) {
  listing = "List of devices attached\nAB12 unauthorized\nR58M1 device\n";
  auto source = make();
  EXPECT_EQ(show(*source, source->devices()[0]), (PhoneError{PhoneError::Kind::notAuthorized, {}}));
  struct Case {
    AdbError error;
    PhoneError expected;
  };
  const Case cases[] = {
      {AdbError::failed(QStringLiteral("error: device unauthorized.")), {PhoneError::Kind::notAuthorized, {}}},
      {AdbError::failed(QStringLiteral("error: device 'R58M1' not found")), {PhoneError::Kind::disconnected, {}}},
      {AdbError{AdbError::Kind::timedOut, {}}, {PhoneError::Kind::failed, "The phone didn't answer in time."}},
      {AdbError::failed(QStringLiteral("error: closed")), {PhoneError::Kind::failed, "error: closed"}},
  };
  for (const Case& c : cases) {
    adb->answer = [&](const QStringList& arguments) -> std::expected<QByteArray, AdbError> {
      if (arguments.contains(QStringLiteral("screencap"))) return std::unexpected(c.error);
      return QByteArray();
    };
    EXPECT_EQ(show(*source, source->devices()[1]), c.expected);
    EXPECT_EQ(source->deviceRecording(), nullptr);
  }
  adb->answer = [](const QStringList&) -> std::expected<QByteArray, AdbError> { return QByteArray("not a picture"); };
  EXPECT_EQ(show(*source, source->devices()[1]),
            (PhoneError{PhoneError::Kind::failed, QStringLiteral("The phone stopped sending its screen.")}));
  adb->path.reset();
  EXPECT_EQ(show(*source, source->devices()[1]),
            (PhoneError{PhoneError::Kind::failed, QStringLiteral("adb isn't installed.")}));
}

TEST_F(AndroidSource, ANewerShowDropsTheOlderOnesFirstScreenshot) {
  listing = "List of devices attached\nA1 device\nB2 device\n";
  auto source = make();
  adb->holdScreenshots = true;
  int firstCalls = 0;
  std::optional<std::optional<PhoneError>> second;
  source->show(source->devices()[0], [&](std::optional<PhoneError>) { ++firstCalls; });
  source->show(source->devices()[1], [&](std::optional<PhoneError> e) { second = e; });
  for (auto& [arguments, completion] : adb->heldCalls) completion(png(screen));
  ASSERT_TRUE(processEventsUntil([&] { return second.has_value(); }));
  EXPECT_EQ(*second, std::nullopt);
  EXPECT_EQ(firstCalls, 0);
}

TEST_F(AndroidSource, ThePhoneLeavingTheListingHidesItAndReportsItFirst) {
  listing = "List of devices attached\nR58M1 device\n";
  auto source = make();
  ASSERT_EQ(show(*source, source->devices().front()), std::nullopt);
  events.clear();
  listing = "List of devices attached\nR58M1 unauthorized\n";  // still listed: not gone
  relist(*source);
  EXPECT_EQ(events, std::vector<std::string>{"devices"});
  EXPECT_TRUE(source->preview().isNull() == false);
  events.clear();
  listing = "List of devices attached\n";
  relist(*source);
  EXPECT_EQ(events,
            (std::vector<std::string>{"error " + std::to_string(int(PhoneError::Kind::disconnected)), "devices"}));
  EXPECT_TRUE(source->preview().isNull());
  EXPECT_EQ(source->videoSize(), QSize());
}

TEST_F(AndroidSource, CaptureFrameWithoutAPhoneAnswersAtOnce) {
  auto source = make();
  std::optional<std::optional<QImage>> frame;
  source->captureFrame([&](std::optional<QImage> image) { frame = image; });
  ASSERT_TRUE(frame.has_value());
  EXPECT_FALSE(frame->has_value());
}

// The real runner against a fake adb script: listing, mirror, and an on-phone recording copied over.
class AndroidOverFakeAdb : public ::testing::Test {
 protected:
  FakeTools tools;

  void SetUp() override {
    QFile shot(tools.path(QStringLiteral("screen.png")));
    ASSERT_TRUE(shot.open(QIODevice::WriteOnly));
    shot.write(png(QSize(1170, 2532), Qt::blue));
    shot.close();
    QFile movie(tools.path(QStringLiteral("movie.mp4")));
    ASSERT_TRUE(movie.open(QIODevice::WriteOnly));
    movie.write("movie bytes");
    movie.close();
  }

  static bool showFirstPhone(AndroidPhoneSource& source) {
    if (!processEventsUntil([&] { return !source.devices().empty(); })) return false;
    std::optional<std::optional<PhoneError>> shown;
    source.show(source.devices().front(), [&](std::optional<PhoneError> error) { shown = error; });
    return processEventsUntil([&] { return shown.has_value(); }) && !shown->has_value();
  }

  static constexpr const char* recordsUntilStopped =
      R"sh(echo $$ > "$dir/recorder.pid"; trap 'exit 0' INT; while :; do sleep 0.05; done)sh";
  static constexpr const char* stopsTheRecorder = R"sh(kill -INT "$(cat "$dir/recorder.pid")")sh";

  // `pull`, the phone's recorder and the command that ends it, as shell commands.
  void writeAdb(const QString& pull, const char* recorder = recordsUntilStopped,
                const char* ending = stopsTheRecorder) {
    tools.write(QStringLiteral("adb"),
                QStringLiteral(R"sh(dir='%1'
case "$*" in
  "devices -l") printf 'List of devices attached\nR58M1 device usb:1-1 model:Pixel_8\nOLD1 offline\n' ;;
  *"wm density") echo 'Physical density: 480' ;;
  *"screencap -p") cat "$dir/screen.png" ;;
  *"shell screenrecord"*) %3 ;;
  *"pkill -INT screenrecord") %4 ;;
  *" pull "*) %2 ;;
esac)sh")
                    .arg(tools.folder.path(), pull, QString::fromUtf8(recorder), QString::fromUtf8(ending)));
  }

  // Records until the phone's recorder has started, then stops; the copied movie or the sentence.
  std::expected<QString, QString> recordAndStop(AndroidPhoneSource& source) {
    std::optional<std::expected<QString, QString>> stopped;
    source.deviceRecording()->startRecording([](std::optional<QString>) {});
    if (!processEventsUntil([&] { return QFile::exists(tools.path(QStringLiteral("recorder.pid"))); })) {
      return std::unexpected(QStringLiteral("the recorder never started"));
    }
    source.deviceRecording()->stopRecording([&](std::expected<QString, QString> movie) { stopped = movie; });
    if (!processEventsUntil([&] { return stopped.has_value(); })) return std::unexpected(QStringLiteral("no answer"));
    return *stopped;
  }
};

TEST_F(AndroidOverFakeAdb, ListsShowsAndRecordsAPhone) {
  writeAdb(QStringLiteral(R"(cp "$dir/movie.mp4" "$5")"));
  AndroidPhoneSource source(std::make_shared<ProcessAdbRunner>(tools.environment()), 3600, 0.05);
  ASSERT_TRUE(processEventsUntil([&] { return !source.devices().empty(); }));
  const PhoneDevice phone = source.devices().front();
  EXPECT_EQ(phone.name, QStringLiteral("Pixel 8"));
  std::optional<std::optional<PhoneError>> shown;
  source.show(phone, [&](std::optional<PhoneError> error) { shown = error; });
  ASSERT_TRUE(processEventsUntil([&] { return shown.has_value(); }));
  ASSERT_EQ(*shown, std::nullopt);
  EXPECT_EQ(source.videoSize(), QSize(1170, 2532));
  ASSERT_TRUE(processEventsUntil([&] { return source.previewFrames() >= 3; }));

  ASSERT_NE(source.deviceRecording(), nullptr);
  std::optional<std::optional<QString>> started;
  source.deviceRecording()->startRecording([&](std::optional<QString> error) { started = error; });
  ASSERT_TRUE(started.has_value());
  ASSERT_EQ(*started, std::nullopt);
  std::optional<QString> again;
  source.deviceRecording()->startRecording([&](std::optional<QString> error) { again = error; });
  EXPECT_EQ(again, QStringLiteral("The phone is already recording."));
  ASSERT_TRUE(processEventsUntil([&] { return QFile::exists(tools.path(QStringLiteral("recorder.pid"))); }));
  std::optional<std::expected<QString, QString>> stopped;
  source.deviceRecording()->stopRecording([&](std::expected<QString, QString> movie) { stopped = movie; });
  ASSERT_TRUE(processEventsUntil([&] { return stopped.has_value(); }));
  ASSERT_TRUE(stopped->has_value()) << stopped->error().toStdString();
  QFile copied(**stopped);
  ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
  EXPECT_EQ(copied.readAll(), QByteArray("movie bytes"));
  EXPECT_TRUE(copied.fileName().contains(QStringLiteral("/Pictavo Phone/")));
  copied.remove();

  const QStringList calls = tools.calls(QStringLiteral("adb"));
  const QString record =
      *std::find_if(calls.begin(), calls.end(), [](const QString& c) { return c.contains("screenrecord --"); });
  const QString phonePath = record.section(QLatin1Char(' '), -1);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^/sdcard/pictavo-[0-9A-F]{8}\\.mp4$")).match(phonePath).hasMatch());
  EXPECT_EQ(record, QStringLiteral("-s R58M1 shell screenrecord --bit-rate 12000000 ") + phonePath);
  ASSERT_TRUE(processEventsUntil([&] {
    return tools.calls(QStringLiteral("adb")).contains(QStringLiteral("-s R58M1 shell rm -f ") + phonePath);
  }));
}

TEST_F(AndroidOverFakeAdb, ARecorderThatEndedByItselfIsCopiedWithoutWaitingForThePhone) {
  // The phone takes its time to answer the end command; the copy doesn't wait for it.
  writeAdb(QStringLiteral(R"(cp "$dir/movie.mp4" "$5")"), R"sh(echo $$ > "$dir/recorder.pid"; exit 0)sh",
           R"sh(sleep 8 & echo $! > "$dir/answer.pid"; wait $!; touch "$dir/answered")sh");
  AndroidPhoneSource source(std::make_shared<ProcessAdbRunner>(tools.environment()), 3600, 3600);
  ASSERT_TRUE(showFirstPhone(source));
  const auto movie = recordAndStop(source);
  ASSERT_TRUE(movie) << movie.error().toStdString();
  EXPECT_FALSE(QFile::exists(tools.path(QStringLiteral("answered"))));
  QFile::remove(*movie);
  // The copy is checked: the phone answers now rather than after its eight seconds, and its command ends.
  pid_t waiting = 0;
  ASSERT_TRUE(processEventsUntil([&] {
    QFile answer(tools.path(QStringLiteral("answer.pid")));
    if (answer.open(QIODevice::ReadOnly)) waiting = pid_t(answer.readAll().trimmed().toInt());
    return waiting > 0;
  }));
  ::kill(waiting, SIGTERM);
  ASSERT_TRUE(processEventsUntil([&] { return QFile::exists(tools.path(QStringLiteral("answered"))); }));
}

TEST_F(AndroidOverFakeAdb, ARecorderStillRunningAfterThePhoneAnsweredIsInterrupted) {
  writeAdb(
      QStringLiteral(R"(cp "$dir/movie.mp4" "$5")"),
      R"sh(echo $$ > "$dir/recorder.pid"; trap 'touch "$dir/interrupted"; exit 0' INT; while :; do sleep 0.05; done)sh",
      "true");
  AndroidPhoneSource source(std::make_shared<ProcessAdbRunner>(tools.environment()), 3600, 3600);
  ASSERT_TRUE(showFirstPhone(source));
  const auto movie = recordAndStop(source);
  ASSERT_TRUE(movie) << movie.error().toStdString();
  EXPECT_TRUE(QFile::exists(tools.path(QStringLiteral("interrupted"))));
  QFile::remove(*movie);
}

TEST_F(AndroidOverFakeAdb, AFailedCopyNamesWhereTheMovieStays) {
  writeAdb(QStringLiteral("echo 'adb: error: failed to stat remote object' >&2; exit 1"));
  AndroidPhoneSource source(std::make_shared<ProcessAdbRunner>(tools.environment()), 3600, 3600);
  ASSERT_TRUE(showFirstPhone(source));
  source.deviceRecording()->startRecording([](std::optional<QString>) {});
  std::optional<std::expected<QString, QString>> stopped;
  source.deviceRecording()->stopRecording([&](std::expected<QString, QString> movie) { stopped = movie; });
  ASSERT_TRUE(processEventsUntil([&] { return stopped.has_value(); }));
  ASSERT_FALSE(stopped->has_value());
  EXPECT_TRUE(stopped->error().startsWith(QStringLiteral("adb: error: failed to stat remote object")));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("stays on the phone as /sdcard/pictavo-[0-9A-F]{8}\\.mp4\\.$"))
                  .match(stopped->error())
                  .hasMatch())
      << stopped->error().toStdString();
  EXPECT_TRUE(QDir(QDir::temp().filePath(QStringLiteral("Pictavo Phone"))).isEmpty());
}

TEST_F(AndroidOverFakeAdb, HidingDuringARecordingCancelsItAndTheNextStopSaysSo) {
  writeAdb(QStringLiteral("exit 1"));
  AndroidPhoneSource source(std::make_shared<ProcessAdbRunner>(tools.environment()), 3600, 3600);
  ASSERT_TRUE(showFirstPhone(source));
  PhoneDeviceRecording* recording = source.deviceRecording();
  recording->startRecording([](std::optional<QString>) {});
  source.hide();
  std::vector<QString> answers;
  for (int i = 0; i < 2; ++i) {
    recording->stopRecording([&](std::expected<QString, QString> movie) { answers.push_back(movie.error()); });
  }
  EXPECT_EQ(answers,
            (std::vector<QString>{"The phone was disconnected before its recording could be copied to this computer.",
                                  "The phone isn't recording."}));
  ASSERT_TRUE(processEventsUntil([&] {
    const QStringList calls = tools.calls(QStringLiteral("adb"));
    return std::any_of(calls.begin(), calls.end(), [](const QString& c) { return c.contains(" rm -f /sdcard/"); });
  }));
}

}  // namespace
}  // namespace pictavo::testing
