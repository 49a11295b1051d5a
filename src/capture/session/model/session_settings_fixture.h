#pragma once

#include "foundation/settings/app_settings.h"
#include "foundation/settings/settings_test_support.h"
#include "platform/defaults/user_defaults.h"

#include <optional>

namespace pictavo {

// Settings over a private file, counting "Orbeni.SettingsChanged".
class SessionSettingsFixture : public testsupport::SettingsFileTest {
 protected:
  std::optional<UserDefaults::Value> stored(const char* name) const {
    return defaults_.value(AppSettings::fullKey(QString::fromUtf8(name)));
  }
};

}  // namespace pictavo
