#pragma once

#include <functional>

class QMimeData;
class QString;

namespace pictavo::ClipboardHandOver {

// A copy X refused us (another client took the clipboard at a later time than the one Qt stamps its request
// with), while the desktop keeps a clipboard of its own beside X's (XWayland): the copy can still go straight to
// the desktop's, which the compositor then mirrors into X. The hand-over returns false when it cannot take the
// copy. Main thread only.
using HandOver = std::function<bool(const QMimeData&)>;
void setHandOver(HandOver handOver);

// Puts `data` on the general clipboard, taking it; true when the clipboard holds it, from us or handed over.
// A refused copy leaves Qt believing it owns the clipboard while it answers with the other program's data:
// that claim is dropped again.
bool put(QMimeData* data);
// The same for plain text.
bool putText(const QString& text);

}  // namespace pictavo::ClipboardHandOver
