#include "capture/engine/recording/recording_models.h"
#include "foundation/widgets/buttons/segmented_control.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "platform/testing/event_loop.h"
#include "recording/interface/recording_devices.h"
#include "recording/session/recording_settings.h"
#include "settings/settings_page_test_support.h"
#include "settings/settings_services.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

#include <future>

namespace pictavo {
namespace {

using RecordingPageTest = SettingsPageTest;

QStringList titles(const QComboBox* popUp) {
  QStringList list;
  for (int i = 0; i < popUp->count(); ++i) list << popUp->itemText(i);
  return list;
}

void storeOptions(const std::function<void(RecordingOptions&)>& change) {
  RecordingOptions options = RecordingSettings::recordingOptions(AppSettings::shared());
  change(options);
  RecordingSettings::setRecordingOptions(AppSettings::shared(), options);
}

// The sound server may take its time: until the first listing the device pop-ups offer only their first
// entry and wait, and once it arrives they offer the devices and store the one chosen.
TEST_F(RecordingPageTest, TheDeviceMenusWaitForALateListingAndThenOfferTheDevices) {
  SettingsServices::shared().permissionStatus = [](SettingsPermission) { return PermissionStatus{}; };
  RecordingDevices::resetForTesting();
  std::promise<void> answer;
  std::shared_future<void> answered = answer.get_future().share();
  RecordingDevices::lister() = [answered] {
    answered.wait();
    return RecordingDevices::Snapshot{{{QStringLiteral("usb-mic"), QStringLiteral("USB Microphone")}},
                                      {{QStringLiteral("/dev/video0"), QStringLiteral("Webcam")}}};
  };
  storeOptions([](RecordingOptions& o) {
    o.microphoneID.reset();
    o.cameraID.reset();
  });
  show(SettingsSection::recording);
  auto* microphones = find<QComboBox>("settings.recording.microphone");
  auto* cameras = find<QComboBox>("settings.recording.camera");
  EXPECT_EQ(titles(microphones), QStringList{"Don't record the microphone"});
  EXPECT_EQ(titles(cameras), QStringList{"Default Camera"});
  EXPECT_FALSE(microphones->isEnabled());
  EXPECT_FALSE(cameras->isEnabled());

  answer.set_value();
  ASSERT_TRUE(processEventsUntil([&] { return microphones->isEnabled(); }));
  EXPECT_EQ(titles(microphones), (QStringList{"Don't record the microphone", "USB Microphone"}));
  EXPECT_EQ(titles(cameras), (QStringList{"Default Camera", "Webcam"}));
  EXPECT_TRUE(cameras->isEnabled());
  EXPECT_EQ(microphones->currentIndex(), 0);
  microphones->setCurrentIndex(1);
  Q_EMIT microphones->activated(1);
  cameras->setCurrentIndex(1);
  Q_EMIT cameras->activated(1);
  const RecordingOptions stored = RecordingSettings::recordingOptions(AppSettings::shared());
  EXPECT_EQ(stored.microphoneID, QStringLiteral("usb-mic"));
  EXPECT_EQ(stored.cameraID, QStringLiteral("/dev/video0"));
  RecordingDevices::lister() = nullptr;
  RecordingDevices::resetForTesting();
  SettingsServices::shared() = SettingsServices{};
}

// The example names the file as the next recording will be named, with the stored format's extension, at
// every keystroke.
TEST_F(RecordingPageTest, TheFileNameExampleFollowsTheFormatAndEachKeystroke) {
  const struct Case {
    int format;  // segment: Video (MP4), GIF
    const char* typed;
    QString example;  // a prefix when it ends with a space
    const char* extension;
  } cases[] = {
      {0, "{app} {title}", "Example: Firefox Product demo.mp4", ".mp4"},
      {1, "{app} {title}", "Example: Firefox Product demo.gif", ".gif"},
      {1, "{size}", "Example: 1920", ".gif"},
      {0, "", "Example: Pictavo Recording ", ".mp4"},  // an empty field names files by the default template
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    storeOptions([](RecordingOptions& o) { o.format = RecordingFormat::video; });
    show(SettingsSection::recording);
    find<SegmentedControl>("settings.recording.format")->segment(c.format)->click();
    EXPECT_EQ(RecordingSettings::recordingOptions(AppSettings::shared()).format,
              c.format == 1 ? RecordingFormat::gif : RecordingFormat::video);
    auto* field = find<QLineEdit>("settings.recording.filename");
    field->setText(QString::fromUtf8(c.typed));
    Q_EMIT field->textEdited(field->text());
    EXPECT_EQ(AppSettings::shared().recordingFilenameTemplate(),
              *c.typed ? QString::fromUtf8(c.typed) : AppSettings::defaultRecordingFilenameTemplate());
    const QString example = find<Label>("settings.recording.filename.example")->text();
    EXPECT_TRUE(example.startsWith(c.example)) << example.toStdString();
    EXPECT_TRUE(example.endsWith(QString::fromLatin1(c.extension))) << example.toStdString();
  }
}

// The keystroke row says why keys won't show, and offers "Turn On…" only where the desktop can still be asked.
TEST_F(RecordingPageTest, TheKeystrokeRowSaysWhyKeysWontShowAndOffersWhatCanHelp) {
  const QString notYet = QStringLiteral("Pictavo can't see keys yet, so keystrokes aren't shown.");
  const QString never = QStringLiteral("This desktop doesn't let applications see keys, so keystrokes aren't shown.");
  const struct Case {
    const char* name;
    bool showsKeystrokes;
    PermissionStatus input;
    std::optional<QString> note;
    bool button;
  } cases[] = {
      {"keystrokes off", false, {false, true, false}, std::nullopt, false},
      {"allowed", true, {true, false, false}, std::nullopt, false},
      {"can still be asked", true, {false, true, false}, notYet, true},
      {"can't be asked any more", true, {false, false, false}, notYet, false},
      {"never on this desktop", true, {false, false, true}, never, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsServices::shared().permissionStatus = [&c](SettingsPermission p) {
      return p == SettingsPermission::inputMonitoring ? c.input : PermissionStatus{};
    };
    storeOptions([&c](RecordingOptions& o) { o.showsKeystrokes = c.showsKeystrokes; });
    show(SettingsSection::recording);
    EXPECT_EQ(shows(notYet), c.note == notYet);
    EXPECT_EQ(shows(never), c.note == never);
    EXPECT_EQ(find<QAbstractButton>("settings.recording.keystrokes.permission") != nullptr, c.button);
  }
  SettingsServices::shared() = SettingsServices{};
}

// The camera row says what the recording's card says: with no camera at all, that none is connected.
TEST_F(RecordingPageTest, TheCameraRowSaysNoCameraIsConnectedWhenThereIsNone) {
  const QString none = QStringLiteral("No camera is connected.");
  const QString blocked = QStringLiteral("Pictavo can't use the camera.");
  SettingsServices::shared().permissionStatus = [](SettingsPermission p) {
    return p == SettingsPermission::camera ? PermissionStatus{false, false, false} : PermissionStatus{};
  };
  for (const bool connected : {false, true}) {
    SCOPED_TRACE(connected ? "a camera connected" : "no camera");
    RecordingDevices::resetForTesting();
    RecordingDevices::lister() = [connected] {
      RecordingDevices::Snapshot snapshot;
      if (connected) snapshot.cameras = {{QStringLiteral("/dev/video0"), QStringLiteral("Webcam")}};
      return snapshot;
    };
    bool listed = false;
    RecordingDevices::refresh([&](const RecordingDevices::Snapshot&) { listed = true; });
    ASSERT_TRUE(processEventsUntil([&] { return listed; }));
    show(SettingsSection::recording);
    EXPECT_EQ(shows(none), !connected);
    EXPECT_EQ(shows(blocked), connected);
    // Under "No camera is connected." the box offers no default camera, as the recording bar doesn't.
    auto* cameras = find<QComboBox>("settings.recording.camera");
    EXPECT_EQ(titles(cameras), connected ? (QStringList{"Default Camera", "Webcam"}) : QStringList{"No Camera"});
    EXPECT_EQ(cameras->isEnabled(), connected);
  }
  RecordingDevices::lister() = nullptr;
  RecordingDevices::resetForTesting();
  SettingsServices::shared() = SettingsServices{};
}

TEST_F(RecordingPageTest, AClickRingSwatchStoresItsColorAndIsTheOnlyOneChosen) {
  storeOptions([](RecordingOptions& o) { o.clickColor = clickRingColors()[0].hex.toLower(); });
  show(SettingsSection::recording);
  const auto chosen = [&] {
    std::vector<int> list;
    for (std::size_t i = 0; i < clickRingColors().size(); ++i)
      if (find<SwatchButton>(QStringLiteral("settings.recording.clickColor.%1").arg(i).toLatin1().constData())->isChosen())
        list.push_back(int(i));
    return list;
  };
  EXPECT_EQ(chosen(), std::vector{0}) << "the same colour in other letters";
  find<SwatchButton>("settings.recording.clickColor.2")->click();
  EXPECT_EQ(RecordingSettings::recordingOptions(AppSettings::shared()).clickColor, clickRingColors()[2].hex);
  EXPECT_EQ(chosen(), std::vector{2});
}

}  // namespace
}  // namespace pictavo
