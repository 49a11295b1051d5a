#pragma once

#include "app/app_delegate.h"

namespace pictavo {

// Text recognition at start-up: the highlighter's recogniser, the history store's starter and the three
// launch steps (languages, the history pass, the text-model preparation).
void installRecognition();
void fillRecognitionSteps(AppDelegate::LaunchSteps& steps);

}  // namespace pictavo
