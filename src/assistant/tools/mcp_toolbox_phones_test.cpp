#include "assistant/tools/mcp_toolbox_test_support.h"

#include "phone/phone_settings.h"

#include <QPainter>

namespace pictavo::testing {
namespace {

using std::chrono::milliseconds;

class FakePhoneSource final : public PhoneSource {
 public:
  std::vector<PhoneDevice> list;
  std::optional<PhoneError> showError;
  std::optional<QImage> frame;
  bool adbMissing = false;
  bool listed = false;
  std::vector<std::string> calls;  // "show <id>", "capture", "hide", "stop"

  std::vector<PhoneDevice> devices() const override { return list; }
  void show(const PhoneDevice& device, ShowCompletion completion) override {
    calls.push_back("show " + device.id.toStdString());
    completion(showError);
  }
  void hide() override { calls.push_back("hide"); }
  void captureFrame(FrameCompletion completion) override {
    calls.push_back("capture");
    completion(frame);
  }
  bool needsAdb() const override { return adbMissing; }
  bool hasListed() const override { return listed; }
  void stop() override { calls.push_back("stop"); }
};

PhoneDevice phone(const char* id, const char* name, PhoneDevice::Kind kind = PhoneDevice::Kind::iPhone,
                  bool ready = true, std::optional<QSize> pixels = std::nullopt, std::optional<double> scale = std::nullopt) {
  return {QString::fromLatin1(id), QString::fromLatin1(name), kind, PhoneDevice::Connection::usb, ready, pixels, scale};
}

class PhoneTools : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    AppSettings::shared().set(std::nullopt, QStringLiteral("Phone.DeviceFrame"), false);
    AppSettings::shared().set(std::nullopt, QStringLiteral("Phone.FrameColor"), false);
  }
  MCPToolboxActions actions() override {
    MCPToolboxActions table = ToolboxTest::actions();
    table.phones.makePhoneSource = [this] {
      made.push_back(std::make_shared<FakePhoneSource>());
      made.back()->list = connected;
      made.back()->frame = nextFrame;
      made.back()->showError = showError;
      return made.back();
    };
    table.phones.livePhone = [this]() -> std::optional<MCPPhoneServices::Live> {
      if (!live) return std::nullopt;
      return MCPPhoneServices::Live{live, liveDevice};
    };
    // A plain 10-pixel band in the frame colour stands for the drawn device frame.
    table.phones.framed = [this](const QImage& image, const PhoneDevice&, const QColor& color) -> std::optional<QImage> {
      framedColors.push_back(color);
      if (frameFails) return std::nullopt;
      QImage framedImage(image.width() + 20, image.height() + 20, QImage::Format_RGB32);
      framedImage.fill(color);
      QPainter(&framedImage).drawImage(10, 10, image);
      return framedImage;
    };
    return table;
  }
  MCPToolResult awaitAnswer() {
    EXPECT_TRUE(processEventsUntil([this] { return lastAnswer->has_value(); }));
    return lastAnswer->value_or(MCPToolResult::error("no answer"));
  }
  void request(const std::string& tool, const std::string& arguments = "{}") {
    send(R"({"client":"Tester","channel":"cli","tool":")" + tool + R"(","arguments":)" + arguments + "}", false);
  }

  std::vector<PhoneDevice> connected;
  std::optional<QImage> nextFrame = patternImage(300, 600);
  std::optional<PhoneError> showError;
  std::vector<std::shared_ptr<FakePhoneSource>> made;
  std::shared_ptr<FakePhoneSource> live;
  PhoneDevice liveDevice;
  std::vector<QColor> framedColors;
  bool frameFails = false;
};

TEST_F(PhoneTools, ListsThePhoneWindowsPhonesAtOnceAndLeavesItsSourceRunning) {
  live = std::make_shared<FakePhoneSource>();
  live->list = {phone("00008110-A", "Ada's iPhone", PhoneDevice::Kind::iPhone, true, QSize(1170, 2532)),
                {QStringLiteral("adb:R5CT"), QStringLiteral("Pixel 8"), PhoneDevice::Kind::android,
                 PhoneDevice::Connection::network, false, std::nullopt, 2.625}};
  liveDevice = live->list[0];
  request("list_phones");
  ASSERT_TRUE(lastAnswer->has_value());
  EXPECT_EQ(fieldsOf(**lastAnswer), *MCPJSON::parse(R"({"phones":[
      {"id":"00008110-A","name":"Ada's iPhone","kind":"iphone","connection":"usb","ready":true,
       "pixel_width":1170,"pixel_height":2532},
      {"id":"adb:R5CT","name":"Pixel 8","kind":"android","connection":"network","ready":false}]})"));
  EXPECT_TRUE(made.empty());
  EXPECT_TRUE(live->calls.empty());
}

