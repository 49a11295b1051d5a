#pragma once

#include <functional>

namespace pictavo {

// The one-time background warm-up other subsystems start before the editor is needed.
namespace EditorWarmUp {

// Runs `completion` at once when warm-up is skipped (a recording runs) or already started; otherwise after
// the background job.
void start(std::function<void()> completion = {});
// Whether skipping applies now; replaceable (tests, the recorder).
void setSkipsWarmUp(std::function<bool()> skips);
bool hasStartedForTesting();

}  // namespace EditorWarmUp
}  // namespace pictavo
