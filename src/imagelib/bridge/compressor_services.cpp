#include "imagelib/bridge/compressor_services.h"

#include "foundation/clipboard/clipboard_hand_over.h"
#include "foundation/clipboard/clipboard_request.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace pictavo {
namespace {

// The application's one clipboard count, so that a card's copy note and the compressor speak of the same copy.
class SystemPasteboard final : public CompressorPasteboard {
 public:
  qint64 changeCount() const override { return ClipboardRequest::clipboardChangeCount(); }
  void replacePng(const QByteArray& png) override {
    const QMimeData* current = QGuiApplication::clipboard()->mimeData();
    auto* data = new QMimeData;
    if (current)
      for (const QString& format : current->formats())
        if (format != QLatin1String("image/png")) data->setData(format, current->data(format));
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