TEST_F(PhoneTools, DiscoveryWaitsForPhonesThenStopsTheSourceItMade) {
  struct Row {
    const char* name;
    std::optional<milliseconds> appearsAt;
    bool adbMissing;
    milliseconds answeredBy;
    std::string answer;
  };
  const Row rows[] = {
      {"none connected", std::nullopt, false, milliseconds(3100), R"({"phones":[]})"},
      {"none, and no adb", std::nullopt, true, milliseconds(3100),
       R"({"phones":[],"note":"Android phones need adb (sudo apt install adb), which isn't installed."})"},
      {"one appears after a second", milliseconds(1000), false, milliseconds(1600),
       R"({"phones":[{"id":"adb:1","name":"Galaxy","kind":"android","connection":"usb","ready":true}]})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    made.clear();
    request("list_phones");
    ASSERT_EQ(made.size(), 1u);
    made[0]->adbMissing = row.adbMissing;
    if (row.appearsAt) {
      timers.advance(*row.appearsAt);
      made[0]->list = {phone("adb:1", "Galaxy", PhoneDevice::Kind::android)};
    }
    timers.advance(row.answeredBy - milliseconds(200) - row.appearsAt.value_or(milliseconds(0)));
    EXPECT_FALSE(lastAnswer->has_value());
    EXPECT_TRUE(made[0]->calls.empty());
    timers.advance(milliseconds(200));
    ASSERT_TRUE(lastAnswer->has_value());
    EXPECT_EQ(fieldsOf(**lastAnswer), *MCPJSON::parse(row.answer));
    QCoreApplication::processEvents();
    EXPECT_EQ(made[0]->calls, std::vector<std::string>{"stop"});
  }
  expectEachAnsweredOnce();
}

TEST_F(PhoneTools, ASourceThatHasListedNoPhoneIsAnsweredWithoutTheDiscoveryWait) {
  request("list_phones");
  ASSERT_EQ(made.size(), 1u);
  timers.advance(milliseconds(300));
  EXPECT_FALSE(lastAnswer->has_value());
  made[0]->listed = true;
  timers.advance(milliseconds(300));
  ASSERT_TRUE(lastAnswer->has_value());
  EXPECT_EQ(fieldsOf(**lastAnswer), *MCPJSON::parse(R"({"phones":[]})"));
  QCoreApplication::processEvents();
  EXPECT_EQ(made[0]->calls, std::vector<std::string>{"stop"});
  expectEachAnsweredOnce();
}

TEST(PhoneSelection, PrefersAnExactIdThenANameThenAReadyPhone) {
  const std::vector<PhoneDevice> phones = {phone("usb-2", "Work iPad", PhoneDevice::Kind::iPad, false),
                                           phone("ipad", "Home iPhone"), phone("adb:9", "Pixel", PhoneDevice::Kind::android)};
  struct Row {
    std::optional<std::string> text;
    QString chosen;
  };
  const Row rows[] = {{"ipad", QStringLiteral("ipad")},  // the id wins over "Work iPad" containing it
                      {"work ipad", QStringLiteral("usb-2")},
                      {"PIX", QStringLiteral("adb:9")},
                      {std::nullopt, QStringLiteral("ipad")}};  // the first ready one
  for (const Row& row : rows) {
    const auto chosen = MCPToolbox::selectPhone(row.text, phones);
    ASSERT_TRUE(chosen.has_value()) << row.text.value_or("none");
    EXPECT_EQ(chosen->id, row.chosen) << row.text.value_or("none");
  }
  EXPECT_EQ(MCPToolbox::selectPhone(std::nullopt, {phone("a", "A", PhoneDevice::Kind::iPhone, false)})->id, "a");

  const auto unmatched = MCPToolbox::selectPhone("Nokia", phones);
  EXPECT_EQ(unmatched.error(),
            (MCPFailure{"No connected phone matches \"Nokia\". Connected: Work iPad, Home iPhone, Pixel.", MCPErrorKind::usage}));
  EXPECT_EQ(MCPToolbox::selectPhone("x", {}).error(),
            (MCPFailure{"No phone is connected. Plug in an iPhone or iPad with a cable, unlock it and tap Trust; Android "
                        "phones need USB debugging turned on and adb installed.",
                        MCPErrorKind::failed}));
}

TEST_F(PhoneTools, APhoneThatCantBeShownIsPausedAnsweredAndStopped) {
  using K = PhoneError::Kind;
  struct Row {
    PhoneError error;
    std::string text;
    MCPErrorKind kind;
  };
  const Row rows[] = {
      {{K::permissionDenied, {}},
       "Pictavo isn't allowed to read the phone's screen over USB. Make sure usbmuxd is installed and running (sudo apt "
       "install usbmuxd), then reconnect the phone.",
       MCPErrorKind::permission},
      {{K::lockedOrUntrusted, {}}, "The phone sends no picture. Unlock it and tap Trust for this computer.",
       MCPErrorKind::failed},
      {{K::inUse, {}}, "Another app is showing this phone's screen. Close it there and try again.", MCPErrorKind::failed},
      {{K::disconnected, {}}, "The phone was disconnected.", MCPErrorKind::failed},
      {{K::notAuthorized, {}},
       "The Android phone hasn't allowed USB debugging from this computer. Unlock it and allow it when asked.",
       MCPErrorKind::failed},
      {{K::failed, QStringLiteral("usbmuxd isn't running.")}, "The phone's screen can't be read: usbmuxd isn't running.",
       MCPErrorKind::failed},
  };
  connected = {phone("p1", "Ada's iPhone")};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    made.clear();
    showError = row.error;
    request("capture_phone_screenshot");
    timers.advance(milliseconds(500));
    ASSERT_TRUE(lastAnswer->has_value());
    EXPECT_EQ((*lastAnswer)->joinedText(), row.text);
    EXPECT_EQ((*lastAnswer)->errorKind(), row.kind);
    QCoreApplication::processEvents();
    EXPECT_EQ(made[0]->calls, (std::vector<std::string>{"show p1", "hide", "stop"}));
  }
  expectEachAnsweredOnce();
}

TEST_F(PhoneTools, AFramedScreenshotIsSavedWithThePhonesPointSize) {
  connected = {phone("p1", "Ada's iPhone", PhoneDevice::Kind::iPhone, true, QSize(300, 600), 3)};
  AppSettings::shared().set(UserDefaults::Value{std::int64_t(2)}, QStringLiteral("Phone.FrameColor"), false);
  request("capture_phone_screenshot", R"({"output_path":")" + (QDir::tempPath() + "/phone-shot.png").toStdString() + R"("})");
  timers.advance(milliseconds(500));
  const MCPToolResult answer = awaitAnswer();
  ASSERT_FALSE(answer.isError()) << answer.joinedText();
  const MCPValue fields = fieldsOf(answer);
  EXPECT_EQ(fields["device"]["id"], "p1");
  EXPECT_EQ(fields["pixel_width"], 320);
  EXPECT_EQ(fields["pixel_height"], 620);
  EXPECT_EQ(fields["device_frame"], true);
  EXPECT_EQ(fields["saved_to_history"], true);
  EXPECT_EQ(framedColors, std::vector<QColor>{QColor(0xC9, 0xB7, 0x9C)});  // gold from the setting

  const QImage written(QString::fromStdString(fields["output_path"].get<std::string>()));
  EXPECT_EQ(written.size(), QSize(320, 620));
  EXPECT_EQ(written.pixel(0, 0), QColor(0xC9, 0xB7, 0x9C).rgb());
  EXPECT_EQ(written.pixel(10 + 17, 10 + 5), patternImage(300, 600).pixel(17, 5));

  const auto entry = store.loadEntry(QUuid::fromString(QString::fromStdString(fields["capture_id"].get<std::string>())));
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->title, QStringLiteral("Ada's iPhone"));
  EXPECT_EQ(entry->kind, CaptureKind::fullscreen);
  const auto document = store.document(entry->id);
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ(document->logicalSize, QSizeF(320 / 3.0, 620 / 3.0));  // the phone's own scale of 3
  QCoreApplication::processEvents();
  EXPECT_EQ(made[0]->calls, (std::vector<std::string>{"show p1", "capture", "hide", "stop"}));
  expectEachAnsweredOnce();
}

