#include "settings/settings_pages.h"

#include "foundation/theme/color_code.h"
#include "foundation/widgets/buttons/switch_control.h"
#include "foundation/widgets/buttons/segmented_control.h"
#include "recording/session/recording_settings.h"
#include "settings/settings_page_test_support.h"
#include "settings/settings_services.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

namespace pictavo {
namespace {

using SettingsPagesTest = SettingsPageTest;

TEST_F(SettingsPagesTest, WithoutAFeedTheUpdateControlsAreOffLimitsAndSaySo) {
  for (const bool feed : {false, true}) {
    SettingsServices::shared().updaterState = [feed] { return UpdaterState{feed, feed, feed}; };
    show(SettingsSection::general);
    EXPECT_EQ(find<SwitchControl>("settings.updates.autoCheck")->isEnabled(), feed);
    EXPECT_EQ(find<SwitchControl>("settings.updates.autoCheck")->isOn(), feed);
    EXPECT_EQ(find<QAbstractButton>("settings.updates.check")->isEnabled(), feed);
    // Downloading is never offered: the updater only reads a feed.
    EXPECT_FALSE(find<SwitchControl>("settings.updates.autoDownload")->isEnabled());
    bool noteShown = false;
    for (Label* label : controller->page()->findChildren<Label*>())
      if (label->text() == QStringLiteral("This build doesn't check for updates.")) noteShown = !label->isHidden();
    EXPECT_EQ(noteShown, !feed);
  }
  SettingsServices::shared().updaterState = nullptr;
}

// A switch that cannot act is turned off and its row says why; where it can act, it switches.
TEST_F(SettingsPagesTest, SwitchesThatCannotActAreOffAndSayWhy) {
  const struct Case {
    SettingsSection section;
    const char* identifier;
    bool canAct;
    QString reason;
  } cases[] = {
      {SettingsSection::general, "settings.launchAtLogin", false, "Only an installed Pictavo can open at login."},
      {SettingsSection::general, "settings.launchAtLogin", true, "Only an installed Pictavo can open at login."},
      {SettingsSection::general, "settings.privacy.usage", false, "This build doesn't send usage statistics."},
      {SettingsSection::general, "settings.privacy.usage", true, "This build doesn't send usage statistics."},
      {SettingsSection::general, "settings.privacy.crashes", false, "This build doesn't send crash or error reports."},
      {SettingsSection::general, "settings.privacy.crashes", true, "This build doesn't send crash or error reports."},
      {SettingsSection::capture, "settings.windowShadow", false,
       "Linux draws no shadow into a window's picture, so window captures have none."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.identifier) + (c.canAct ? " can act" : " cannot act"));
    SettingsServices::shared().canLaunchAtLogin = [&c] { return c.canAct; };
    SettingsServices::shared().telemetryConfigured = [&c] { return c.canAct; };
    controller.reset();
    show(c.section);
    auto* control = find<SwitchControl>(c.identifier);
    ASSERT_TRUE(control);
    EXPECT_EQ(control->isEnabled(), c.canAct);
    if (!c.canAct) {
      EXPECT_FALSE(control->isOn());
    }
    bool said = false;
    for (Label* label : controller->page()->findChildren<Label*>()) said = said || label->text() == c.reason;
    EXPECT_EQ(said, !c.canAct);
  }
  SettingsServices::shared() = SettingsServices{};
}

// The example file names name an application a Linux desktop has.
TEST_F(SettingsPagesTest, FileNameExamplesNameALinuxApplication) {
  const struct Case {
    SettingsSection section;
    const char* field;
    const char* example;
  } cases[] = {
      {SettingsSection::history, "settings.filename", "settings.filename.example"},
      {SettingsSection::recording, "settings.recording.filename", "settings.recording.filename.example"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    show(c.section);
    auto* field = find<QLineEdit>(c.field);
    ASSERT_TRUE(field);
    field->setText(QStringLiteral("{app} {title}"));
    Q_EMIT field->textEdited(field->text());
    controller->runRefreshers();
    EXPECT_TRUE(find<Label>(c.example)->text().startsWith(QStringLiteral("Example: Firefox ")))
        << find<Label>(c.example)->text().toStdString();
  }
}

// The file-name fields take the page's appearance: dark on the dark page.
TEST_F(SettingsPagesTest, FileNameFieldsFollowTheAppearance) {
  const struct Case {
    SettingsSection section;
    const char* field;
  } cases[] = {{SettingsSection::history, "settings.filename"}, {SettingsSection::recording, "settings.recording.filename"}};
  for (const Case& c : cases) {
    for (const bool dark : {false, true}) {
      SCOPED_TRACE(std::string(c.field) + (dark ? " dark" : " light"));
      show(c.section);
      forceAppearance(controller->window(), Appearance{dark, false});
      auto* field = find<QLineEdit>(c.field);
      ASSERT_TRUE(field);
      const QImage picture = field->grab().toImage();
      const QColor fill = picture.pixelColor(picture.width() - 4, picture.height() / 2);
      EXPECT_EQ(ColorCode::luminance(fill) < 0.5, dark) << fill.name().toStdString();
    }
  }
}

TEST_F(SettingsPagesTest, SpokenLabelsSayWhereTheVoiceGoes) {
  const QString onThisComputer = QStringLiteral("Speech is turned into text on this computer; nothing you say leaves it.");
  for (const bool relay : {false, true}) {
    SettingsServices::shared().spokenLabelsUseRelay = [relay] { return relay; };
    show(SettingsSection::annotation);
    bool local = false, relayed = false;
    for (Label* label : controller->page()->findChildren<Label*>()) {
      local = local || label->text() == onThisComputer;
      relayed = relayed || label->text().contains(QStringLiteral("voice relay"));
    }
    EXPECT_EQ(local, !relay);
    EXPECT_EQ(relayed, relay);
  }
  SettingsServices::shared().spokenLabelsUseRelay = nullptr;
}

// "Turn On…" and the keystroke switch go through the shell's permission action, which remembers that it asked,
// never straight to the desktop.
TEST_F(SettingsPagesTest, TurningAPermissionOnGoesThroughTheShellsAction) {
  SettingsServices& services = SettingsServices::shared();
  std::vector<SettingsPermission> acted, requested;
  services.permissionStatus = [](SettingsPermission) { return PermissionStatus{false, true, false}; };
  services.permissionAction = [&acted](SettingsPermission p) { acted.push_back(p); };
  services.requestPermission = [&requested](SettingsPermission p) { requested.push_back(p); };
  show(SettingsSection::permissions);
  find<QAbstractButton>("settings.permission.camera")->click();
  EXPECT_EQ(acted, std::vector{SettingsPermission::camera});

  RecordingOptions options = RecordingSettings::recordingOptions(AppSettings::shared());
  options.showsKeystrokes = true;
  RecordingSettings::setRecordingOptions(AppSettings::shared(), options);
  show(SettingsSection::recording);
  find<QAbstractButton>("settings.recording.keystrokes.permission")->click();
  EXPECT_EQ(acted.back(), SettingsPermission::inputMonitoring);
  auto* keystrokes = find<SwitchControl>("settings.recording.keystrokes");
  keystrokes->click();  // off
  keystrokes->click();  // on again, still not allowed
  EXPECT_EQ(acted, (std::vector{SettingsPermission::camera, SettingsPermission::inputMonitoring,
                                SettingsPermission::inputMonitoring}));
  EXPECT_TRUE(requested.empty());
  services.permissionStatus = nullptr;
  services.permissionAction = nullptr;
  services.requestPermission = nullptr;
}

TEST_F(SettingsPagesTest, StoredValuesOutsideAListSelectItsNamedEntryAndStay) {
  AppSettings::shared().setOverlayAutoHide(15);
  show(SettingsSection::capture);
  QComboBox* autoHide = find<QComboBox>("settings.overlayAutoHide");
  EXPECT_EQ(autoHide->currentText(), QStringLiteral("After 6 s"));
  EXPECT_EQ(AppSettings::shared().overlayAutoHide(), 15);
  autoHide->setCurrentIndex(4);
  Q_EMIT autoHide->activated(4);
  EXPECT_EQ(AppSettings::shared().overlayAutoHide(), 0);
}

TEST_F(SettingsPagesTest, AllowingAssistantsFreesTheRecordingSwitchAtOnce) {
  AppSettings::shared().setAllowMCP(false);
  show(SettingsSection::automation);
  auto* recording = find<SwitchControl>("settings.mcp.recording");
  EXPECT_FALSE(recording->isEnabled());
  find<SwitchControl>("settings.mcp")->click();
  EXPECT_TRUE(AppSettings::shared().allowMCP());
  EXPECT_TRUE(recording->isEnabled());
}

TEST_F(SettingsPagesTest, TurningCompressionOffLeavesTheLevelButDisablesIt) {
  show(SettingsSection::history);
  auto* compress = find<SwitchControl>("settings.compressImages");
  auto* levels = find<SegmentedControl>("settings.compressionLevel");
  ASSERT_TRUE(compress->isOn());
  EXPECT_EQ(levels->selectedSegment(), 1);  // "Balanced"
  compress->click();
  EXPECT_FALSE(levels->isEnabled());
  EXPECT_EQ(levels->selectedSegment(), 1);
}

}  // namespace
}  // namespace pictavo
