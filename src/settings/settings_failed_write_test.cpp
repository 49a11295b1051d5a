#include "capture/store/capture_store.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/settings_test_support.h"
#include "foundation/widgets/buttons/segmented_control.h"
#include "foundation/widgets/buttons/switch_control.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/layout/view_tree.h"
#include "mainui/test_input.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"
#include "recording/interface/recording_devices.h"
#include "settings/fake_hot_keys.h"
#include "settings/settings_window_controller.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QScopeGuard>
#include <QThreadPool>
#include <QToolButton>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

namespace pictavo {
namespace {

using S = SettingsSection;

// The Settings window over a settings file of its own, which the test can make unwritable.
class SettingsFailedWriteTest : public testsupport::SettingsFileTest {
 protected:
  SettingsFailedWriteTest() {
    CaptureUI::setPresenter({.showNotice = [this](const CaptureNotice&) { ++noticesShown; }});
    // One microphone and one camera, so either pop-up has a device to choose.
    RecordingDevices::resetForTesting();
    RecordingDevices::lister() = [] {
      return RecordingDevices::Snapshot{{{QStringLiteral("usb-mic"), QStringLiteral("USB Microphone")}},
                                        {{QStringLiteral("/dev/video0"), QStringLiteral("Webcam")}}};
    };
  }
  ~SettingsFailedWriteTest() override {
    controller.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThreadPool::globalInstance()->waitForDone();
    CaptureUI::setPresenter({});
    RecordingDevices::lister() = nullptr;
    RecordingDevices::resetForTesting();
  }

  bool lockFolder(bool locked) { return testsupport::lockFolder(folder_.path(), locked); }

  QByteArray settingsFile() const {
    QFile file(folder_.filePath(QStringLiteral("settings.json")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  FakeHotKeys hotKeys;
  CaptureStore store{AppPaths::configFolder() / "history"};
  std::unique_ptr<SettingsWindowController> controller;
  int noticesShown = 0;
};

// What the control shows: on or off, the entry chosen, the text, or whether the swatch is the chosen one.
QVariant shown(QWidget* control) {
  if (auto* on = qobject_cast<SwitchControl*>(control)) return on->isOn();
  if (auto* segments = qobject_cast<SegmentedControl*>(control)) return segments->selectedSegment();
  if (auto* popUp = qobject_cast<QComboBox*>(control)) return popUp->currentIndex();
  if (auto* field = qobject_cast<QLineEdit*>(control)) return field->text();
  if (auto* swatch = qobject_cast<SwatchButton*>(control)) return swatch->isChosen();
  return {};
}

// A user's one change: a click on the switch, the swatch or another segment, the arrow key on the pop-up, a
// letter typed into the field.
void change(QWidget* control) {
  if (auto* segments = qobject_cast<SegmentedControl*>(control)) {
    segments->segment(segments->selectedSegment() == 0 ? 1 : 0)->click();
  } else if (auto* popUp = qobject_cast<QComboBox*>(control)) {
    testing::sendKey(popUp, popUp->currentIndex() == 0 ? Qt::Key_Down : Qt::Key_Up);
  } else if (auto* field = qobject_cast<QLineEdit*>(control)) {
    testing::sendKey(field, Qt::Key_X, {}, QStringLiteral("x"));
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->click();
  }
}

// When the settings file cannot be written, every control that writes a setting goes back to the stored value and
// the user is told, instead of showing until the next launch a choice that was never saved. A change that is
// saved stays shown.
TEST_F(SettingsFailedWriteTest, EveryControlShowsTheStoredValueAfterAFailedWrite) {
  const struct Case {
    S section;
    const char* identifier;
  } cases[] = {
      {S::capture, "settings.afterCapture.copy"},
      {S::capture, "settings.afterCapture.save"},
      {S::capture, "settings.overlayCorner"},
      {S::capture, "settings.overlaySize"},
      {S::capture, "settings.overlayAutoHide"},
      {S::capture, "settings.selfTimerDelay"},
      {S::recording, "settings.recording.format"},
      {S::recording, "settings.recording.fps"},
      {S::recording, "settings.recording.quality"},
      {S::recording, "settings.recording.codec"},
      {S::recording, "settings.recording.countdown"},
      {S::recording, "settings.recording.cursor"},
      {S::recording, "settings.recording.pointerInPicture"},
      {S::recording, "settings.recording.clickColor.1"},
      {S::recording, "settings.recording.clicks"},
      {S::recording, "settings.recording.keystrokes"},
      {S::recording, "settings.recording.keystrokeScope"},
      {S::recording, "settings.recording.hideIcons"},
      {S::recording, "settings.recording.systemAudio"},
      {S::recording, "settings.recording.separateTracks"},
      {S::recording, "settings.recording.microphone"},
      {S::recording, "settings.recording.camera"},
      {S::recording, "settings.recording.cameraShape"},
      {S::recording, "settings.recording.cameraSize"},
      {S::recording, "settings.recording.filename"},
      {S::history, "settings.format"},
      {S::history, "settings.filename"},
      {S::history, "settings.compressionLevel"},  // before the switch below turns compression off
      {S::history, "settings.compressImages"},
      {S::history, "settings.retention"},
      {S::annotation, "settings.color.1"},
      {S::annotation, "settings.strokeSize"},
      {S::annotation, "settings.beautifyPreset"},
      {S::annotation, "settings.autoBeautify"},
      {S::annotation, "settings.autoBeautifyWindowsOnly"},  // the switch above has turned it on
      {S::automation, "settings.mcp"},
      {S::automation, "settings.mcp.recording"},  // the switch above has allowed assistants
  };
  controller = std::make_unique<SettingsWindowController>(settings_, hotKeys, store);
  const auto unlock = qScopeGuard([this] { lockFolder(false); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identifier);
    controller->show(c.section);
    controller->showCurrentPage(false);
    // The pages shown before go, as the running application's loop would have let them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget* control = firstSubview<QWidget>(controller->page(), QString::fromLatin1(c.identifier));
    ASSERT_NE(control, nullptr);
    // The device pop-ups wait for the first listing.
    ASSERT_TRUE(processEventsUntil([&] { return control->isEnabled(); }));

    const QVariant before = shown(control);
    const QByteArray file = settingsFile();
    ASSERT_TRUE(lockFolder(true));
    const int notices = noticesShown;
    change(control);
    // The keep-captures choice first reads the history, then stores.
    EXPECT_TRUE(processEventsUntil([&] { return noticesShown > notices && control->isEnabled(); }))
        << "the failed write is announced";
    EXPECT_EQ(shown(control), before) << "the control is back on the stored value";
    EXPECT_EQ(settingsFile(), file);

    ASSERT_TRUE(lockFolder(false));
    const int failures = noticesShown;
    change(control);
    EXPECT_TRUE(processEventsUntil([&] { return shown(control) != before && control->isEnabled(); }))
        << "a saved change stays shown";
    EXPECT_NE(settingsFile(), file);
    EXPECT_EQ(noticesShown, failures);
  }
}

}  // namespace
}  // namespace pictavo
