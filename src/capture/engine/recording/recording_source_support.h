#pragma once

#include "capture/engine/recording/pulse_audio_capture.h"
#include "capture/engine/recording/recording_capture_source.h"
#include "platform/display/display_server.h"

#include <QRectF>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

namespace pictavo {

class DispatchQueue;

// What every live capture source answers the same way, whatever display server it reads: the displays'
// geometry from the server's monitors, and the sound through PulseAudio.
namespace RecordingSourceSupport {

std::optional<RecordingCaptureSource::DisplayGeometry> displayGeometry(display::DisplayServer* server,
                                                                       std::uint32_t displayID);
std::optional<QRectF> primaryDisplayFrame(display::DisplayServer* server);
// The refresh rate Qt gives the display's screen (matched by output name); 60 when unknown.
int maximumFrameRate(display::DisplayServer* server, std::uint32_t displayID);
bool canRecordMicrophone(const RecordingOptions& options);
bool canRecordSystemAudio();
double cursorScale(display::DisplayServer* server);

// The system sound and the microphone the request asks for, delivering to `output` on `queue`. Losing the
// system sound calls `failure`; a microphone that vanished leaves the recording without one.
std::expected<std::vector<std::unique_ptr<PulseAudioCapture>>, ScreenRecorderError> openAudio(
    const RecordingCaptureRequest& request, DispatchQueue* queue, const RecordingCaptureSource::Output& output,
    const RecordingCaptureSource::Failure& failure);

}  // namespace RecordingSourceSupport
}  // namespace pictavo
