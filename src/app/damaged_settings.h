#pragma once

namespace pictavo {

class UserDefaults;

// A settings file that did not read is kept aside and every setting starts again from its default: the user is
// told so, and where the old file went, on a notice.
void observeDamagedSettings(UserDefaults& defaults);

}  // namespace pictavo
