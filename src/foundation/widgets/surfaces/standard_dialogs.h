#pragma once

namespace pictavo::StandardDialogs {

// From now on Qt's own dialogs (message boxes, the file, input and progress dialogs) take the theme's colours of
// the window they open over, or of the desktop's appearance, as they show: a question over a dark window is dark.
void followAppearance();

}  // namespace pictavo::StandardDialogs
