#pragma once

#include <functional>

namespace pictavo {

struct ShellServices;

// Guides: the step recorder with its clicks and pictures, the Tutorials page's list, opening and deleting,
// guide files handed to the application, and their part of quitting.
void installGuides(ShellServices& services);

// The quit hand-shake's step-recorder step: a running recording finishes and its guide is written.
void finishStepsForQuit(std::function<void(bool)> reply);
// The quit hand-shake's guide step: every open guide editor saves; the reply says whether all did.
void saveGuidesForQuit(std::function<void(bool)> reply);
// No guide editor holds changes that are not written.
bool guideEditorsSaved();

}  // namespace pictavo