TEST_F(PhoneTools, TheFrameChoiceAndAFrameThatCantBeDrawn) {
  connected = {phone("p1", "Ada's iPhone")};
  struct Row {
    std::string arguments;
    std::optional<bool> setting;
    bool fails;
    int drawn;
    QSize size;
    bool deviceFrame;
  };
  const Row rows[] = {
      {R"({"device_frame":false,"save_to_history":false})", true, false, 0, QSize(300, 600), false},
      {R"({"save_to_history":false})", false, false, 0, QSize(300, 600), false},
      {R"({"save_to_history":false})", std::nullopt, false, 1, QSize(320, 620), true},
      {R"({"device_frame":true,"save_to_history":false})", false, true, 1, QSize(300, 600), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments);
    framedColors.clear();
    frameFails = row.fails;
    AppSettings::shared().set(row.setting ? std::optional(UserDefaults::Value{*row.setting}) : std::nullopt,
                              QStringLiteral("Phone.DeviceFrame"), false);
    request("capture_phone_screenshot", row.arguments);
    timers.advance(milliseconds(500));
    const MCPToolResult answer = awaitAnswer();
    ASSERT_FALSE(answer.isError()) << answer.joinedText();
    const MCPValue fields = fieldsOf(answer);
    EXPECT_EQ(int(framedColors.size()), row.drawn);
    EXPECT_EQ(fields["pixel_width"], row.size.width());
    EXPECT_EQ(fields["pixel_height"], row.size.height());
    EXPECT_EQ(fields["device_frame"], row.deviceFrame);
    EXPECT_EQ(fields["saved_to_history"], false);
    EXPECT_FALSE(fields.contains("capture_id"));
  }
}

