#pragma once

namespace pictavo {

struct ShellServices;

// Opens the recording source selection from the tray and the record shortcut, with the shell's
// permission checks behind the recording interface's access questions. Starting says "Not available yet"
// until the recording session exists.
void installRecordingSelection(ShellServices& services);

}  // namespace pictavo
