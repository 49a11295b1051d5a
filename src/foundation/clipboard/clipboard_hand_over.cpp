#include "foundation/clipboard/clipboard_hand_over.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#include <memory>

namespace pictavo::ClipboardHandOver {
namespace {

HandOver& installed() {
  static HandOver handOver;
  return handOver;
}

// The bytes of every type `data` offers (a PNG's are shared, not copied).
std::unique_ptr<QMimeData> copyOf(const QMimeData& data) {
  auto copy = std::make_unique<QMimeData>();
  for (const QString& format : data.formats()) copy->setData(format, data.data(format));
  return copy;
}

}  // namespace

void setHandOver(HandOver handOver) { installed() = std::move(handOver); }

bool put(QMimeData* data) {
  QClipboard* clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr;
  if (!clipboard || !data) {
    delete data;
    return false;
  }
  const HandOver& handOver = installed();
  // Qt owns the data once given, and deletes it whenever it hears that another client took the clipboard, which
  // it may hear while setting it: the hand-over reads a copy.
  const std::unique_ptr<QMimeData> spare = handOver ? copyOf(*data) : nullptr;
  const QPointer<QMimeData> given = data;
  clipboard->setMimeData(data);
  // Qt answers with the very object it was given only while it holds the clipboard.
  if (given && clipboard->mimeData() == given) return true;
  // The claim goes before the hand-over, so that its drop is not taken for the desktop taking the copy back.
  clipboard->clear();
  return spare && handOver(*spare);
}

bool putText(const QString& text) {
  auto* data = new QMimeData;
  data->setText(text);
  return put(data);
}

}  // namespace pictavo::ClipboardHandOver
