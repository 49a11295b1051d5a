#pragma once

namespace pictavo {

// Connects the shell's notices and toasts, the one error presenter and the assistant service's notices to
// the widget kit. Called once at launch, on the main thread.
void installInterfaceServices();

}  // namespace pictavo
