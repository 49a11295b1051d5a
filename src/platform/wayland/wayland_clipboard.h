#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QMimeData;

namespace pictavo::wayland {

// Our copies, also on the Wayland clipboard. The application speaks X11 through XWayland there, and the
// compositor takes an X selection into the Wayland clipboard only while an X window holds the keyboard: a copy
// made while none is focused would reach no Wayland client. Such a write is handed to wl-copy as well,
// which takes one type per run: the richest one of the copy. With an X window focused it is not: the compositor
// takes the copy with all its types, and a second copy racing it could leave the clipboard empty.
namespace WaylandClipboard {

struct Offer {
  QString type;
  QByteArray bytes;
};

// Follows the general clipboard from now on; nothing outside a Wayland session or when Qt speaks Wayland
// itself. `handOverFailed` runs on the main thread when wl-copy could not take a copy handed over. Main thread,
// with the application object made.
void install(std::function<void()> handOverFailed = {});

// A copy X refused us, straight to wl-copy whatever holds the keyboard (the compositor then mirrors it into X
// for the focused X window); false outside XWayland, without wl-copy, or with nothing to offer.
bool handOver(const QMimeData& data);

// wl-copy's copy taking the X clipboard from us (the compositor mirrors the Wayland clipboard into X): the
// change being reported now is our own copy, not someone else's write.
bool isTakeBack();

// Changes of the desktop's clipboard made by others, counted from the compositor's own reports: X reports one
// each time the keyboard moves to another X window. False when the compositor does not report them.
bool countsChanges();
std::int64_t changeCount();

// The type wl-copy gets: a PNG over file links over text over the first type with data.
std::optional<Offer> richestOffer(const QMimeData& data);

// Whether an X window holds the keyboard (the compositor then takes our X copy itself); true off X11.
bool xWindowFocused();
// Whether a window of ours owns the X clipboard, as the X server says: after a refused copy Qt still reports
// the clipboard as its own while it answers with another program's data.
bool holdsXClipboard();

}  // namespace WaylandClipboard
}  // namespace pictavo::wayland
