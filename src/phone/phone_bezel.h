#pragma once

// The drawn device frame around a phone capture, the framed still, the screenshot's document and the events
// record of a phone recording. The frame's geometry is the video editor's (VideoDeviceFrame), so a recording
// and a screenshot of the same phone get the same frame.

#include "capture/engine/recording/events/recording_events.h"
#include "capture/store/capture_document.h"
#include "phone/phone_source.h"

#include <QImage>

#include <expected>

namespace pictavo {

namespace PhoneBezel {

RecordingEvents::Device::Kind recordedKind(PhoneDevice::Kind kind);
RecordingEvents::Device::FrameColor recordedColor(PhoneFrameColor color);
// The framed canvas of a screen of `screen` pixels.
QSize framedSize(PhoneDevice::Kind kind, QSize screen);
// Pixels per point of a phone image: the device's own when plausible, else its kind's usual one.
double imageScale(const PhoneDevice& device);

}  // namespace PhoneBezel

namespace PhoneScreenshot {

// The captured image inside its device frame when `framed`, else the image itself.
QImage render(const QImage& image, const PhoneDevice& device, bool framed, PhoneFrameColor frameColor);
std::expected<CaptureDocument, CaptureError> document(const QImage& image, const PhoneDevice& device);

}  // namespace PhoneScreenshot

RecordingEvents phoneRecordingEvents(const PhoneDevice& device, PhoneFrameColor frameColor, double duration,
                                     QSize videoSize);

}  // namespace pictavo
