#pragma once

#include <functional>

namespace pictavo {

struct ShellServices;

// Guides: the Tutorials page's list, opening and deleting, guide files handed to the application, and the
// guide editors' part of quitting.
void installGuides(ShellServices& services);

// The quit hand-shake's guide step: every open guide editor saves; the reply says whether all did.
void saveGuidesForQuit(std::function<void(bool)> reply);
// No guide editor holds changes that are not written.
bool guideEditorsSaved();

}  // namespace pictavo
