#include "capture/store/capture_kind.h"

#include "capture/store/store_text.h"

namespace pictavo {

QString title(CaptureKind kind) {
  switch (kind) {
    case CaptureKind::area: return storeText("Area");
    case CaptureKind::window: return storeText("Window");
    case CaptureKind::fullscreen: return storeText("Full Screen");
    case CaptureKind::scrolling: return storeText("Scrolling");
    case CaptureKind::imported: return storeText("Imported");
    case CaptureKind::recording: return storeText("Recording");
  }
  return {};
}

}  // namespace pictavo
