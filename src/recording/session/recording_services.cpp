#include "recording/session/recording_services.h"

#include "capture/engine/recording/media_time.h"
#include "capture/engine/recording/portal_recording_source.h"
#include "capture/engine/recording/recording_writer.h"
#include "capture/engine/recording/x11_recording_input.h"
#include "capture/engine/recording/x11_recording_source.h"
#include "capture/store/capture_store.h"
#include "platform/defaults/user_defaults.h"
#include "platform/display/session_kind.h"
#include "platform/wayland/portal_bus.h"
#include "platform/wayland/portal_screen_cast.h"
#include "recording/session/recording_recovery.h"
#include "recording/session/screen_recorder_engine.h"

namespace pictavo::RecordingServices {

std::shared_ptr<RecordingEngine> makeDefaultEngine() {
  // The session decides, not Qt's platform: under XWayland, X11 grabs and input see only X11 clients. Wayland
  // lets no client watch the pointer and keys, so its recordings have no events.
  const bool wayland = display::sessionKind() == display::SessionKind::wayland;
  std::shared_ptr<RecordingCaptureSource> source;
  std::shared_ptr<RecordingInputSource> input;
  if (wayland) {
    // One screen cast per engine; the desktop's grant outlives it in the user defaults.
    source = std::make_shared<PortalRecordingSource>(
        std::make_shared<wayland::PortalScreenCast>(wayland::PortalBus::session(), UserDefaults::standard()));
  } else {
    source = std::make_shared<X11RecordingSource>();
    // The input is what gives a movie its pointer, clicks and keys: the editor draws them from the events.
    input = std::make_shared<SystemRecordingInput>();
  }
  auto recorder = ScreenRecorder::make(std::move(source), std::move(input), &MediaTime::now,
                                       RecordingRecovery::directory());
  recorder->repair = &RecordingRecovery::recoverResult;
  return ScreenRecorderEngine::make(std::move(recorder));
}

EngineFactory& engine() {
  static EngineFactory factory = &makeDefaultEngine;
  return factory;
}

std::function<void(const RecordingOptions&)>& writerWarmUp() {
  static std::function<void(const RecordingOptions&)> warmUp = [](const RecordingOptions& options) {
    RecordingWriter::warmUp(options);
  };
  return warmUp;
}

std::function<void()>& editorWarmUp() {
  static std::function<void()> warmUp = [] {};
  return warmUp;
}

RecordingLibrary& library() {
  static RecordingLibrary& shared = CaptureStore::shared();  // thread-safe static initialisation
  return shared;
}

CaptureStore& store() {
  if (auto* store = dynamic_cast<CaptureStore*>(&library())) return *store;
  return CaptureStore::shared();
}

}  // namespace pictavo::RecordingServices
