#pragma once

namespace pictavo {

// Link sharing where the application offers it: the quick panel's link button and share menu, the History's
// right-click menu, pins and the image editor's export menu.
void installSharing();

}  // namespace pictavo
