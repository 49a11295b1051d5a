#pragma once

namespace pictavo {

// How the History's own views reach a screen reader: the grid as a list of the day headers and tiles in view, a
// tile as a picture with its selection and its actions, a filter chip with "Selected" as its value, and a menu
// button as a pop-up button whose value is its choice. Each view's constructor calls it; it installs once.
void installLibraryAccessibility();

}  // namespace pictavo