TEST_F(PhoneTools, ThePhoneWindowsPhoneIsUsedWhenTheCallFitsIt) {
  live = std::make_shared<FakePhoneSource>();
  liveDevice = phone("adb:R5CT", "Pixel 8", PhoneDevice::Kind::android);
  live->list = {liveDevice};
  live->frame = patternImage(200, 400);
  connected = {phone("p1", "Ada's iPhone")};
  struct Row {
    std::string arguments;
    bool usesLive;
  };
  const Row rows[] = {{R"({"save_to_history":false})", true},
                      {R"({"device":"adb:R5CT","save_to_history":false})", true},
                      {R"({"device":"pixel","save_to_history":false})", true},
                      {R"({"device":"Ada","save_to_history":false})", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments);
    made.clear();
    live->calls.clear();
    request("capture_phone_screenshot", row.arguments);
    if (row.usesLive) { EXPECT_TRUE(made.empty()); }
    timers.advance(milliseconds(500));
    const MCPToolResult answer = awaitAnswer();
    ASSERT_FALSE(answer.isError()) << answer.joinedText();
    const MCPValue fields = fieldsOf(answer);
    EXPECT_EQ(fields["device"]["id"], row.usesLive ? "adb:R5CT" : "p1");
    // The live phone is only asked for a frame: never shown, paused or stopped by the tool.
    EXPECT_EQ(live->calls, row.usesLive ? std::vector<std::string>{"capture"} : std::vector<std::string>{});
    EXPECT_EQ(made.size(), row.usesLive ? 0u : 1u);
  }
}

TEST_F(PhoneTools, AMissingFrameOrPhoneIsAnsweredOnce) {
  live = std::make_shared<FakePhoneSource>();
  liveDevice = phone("p9", "Old iPhone");
  live->frame = std::nullopt;
  request("capture_phone_screenshot");
  ASSERT_TRUE(lastAnswer->has_value());
  EXPECT_EQ((*lastAnswer)->joinedText(), "The phone's screen couldn't be read.");

  live.reset();
  request("capture_phone_screenshot", R"({"device":"Pixel"})");
  timers.advance(milliseconds(3000));
  EXPECT_FALSE(lastAnswer->has_value());
  timers.advance(milliseconds(200));
  ASSERT_TRUE(lastAnswer->has_value());
  EXPECT_EQ((*lastAnswer)->errorKind(), MCPErrorKind::failed);
  EXPECT_TRUE((*lastAnswer)->joinedText().starts_with("No phone is connected."));
  QCoreApplication::processEvents();
  EXPECT_EQ(made.back()->calls, std::vector<std::string>{"stop"});

  connected = {phone("p1", "Ada's iPhone")};
  nextFrame = std::nullopt;
  request("capture_phone_screenshot");
  timers.advance(milliseconds(500));
  ASSERT_TRUE(lastAnswer->has_value());
  EXPECT_EQ((*lastAnswer)->joinedText(), "The phone's screen couldn't be read.");
  QCoreApplication::processEvents();
  EXPECT_EQ(made.back()->calls, (std::vector<std::string>{"show p1", "capture", "hide", "stop"}));
  expectEachAnsweredOnce();
}

}  // namespace
}  // namespace pictavo::testing
