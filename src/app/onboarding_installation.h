#pragma once

namespace pictavo {

struct ShellServices;

// Gives the setup guide what it needs of the shell and makes it the shell's "show onboarding".
void installOnboarding(ShellServices& services);

}  // namespace pictavo
