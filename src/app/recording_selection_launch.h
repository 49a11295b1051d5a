#pragma once

namespace pictavo {

struct ShellServices;

// Opens the recording source selection from the tray and the record shortcut, with the shell's
// permission checks behind the recording interface's access questions; the recording coordinator takes it
// from there.
void installRecordingSelection(ShellServices& services);

}  // namespace pictavo
