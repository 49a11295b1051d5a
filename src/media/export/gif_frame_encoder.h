#pragma once

#include "media/export/gif_assembler.h"
#include "media/export/video_export_error.h"

#include <QImage>

#include <expected>

namespace pictavo::VideoExport {

// One picture as a complete single-image GIF: its own palette (libimagequant, dithered) as a local colour table,
// LZW-compressed by giflib. Safe to run on many threads at once.
std::expected<GIFAssembler::Frame, VideoExportError> encodeGIFFrame(const QImage& image);

// "The GIF couldn't be written.", localised.
VideoExportError gifWriteFailure();

}  // namespace pictavo::VideoExport
