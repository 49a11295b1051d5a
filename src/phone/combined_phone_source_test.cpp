#include "phone/combined_phone_source.h"

#include <gtest/gtest.h>

namespace pictavo::testing {
namespace {

class ListedSource final : public PhoneSource {
 public:
  std::vector<PhoneDevice> list;
  std::vector<std::string> calls;
  std::shared_ptr<PhoneSampleHandler> handler;

  std::vector<PhoneDevice> devices() const override { return list; }
  void show(const PhoneDevice& device, ShowCompletion completion) override {
    calls.push_back("show " + device.id.toStdString());
    completion(std::nullopt);
  }
  void hide() override { calls.push_back("hide"); }
  void captureFrame(FrameCompletion completion) override { completion(QImage(1, 1, QImage::Format_RGB32)); }
  bool needsAdb() const override { return false; }
  void stop() override { calls.push_back("stop"); }
  void setRecordingHandler(std::shared_ptr<PhoneSampleHandler> h) override { handler = std::move(h); }
  std::shared_ptr<PhoneSampleHandler> recordingHandler() const override { return handler; }
};

class NoHandler final : public PhoneSampleHandler {
  void appendVideo(const QImage&) override {}
};

PhoneDevice phone(const char* id) { return {QString::fromLatin1(id), QString::fromLatin1(id)}; }

class Combined : public ::testing::Test {
 protected:
  std::shared_ptr<ListedSource> usb = std::make_shared<ListedSource>();
  std::shared_ptr<ListedSource> adb = std::make_shared<ListedSource>();
  CombinedPhoneSource combined{{usb, adb}};
  std::vector<std::string> events;

  void SetUp() override {
    usb->list = {phone("iphone")};
    adb->list = {phone("adb:1")};
    combined.onDevicesChanged = [this] { events.push_back("devices"); };
    combined.onError = [this](PhoneError) { events.push_back("error"); };
  }
};

TEST_F(Combined, ListsInSourceOrderAndRoutesToTheListingSource) {
  EXPECT_EQ(combined.devices(), (std::vector<PhoneDevice>{phone("iphone"), phone("adb:1")}));
  combined.show(phone("iphone"), [](std::optional<PhoneError>) {});
  combined.show(phone("adb:1"), [](std::optional<PhoneError>) {});
  EXPECT_EQ(usb->calls, (std::vector<std::string>{"show iphone", "hide"}));
  EXPECT_EQ(adb->calls, std::vector<std::string>{"show adb:1"});
  std::optional<PhoneError> gone;
  combined.show(phone("vanished"), [&](std::optional<PhoneError> error) { gone = error; });
  EXPECT_EQ(gone, (PhoneError{PhoneError::Kind::disconnected, {}}));
  std::optional<std::optional<QImage>> frame;
  combined.captureFrame([&](std::optional<QImage> image) { frame = image; });
  ASSERT_TRUE(frame.has_value());
  EXPECT_FALSE(frame->has_value());
}

TEST_F(Combined, PassesOnOnlyTheActiveSourcesErrors) {
  combined.show(phone("iphone"), [](std::optional<PhoneError>) {});
  adb->onError(PhoneError{});
  adb->onDevicesChanged();
  usb->onError(PhoneError{});
  EXPECT_EQ(events, (std::vector<std::string>{"devices", "error"}));
}

TEST_F(Combined, DropsAHandlerSetWithNothingShown) {
  combined.setRecordingHandler(std::make_shared<NoHandler>());
  EXPECT_EQ(combined.recordingHandler(), nullptr);
  combined.show(phone("adb:1"), [](std::optional<PhoneError>) {});
  combined.setRecordingHandler(std::make_shared<NoHandler>());
  EXPECT_NE(adb->handler, nullptr);
  combined.stop();
  EXPECT_EQ(adb->calls.back(), "stop");
  EXPECT_EQ(combined.recordingHandler(), nullptr);
}

}  // namespace
}  // namespace pictavo::testing
