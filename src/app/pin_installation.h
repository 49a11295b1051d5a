#pragma once

namespace pictavo {

struct ShellServices;

// Pins are placed by the pin manager: the delivery's pin hook, the shell's pin entries and the captures that
// keep pins on screen.
void installPins(ShellServices& services);

}  // namespace pictavo
