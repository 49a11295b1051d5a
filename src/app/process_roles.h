#pragma once

#include "assistant/server/process_mode.h"

namespace pictavo {

// What this executable runs in each role besides the application. Filled here, where every role's library
// is linked, so that the dispatch below knows none of them.
ProcessRoles standardProcessRoles();

}  // namespace pictavo
