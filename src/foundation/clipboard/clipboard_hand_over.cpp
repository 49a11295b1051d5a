#include "foundation/clipboard/clipboard_hand_over.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace pictavo::ClipboardHandOver {
namespace {

HandOver& installed() {
  static HandOver handOver;
  return handOver;
}

}  // namespace

void setHandOver(HandOver handOver) { installed() = std::move(handOver); }

bool put(QMimeData* data) {
  QClipboard* clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr;
  if (!clipboard || !data) {
    delete data;
    return false;
  }
  clipboard->setMimeData(data);
  // Qt answers with the very object it was given only while it holds the clipboard.
  if (clipboard->mimeData() == data) return true;
  const HandOver& handOver = installed();
  const bool handed = handOver && handOver(*data);
  clipboard->clear();
  return handed;
}

bool putText(const QString& text) {
  auto* data = new QMimeData;
  data->setText(text);
  return put(data);
}

}  // namespace pictavo::ClipboardHandOver
