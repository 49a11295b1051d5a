#pragma once

#include <QString>

namespace pictavo {

class AppSettings;

// Adds a colour text ("#RRGGBB") to the favourite colours, or removes every entry equal to it. A full list
// stays as it is; the list is written back either way, so the colour rows refresh.
void toggleFavoriteColor(AppSettings& settings, const QString& hex);

}  // namespace pictavo
