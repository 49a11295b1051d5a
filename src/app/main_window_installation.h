#pragma once

namespace pictavo {

struct ShellServices;

// Gives the main window what it needs of the shell and makes it the shell's "show main window".
void installMainWindow(ShellServices& services);

}  // namespace pictavo
