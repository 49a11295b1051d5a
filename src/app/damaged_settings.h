#pragma once

namespace pictavo {

class CaptureStore;
class UserDefaults;

// A settings file that did not read is kept aside and every setting starts again from its default: the user is
// told so, and where the old file went, on a notice.
void observeDamagedSettings(UserDefaults& defaults);
// The same for the details of one history item, which are rebuilt from the item's files.
void observeDamagedHistoryItems(CaptureStore& store);

}  // namespace pictavo
