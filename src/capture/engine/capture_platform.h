#pragma once

#include "platform/dispatch/dispatch_queue.h"
#include "platform/display/display_server.h"

#include <QString>

#include <functional>
#include <memory>

namespace pictavo {

// What the capture engine runs on: the display server (opened on first use: X11, or the desktop portal in a
// Wayland session) and the serial queue where content queries and grabs run off the main thread.
namespace CapturePlatform {

// None when no display can be opened.
display::DisplayServer* displayServer();
// The same, for work on another thread: it keeps the server it started with alive past a replacement.
std::shared_ptr<display::DisplayServer> sharedDisplayServer();
// Replaces the display server (tests install a fake); none goes back to opening the session's on next use.
void install(std::shared_ptr<display::DisplayServer> server);

DispatchQueue& queue();

// Step marks of the two latency timelines of the capture paths. The history store's timelines attach here at
// start-up; unset, marks go nowhere. Every step is a literal.
using Marker = std::function<void(const char* step)>;
void setMarkers(Marker shortcutTimeline, Marker deliveryTimeline);
void markShortcut(const char* step);
void markDelivery(const char* step);

}  // namespace CapturePlatform
}  // namespace pictavo
