#include "settings/settings_page_test_support.h"
#include "settings/settings_services.h"

#include <QAbstractButton>

#include <set>

namespace pictavo {
namespace {

using P = SettingsPermission;
using PermissionsPageTest = SettingsPageTest;

QString titleOf(P permission) {
  switch (permission) {
    case P::screenRecording: return QStringLiteral("Screen");
    case P::eventControl: return QStringLiteral("Events");
    case P::microphone: return QStringLiteral("Microphone");
    case P::camera: return QStringLiteral("Camera");
    case P::inputMonitoring: return QStringLiteral("Keys");
  }
  return {};
}

// Every feature row, for each set of granted permissions: what it needs and whether it is available.
TEST_F(PermissionsPageTest, EachFeatureSaysWhatItNeedsAndWhetherItIsAvailable) {
  const QStringList features{"Area, window and full-screen captures", "Scrolling capture, scrolling by hand",
                             "Automatic scrolling",                   "Recording steps",
                             "Screen recording",                      "Your voice in recordings",
                             "Camera in recordings",                  "Keystrokes in recordings",
                             "Spoken labels for shapes",              "iPhone and iPad screens",
                             "Text recognition, pins and history"};
  const QStringList needs{"Screen",     "Screen", "Screen + Events", "Screen", "Screen",      "Microphone",
                          "Camera",     "Keys",   "Microphone",      "Camera", "No permission"};
  const struct Case {
    const char* name;
    std::set<P> granted;
    std::set<int> available;  // rows of `features`
  } cases[] = {
      {"nothing granted", {}, {10}},
      {"only the microphone", {P::microphone}, {8, 10}},
      {"only the screen", {P::screenRecording}, {0, 1, 3, 4, 10}},
      {"screen and events", {P::screenRecording, P::eventControl}, {0, 1, 2, 3, 4, 10}},
      {"screen and the devices", {P::screenRecording, P::microphone, P::camera, P::inputMonitoring},
       {0, 1, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"everything", {P::screenRecording, P::eventControl, P::microphone, P::camera, P::inputMonitoring},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
  };
  SettingsServices& services = SettingsServices::shared();
  services.permissionTitle = titleOf;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services.permissionStatus = [&c](P p) { return PermissionStatus{c.granted.contains(p), true, false}; };
    show(SettingsSection::permissions);
    for (int row = 0; row < features.size(); ++row) {
      SCOPED_TRACE(features[row].toStdString());
      Label* name = label(features[row]);
      ASSERT_TRUE(name);
      QStringList shown;
      for (Label* l : name->parentWidget()->findChildren<Label*>()) shown << l->text();
      EXPECT_TRUE(shown.contains(needs[row])) << shown.join(u'|').toStdString();
      EXPECT_TRUE(shown.contains(c.available.contains(row) ? QStringLiteral("Available") : QStringLiteral("Needs permission")))
          << shown.join(u'|').toStdString();
    }
    const struct {
      P permission;
      const char* status;
      const char* button;
    } rows[] = {{P::screenRecording, "settings.permission.screen.status", "settings.permission.screen"},
                {P::eventControl, "settings.permission.events.status", "settings.permission.events"},
                {P::microphone, "settings.permission.microphone.status", "settings.permission.microphone"},
                {P::camera, "settings.permission.camera.status", "settings.permission.camera"},
                {P::inputMonitoring, "settings.permission.input.status", "settings.permission.input"}};
    for (const auto& r : rows) {
      const bool granted = c.granted.contains(r.permission);
      ASSERT_TRUE(find<QWidget>(r.status)) << r.status;
      EXPECT_EQ(find<QWidget>(r.status)->accessibleName(), granted ? QStringLiteral("On") : QStringLiteral("Off")) << r.status;
      // Linux has no privacy pane: only what is missing and can still be asked for has a button.
      EXPECT_EQ(find<QAbstractButton>(r.button) != nullptr, !granted) << r.button;
    }
  }
  services = SettingsServices{};
}

}  // namespace
}  // namespace pictavo
