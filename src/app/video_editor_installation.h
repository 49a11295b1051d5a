#pragma once

namespace pictavo {

// Every road to a recording's editor (the history, the quick panel, the end of a recording, the assistants, the
// tray's latest recording) opens the video editor window, registered with the application's windows.
void installVideoEditor();

}  // namespace pictavo
