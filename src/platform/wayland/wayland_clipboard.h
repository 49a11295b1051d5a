#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <expected>
#include <optional>

class QMimeData;

namespace pictavo::wayland {

// Our copies, also on the Wayland clipboard. The application speaks X11 through XWayland there, and the
// compositor takes an X selection into the Wayland clipboard only from the X client holding the keyboard: a copy
// made while no Pictavo window is focused would reach no Wayland client. Every write we make to the general
// clipboard is handed to wl-copy as well, which takes one type per run: the richest one of the copy.
namespace WaylandClipboard {

struct Offer {
  QString type;
  QByteArray bytes;
};

// Follows the general clipboard from now on; nothing outside a Wayland session or when Qt speaks Wayland
// itself. Main thread, with the application object made.
void install();

// wl-copy's copy taking the X clipboard from us (the compositor mirrors the Wayland clipboard into X): the
// change being reported now is our own copy, not someone else's write.
bool isTakeBack();

// The type wl-copy gets: a PNG over file links over text over the first type with data.
std::optional<Offer> richestOffer(const QMimeData& data);

// Runs wl-copy with the offer on its standard input, waiting at most `bound` for each step; the reason when it
// fails. Blocks: never on the interface thread.
std::expected<void, QString> copy(const Offer& offer, std::chrono::milliseconds bound, const QString& program = QStringLiteral("wl-copy"));

}  // namespace WaylandClipboard
}  // namespace pictavo::wayland
