#include "settings/settings_services.h"

namespace pictavo {

SettingsServices& SettingsServices::shared() {
  static SettingsServices services;
  return services;
}

}  // namespace pictavo
