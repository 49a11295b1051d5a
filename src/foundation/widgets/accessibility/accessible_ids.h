#pragma once

namespace pictavo {

// Gives each element's identifier (its view's object name, `setIdentifier`) to screen readers and test tools as
// AT-SPI's AccessibleId, which Qt's own bridge does not answer: its requests are answered here, every other one
// goes on to the bridge. Takes effect once accessibility is active; call once at start-up.
void serveAccessibleIds();

}  // namespace pictavo
