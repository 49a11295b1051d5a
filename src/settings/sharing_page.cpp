#include "settings/page_controls.h"
#include "settings/settings_pages.h"
#include "settings/settings_services.h"

namespace pictavo {

QList<QWidget*> sharingPage(SettingsWindowController&) {
  if (const auto& make = SettingsServices::shared().makeSharingGroups) return make();
  using PageControls::text;
  return {SettingsUI::group(text("Share Links"), nullptr,
                            {SettingsUI::row(text("Share links aren't in this build"),
                                             text("Captures can still be copied, saved and dragged into other apps."))})};
}

}  // namespace pictavo
