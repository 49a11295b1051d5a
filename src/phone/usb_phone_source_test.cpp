#include "phone/usb_phone_source.h"

#include "phone/phone_message_views.h"
#include "phone/phone_model.h"
#include "phone/phone_test_tools.h"
#include "platform/paths/app_paths.h"

#include <QFileInfo>
#include "platform/testing/event_loop.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace pictavo::testing {
namespace {

TEST(UsbPhoneKind, IPadByClassNameOrSquarerScreen) {
  struct Case {
    const char* deviceClass;
    const char* name;
    std::optional<QSize> size;
    PhoneDevice::Kind kind;
  };
  const Case cases[] = {
      {"iPad", "Studio", std::nullopt, PhoneDevice::Kind::iPad},
      {"", "Ada's ipad", std::nullopt, PhoneDevice::Kind::iPad},
      {"", "Ada's tablet", QSize(2048, 2732), PhoneDevice::Kind::iPad},
      {"iPhone", "Ada's phone", QSize(1179, 2556), PhoneDevice::Kind::iPhone},
      {"iPhone", "Ada's phone", std::nullopt, PhoneDevice::Kind::iPhone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PhoneDeviceSource::kindOf(QString::fromUtf8(c.deviceClass), QString::fromUtf8(c.name), c.size), c.kind)
        << c.name;
  }
}

class UsbOverFakeTools : public ::testing::Test {
 protected:
  FakeTools tools;
  void SetUp() override {
    QImage still(QSize(1170, 2532), QImage::Format_RGB32);
    still.fill(Qt::blue);
    ASSERT_TRUE(still.save(tools.path(QStringLiteral("still.png"))));
    tools.write(QStringLiteral("idevice_id"), QStringLiteral("cat '%1'").arg(tools.path(QStringLiteral("ids"))));
    tools.write(
        QStringLiteral("ideviceinfo"),
        QStringLiteral(R"sh(case "$4" in DeviceName) echo "Ada's iPhone" ;; DeviceClass) echo iPhone ;; esac)sh"));
    setIds("00008110-AAAA\n");
  }
  void setIds(const QByteArray& text) {
    QFile ids(tools.path(QStringLiteral("ids")));
    ASSERT_TRUE(ids.open(QIODevice::WriteOnly));
    ids.write(text);
  }
};

TEST_F(UsbOverFakeTools, TheEmptyViewTicksTheIPhoneRowOnlyWithItsTools) {
  QProcessEnvironment fakesOnly;
  fakesOnly.insert(QStringLiteral("PATH"), tools.folder.path());
  EXPECT_FALSE(PhoneDeviceSource::toolsInstalled(fakesOnly)) << "no screenshot tool yet";
  tools.write(QStringLiteral("idevicescreenshot"), QStringLiteral("exit 1"));
  EXPECT_TRUE(PhoneDeviceSource::toolsInstalled(fakesOnly));
  QProcessEnvironment none;
  none.insert(QStringLiteral("PATH"), QString());
  EXPECT_FALSE(PhoneDeviceSource::toolsInstalled(none));

  for (const bool installed : {true, false}) {
    PhoneEmptyView view(nullptr, installed);
    const auto* row = view.findChild<QWidget*>(QStringLiteral("phone.empty.iPhone"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->accessibleName(), installed ? QStringLiteral("iPhone / iPad over USB, no app needed")
                                               : QStringLiteral("iPhone / iPad over USB needs libimobiledevice-utils"));
  }
}

// Android comes first, as in the README: the empty window names it in its text and lists its row above the
// iPhone's.
TEST_F(UsbOverFakeTools, TheEmptyViewNamesAndroidFirst) {
  PhoneEmptyView view(nullptr, true);
  view.resize(view.sizeHint());
  view.show();
  bool named = false;
  for (const QLabel* label : view.findChildren<QLabel*>())
    named = named || label->text().startsWith(QStringLiteral("Plug in an Android phone, iPhone or iPad"));
  EXPECT_TRUE(named);
  const auto* iPhone = view.findChild<QWidget*>(QStringLiteral("phone.empty.iPhone"));
  ASSERT_TRUE(iPhone);
  const auto* android = view.findChild<QWidget*>(QStringLiteral("phone.empty.android"));
  ASSERT_TRUE(android);
  EXPECT_LT(android->y(), iPhone->y());
}

TEST_F(UsbOverFakeTools, AnEmptyListIsAnAnswerOnceTheToolsHaveBeenAskedOrWhenThereAreNone) {
  QProcessEnvironment none;
  none.insert(QStringLiteral("PATH"), QString());
  EXPECT_TRUE(PhoneDeviceSource(none, 3600).hasListed());
  setIds("");
  PhoneDeviceSource source(tools.environment(), 3600);
  EXPECT_FALSE(source.hasListed());
  ASSERT_TRUE(processEventsUntil([&] { return source.hasListed(); }));
  EXPECT_TRUE(source.devices().empty());
}

TEST_F(UsbOverFakeTools, ListsShowsAndLosesAPhone) {
  tools.write(QStringLiteral("idevicescreenshot"), QStringLiteral("cp '%1' \"$3\"").arg(tools.path("still.png")));
  PhoneDeviceSource source(tools.environment(), 3600, 0.05);
  ASSERT_TRUE(processEventsUntil([&] { return !source.devices().empty(); }));
  const PhoneDevice phone = source.devices().front();
  EXPECT_EQ(phone, (PhoneDevice{"00008110-AAAA", "Ada's iPhone"}));
  std::optional<std::optional<PhoneError>> shown;
  source.show(phone, [&](std::optional<PhoneError> error) { shown = error; });
  ASSERT_TRUE(processEventsUntil([&] { return shown.has_value(); }));
  ASSERT_EQ(*shown, std::nullopt);
  EXPECT_EQ(source.devices().front().pixelSize, QSize(1170, 2532));
  ASSERT_TRUE(processEventsUntil([&] { return source.previewFrames() >= 3; }));
  EXPECT_TRUE(tools.calls(QStringLiteral("idevicescreenshot")).first().startsWith(QStringLiteral("-u 00008110-AAAA ")));

  std::optional<PhoneError> lost;
  source.onError = [&](PhoneError error) { lost = error; };
  setIds("");
  source.refresh();
  ASSERT_TRUE(processEventsUntil([&] { return lost.has_value(); }));
  EXPECT_EQ(lost->kind, PhoneError::Kind::disconnected);
  EXPECT_TRUE(source.devices().empty());
}

TEST_F(UsbOverFakeTools, TheScreenshotToolsErrorIsShownUnchanged) {
  tools.write(QStringLiteral("idevicescreenshot"),
              QStringLiteral("echo 'Could not start screenshotr service! Remember that you have to mount the Developer "
                             "disk image on your device.' >&2; exit 1"));
  PhoneDeviceSource source(tools.environment(), 3600, 3600);
  ASSERT_TRUE(processEventsUntil([&] { return !source.devices().empty(); }));
  std::optional<std::optional<PhoneError>> shown;
  source.show(source.devices().front(), [&](std::optional<PhoneError> error) { shown = error; });
  ASSERT_TRUE(processEventsUntil([&] { return shown.has_value(); }));
  ASSERT_TRUE(shown->has_value());
  EXPECT_EQ((*shown)->kind, PhoneError::Kind::failed);
  EXPECT_TRUE((*shown)->message.startsWith(QStringLiteral("Could not start screenshotr service!")));
}

TEST_F(UsbOverFakeTools, AFifoWhereTheStillShouldBeFailsTheShotWithoutWaiting) {
  // The tool leaves a FIFO that nobody ever writes: opening it to read would wait for ever.
  tools.write(QStringLiteral("idevicescreenshot"), QStringLiteral("rm -f \"$3\"; mkfifo \"$3\""));
  PhoneDeviceSource source(tools.environment(), 3600, 3600);
  ASSERT_TRUE(processEventsUntil([&] { return !source.devices().empty(); }));
  std::optional<std::optional<PhoneError>> shown;
  source.show(source.devices().front(), [&](std::optional<PhoneError> error) { shown = error; });
  ASSERT_TRUE(processEventsUntil([&] { return shown.has_value(); }));
  EXPECT_TRUE(shown->has_value());
  // The still was asked for in Pictavo's private folder, not the shared temporary one.
  const QString still = tools.calls(QStringLiteral("idevicescreenshot")).first().section(QLatin1Char(' '), 2);
  EXPECT_TRUE(still.startsWith(QString::fromStdString(AppPaths::caches().string()))) << still.toStdString();
  EXPECT_FALSE(QFileInfo::exists(still));
}

TEST_F(UsbOverFakeTools, ListsOnlyIdsOfTheToolsFormAndNoMoreThanAFew) {
  QByteArray ids = "-h\n--debug\n../x\n00008110-AAAA\n00008110-AAAA\n";
  for (int i = 0; i < 40; ++i) ids += QByteArray::number(0x10000000 + i, 16) + "-BBBB\n";
  setIds(ids);
  PhoneDeviceSource source(tools.environment(), 3600, 3600);
  ASSERT_TRUE(processEventsUntil([&] { return !source.devices().empty(); }));
  const auto devices = source.devices();
  EXPECT_EQ(devices.size(), 16u);
  EXPECT_EQ(devices.front().id, QStringLiteral("00008110-AAAA"));
  for (const QString& call : tools.calls(QStringLiteral("ideviceinfo"))) {
    EXPECT_FALSE(call.startsWith(QStringLiteral("-u -"))) << call.toStdString();
  }
  EXPECT_EQ(tools.calls(QStringLiteral("ideviceinfo")).size(), 32);
}

TEST_F(UsbOverFakeTools, ALongOrBrokenNameIsCutAndCleaned) {
  tools.write(QStringLiteral("ideviceinfo"),
              QStringLiteral(R"sh(case "$4" in DeviceName) printf 'Ada\t/ \033[31mphone'; head -c 60000 /dev/zero | tr '\0' x ;; DeviceClass) echo iPhone ;; esac)sh"));
  PhoneDeviceSource source(tools.environment(), 3600, 3600);
  ASSERT_TRUE(processEventsUntil([&] { return !source.devices().empty(); }));
  const QString name = source.devices().front().name;
  EXPECT_EQ(name.size(), maxPhoneNameLength);
  EXPECT_TRUE(name.startsWith(QStringLiteral("Ada [31mphonexxx"))) << name.toStdString();
}

}  // namespace
}  // namespace pictavo::testing
