#pragma once

namespace pictavo {

// Whether this executable runs as the menu-bar application for the same user and home as this process, found
// from /proc rather than from the socket: a relay started with too few variables looks for the socket in the
// wrong folder and still has to say whether Pictavo is open.
bool applicationRunsForThisHome();

}  // namespace pictavo
