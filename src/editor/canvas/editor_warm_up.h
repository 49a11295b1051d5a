#pragma once

#include <functional>

namespace pictavo {

// The one-time background warm-up other subsystems start before the editor is needed: the first frames through
// the video scene renderer, so the first real render finds its code and caches ready.
namespace EditorWarmUp {

// Runs `completion` at once when warm-up is skipped (a recording runs) or already started; otherwise after
// the background job.
void start(std::function<void()> completion = {});
// The job itself; the application fills it, since this library does not link the scene renderer. Unset, the
// warm-up renders nothing.
void setJob(std::function<void()> job);
bool hasJob();
// Whether skipping applies now; replaceable (tests, the recorder's own answer).
void setSkipsWarmUp(std::function<bool()> skips);
bool skipsNow();
bool hasStartedForTesting();

}  // namespace EditorWarmUp
}  // namespace pictavo
