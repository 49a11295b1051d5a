#pragma once

#include <QObject>

namespace pictavo {

// A window its owner took off the screen (a progress pill whose work ended, a dismissed card) while a capture had
// set our windows aside: the capture leaves it hidden when it puts the others back. Marked on the QWindow by the
// owner's hide and cleared by its show; main thread.
namespace HiddenByOwner {

inline constexpr const char* property = "pictavoHiddenByOwner";

inline void mark(QObject* window, bool hidden) { window->setProperty(property, hidden); }
inline bool marked(const QObject* window) { return window->property(property).toBool(); }

}  // namespace HiddenByOwner
}  // namespace pictavo
