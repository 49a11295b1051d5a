#include "platform/x11/cursor_size.h"

#include <QByteArray>
#include <QList>

namespace pictavo::x11 {
namespace {

std::optional<int> positiveSize(QByteArrayView text) {
  bool ok = false;
  const int size = text.trimmed().toInt(&ok);
  return ok && size > 0 ? std::optional<int>(size) : std::nullopt;
}

}  // namespace

std::optional<int> cursorSizeSetting(const char* environment, QByteArrayView resources) {
  if (environment && *environment) {
    if (auto size = positiveSize(QByteArrayView(environment))) return size;
  }
  std::optional<int> found;
  for (const QByteArray& line : resources.toByteArray().split('\n')) {
    const qsizetype colon = line.indexOf(':');
    if (colon < 0 || line.left(colon).trimmed() != "Xcursor.size") continue;
    // The last entry wins, as when the database is merged.
    found = positiveSize(QByteArrayView(line).sliced(colon + 1));
  }
  return found;
}

}  // namespace pictavo::x11
