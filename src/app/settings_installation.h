#pragma once

namespace pictavo {

struct ShellServices;

// Gives the settings window (and the first-run guide) what they need of the shell, and makes the settings
// window the shell's "show settings".
void installSettings(ShellServices& services);

}  // namespace pictavo
