#pragma once

#include <QString>

#include <vector>

namespace pictavo {

// A click ring colour offered to the user: its "#RRGGBB" text and its localised name.
struct ClickColorChoice {
  QString color;
  QString name;
};

// Yellow, red and blue, in the order the settings and the video look pane offer them.
std::vector<ClickColorChoice> clickColorChoices();

}  // namespace pictavo
