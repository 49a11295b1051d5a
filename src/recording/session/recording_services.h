#pragma once

#include "capture/engine/recording/recording_models.h"
#include "capture/store/recording_library.h"
#include "recording/session/recording_engine.h"

#include <functional>
#include <memory>

namespace pictavo {

class CaptureStore;

// How the recording session reaches the engine and the history without knowing either. Process-wide; the
// defaults are what the application runs with.
namespace RecordingServices {

using EngineFactory = std::function<std::shared_ptr<RecordingEngine>()>;

// A new engine on each call. Default: the screen recorder over the live X11 source and input, recording into
// the in-progress root and repairing through recovery.
EngineFactory& engine();
std::function<void(const RecordingOptions&)>& writerWarmUp();
// Nothing until the video editor offers a warm-up.
std::function<void()>& editorWarmUp();
// The history store, made on first use by whichever thread asks first.
RecordingLibrary& library();
// The store behind the library: the library itself when it is one, else the shared store.
CaptureStore& store();

std::shared_ptr<RecordingEngine> makeDefaultEngine();

}  // namespace RecordingServices
}  // namespace pictavo
