#pragma once

#include <QString>

#include <optional>

namespace pictavo::RecognitionHelper {

// The "--recognize" role: announces its build, then serves reads from standard input until its input ends,
// the application dies, it has been idle for "ORBENI_RECOGNIZE_IDLE" seconds or its recogniser stalled.
int runServer();

// The idle time from the variable's text: a finite number in 0...86,400 written without anything around it,
// else 60.
double idleSeconds(const std::optional<QString>& value);

}  // namespace pictavo::RecognitionHelper
