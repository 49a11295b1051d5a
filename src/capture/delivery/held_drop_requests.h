#pragma once

#include <QObject>

#include <functional>

namespace pictavo::HeldDropRequests {

// On X11 a drop target asks for a drag's data with a selection request, which the owner may answer whenever it
// likes, but Qt answers it at once from the data. While files of the newest data registered here are still being
// made, its requests for file lists are held and later handed back to Qt, which then answers them as usual: the
// target waits, the interface never does. Main thread.

// Whether requests can be held: Qt speaks X11.
bool available();
// Holds requests while `pending()` says so and `data` is the newest data registered; `asked` hears of each
// request for it, held or not, from inside Qt's handling of events.
void holdFor(const QObject* data, std::function<bool()> pending, std::function<void()> asked);
// Hands every request held for `data` back to Qt; how many were held.
int release(const QObject* data);
// Hands them back and forgets `data`.
void forget(const QObject* data);

}  // namespace pictavo::HeldDropRequests
