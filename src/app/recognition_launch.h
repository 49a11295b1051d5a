#pragma once

#include "app/app_delegate.h"

namespace pictavo {

// Text recognition at start-up: the highlighter's recogniser, the history store's starter and the three
// launch steps (languages, the history pass, the text-model preparation).
void installRecognition();
// Capture Text's two ends: the recognised-text window (delivery's hook, the one road to it) and instant text,
// read through the application's recogniser with the user's languages and line-break setting.
void installTextCapture();
void fillRecognitionSteps(AppDelegate::LaunchSteps& steps);

}  // namespace pictavo
