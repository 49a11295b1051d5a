#include "imagelib/bridge/compressor_services.h"

#include "foundation/clipboard/clipboard_hand_over.h"
#include "foundation/clipboard/clipboard_request.h"

#include <QMimeData>

namespace pictavo {
namespace {

// The application's one clipboard count, so that a card's copy note and the compressor speak of the same copy.
class SystemPasteboard final : public CompressorPasteboard {
 public:
  qint64 changeCount() const override { return ClipboardRequest::clipboardChangeCount(); }
  // A copy that is compressed holds its PNG alone. Qt's view of the clipboard is no guide to it: where X refused
  // us the copy (XWayland), that view is another program's data.
  void replacePng(const QByteArray& png) override {
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png);
    ClipboardRequest::rewriteCurrentCopy([data] { ClipboardHandOver::put(data); });
  }
};

}  // namespace

CompressorPasteboard& CompressorPasteboard::system() {
  static SystemPasteboard pasteboard;
  return pasteboard;
}

}  // namespace pictavo
