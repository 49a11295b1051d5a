#pragma once

#include "foundation/actions/capture_mode.h"

#include <QString>

namespace pictavo {

// The localised page names: "Home", "History", "Tutorials", "Pins on Screen".
QString mainPageTitle(MainPage page);

}  // namespace pictavo
