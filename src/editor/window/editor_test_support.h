#pragma once

// Documents and a save hook that the editor tests hold back and finish by hand.

#include "capture/store/document_test_support.h"
#include "editor/window/editor_hooks.h"
#include "foundation/theme/theme_color.h"

#include <QPainter>

#include <functional>
#include <optional>
#include <vector>

namespace pictavo::testsupport {

// Replaces the editor's save hook while alive: every save waits in `pending` until the test finishes it.
class HeldSaves {
 public:
  using Done = std::function<void(std::optional<PlatformError>)>;
  struct Save {
    CaptureDocument document;
    Done done;
  };

  HeldSaves() : original_(EditorHooks::shared().save) {
    EditorHooks::shared().save = [this](CaptureStore&, const CaptureDocument& document, Done done) {
      pending.push_back({document, std::move(done)});
    };
  }
  ~HeldSaves() { EditorHooks::shared().save = original_; }

  // Finishes the save at `index` (oldest first) and forgets it.
  void finish(std::size_t index, std::optional<PlatformError> error = std::nullopt) {
    Save save = std::move(pending.at(index));
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(index));
    save.done(std::move(error));
  }

  std::vector<Save> pending;

 private:
  decltype(EditorHooks::save) original_;
};

// The desktop appearance as it was, put back when it ends: picture tests switch it to dark and reduced motion.
struct KeptAppearance {
  SystemAppearance was = SystemAppearance::current();
  ~KeptAppearance() { SystemAppearance::setCurrent(was); }
};

inline PlatformError diskFull() { return PlatformError::posix(28); }

inline CaptureDocument editorDocument(QSize pixels = {400, 300}) {
  CaptureDocument document = documentWith(pixels, QSizeF(pixels));
  document.title = QStringLiteral("Invoice");
  return document;
}

// A window-like capture for pictures people look at: a title strip and lines of "text" on white. The picture is
// drawn and encoded once a test; every document gets an id of its own.
inline CaptureDocument releaseNotesDocument() {
  static const QByteArray png = [] {
    QImage image(1280, 800, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, 1280, 48, QColor(0x3A6EA5));
    for (int line = 0; line < 14; ++line) {
      painter.fillRect(64, 96 + line * 44, 420 + (line * 97) % 640, 14, QColor(0x55, 0x5B, 0x66));
    }
    painter.end();
    return pngBytes(image);
  }();
  CaptureDocument document = documentOver(png, QSizeF(1280, 800));
  document.title = QStringLiteral("Release notes");
  return document;
}

}  // namespace pictavo::testsupport
