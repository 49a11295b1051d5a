#pragma once

#include "capture/engine/screen_info.h"
#include "capture/store/capture_document.h"
#include "foundation/actions/capture_mode.h"
#include "foundation/clipboard/clipboard_request.h"

#include <QImage>
#include <QRectF>
#include <QUuid>

#include <optional>
#include <variant>

namespace pictavo {

// Where a finished screenshot goes: one case per destination.
namespace SessionOutcome {
struct Delivered {
  CaptureDocument document;
  std::optional<AfterCapture> then;
  ClipboardRequest clipboard;
};
struct Recorded {
  CaptureDocument document;
};
struct Pinned {
  QImage image;
  QRectF screenRect;
  QUuid documentID;
};
struct Recognized {
  QImage image;
  std::optional<ClipboardRequest> copiesText;
};
struct Beautified {
  CaptureDocument document;
};
struct Scrolling {
  ScreenInfo screen;
  QRectF region;
  QImage first;
  std::optional<AfterCapture> then;
};
}  // namespace SessionOutcome

using Outcome = std::variant<SessionOutcome::Delivered, SessionOutcome::Recorded, SessionOutcome::Pinned,
                             SessionOutcome::Recognized, SessionOutcome::Beautified, SessionOutcome::Scrolling>;

}  // namespace pictavo
