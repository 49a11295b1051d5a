#include "settings/page_controls.h"

#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/settings_test_support.h"
#include "foundation/widgets/buttons/switch_control.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>

namespace pictavo {
namespace {

class SettingSwitchRowTest : public testsupport::SettingsFileTest {
 protected:
  const SettingKey<bool> key = Setting::boolean(QStringLiteral("ShowsTheSwitch"), false);
};

// On a full disk the write fails and the settings file stays whole: the switch goes back to what is stored
// instead of showing, until the next launch, a value that was never saved.
TEST_F(SettingSwitchRowTest, ASwitchWhoseWriteFailsShowsTheStoredValue) {
  std::vector<CaptureNotice> shown;
  CaptureUI::setPresenter({.showNotice = [&](const CaptureNotice& notice) { shown.push_back(notice); }});
  std::unique_ptr<QWidget> row(
      PageControls::settingSwitchRow(settings_, key, QStringLiteral("Show it"), QStringLiteral("settings.test.switch")));
  auto* control = row->findChild<SwitchControl*>(QStringLiteral("settings.test.switch"));
  ASSERT_NE(control, nullptr);
  control->click();
  EXPECT_TRUE(control->isOn());
  EXPECT_TRUE(settings_.value(key));

  // Nothing can be written into the settings folder any more.
  const QByteArray folder = QFile::encodeName(folder_.path());
  ASSERT_EQ(::getuid() == 0 ? ::chown(folder.constData(), 4242, 4242) : ::chmod(folder.constData(), 0500), 0);
  control->click();
  EXPECT_TRUE(settings_.value(key));
  EXPECT_TRUE(control->isOn()) << "the switch is back on the stored value";
  EXPECT_EQ(shown.size(), 1u);
  ASSERT_EQ(::getuid() == 0 ? ::chown(folder.constData(), 0, 0) : ::chmod(folder.constData(), 0700), 0);

  // A change made elsewhere (another window, the command) shows too.
  settings_.setValue(key, false);
  EXPECT_FALSE(control->isOn());
  CaptureUI::setPresenter({});
}

}  // namespace
}  // namespace pictavo
