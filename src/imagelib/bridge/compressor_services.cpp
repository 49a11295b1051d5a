#include "imagelib/bridge/compressor_services.h"

#include "foundation/clipboard/clipboard_hand_over.h"
#include "foundation/clipboard/clipboard_take_back.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace pictavo {
namespace {

class SystemPasteboard final : public CompressorPasteboard {
 public:
  SystemPasteboard() {
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [this] {
      if (!replacing_ && !ClipboardTakeBack::isCurrentChange()) ++count_;
    });
  }
  qint64 changeCount() const override { return count_; }
  void replacePng(const QByteArray& png) override {
    const QMimeData* current = QGuiApplication::clipboard()->mimeData();
    auto* data = new QMimeData;
    if (current)
      for (const QString& format : current->formats())
        if (format != QLatin1String("image/png")) data->setData(format, current->data(format));
    data->setData(QStringLiteral("image/png"), png);
    replacing_ = true;
    ClipboardHandOver::put(data);
    replacing_ = false;
  }

 private:
  qint64 count_ = 0;
  bool replacing_ = false;
};

}  // namespace

CompressorPasteboard& CompressorPasteboard::system() {
  static SystemPasteboard pasteboard;
  return pasteboard;
}

}  // namespace pictavo
