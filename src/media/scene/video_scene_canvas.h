#pragma once

#include "annotate/video_look.h"

#include <QSizeF>

namespace pictavo::VideoSceneCanvas {

// The canvas a look lays a picture of `source` pixels on: the picture (grown by a device frame) in the look's
// aspect. The export sizes its frames from it before any renderer exists.
QSizeF size(const VideoLook& look, QSizeF source);

}  // namespace pictavo::VideoSceneCanvas
