#pragma once

#include <functional>

namespace pictavo {

class MCPRecorder;
struct ShellServices;

// Puts the recording coordinator behind the shell's record, marker, stop and quit hooks, the screenshot
// session's hand-over and the launch-time recovery prompt.
void installRecordingSession(ShellServices& services);

// The recording's part of the quit preparation: answers once the running recording is delivered.
void finishRecordingForQuit(std::function<void(bool)> reply);

// The coordinator as the assistant tools drive it.
MCPRecorder& recordingMCPRecorder();

}  // namespace pictavo
