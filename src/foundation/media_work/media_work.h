#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace pictavo {

// The media jobs in flight (copies, saves and exports of recordings), so that quitting can wait for them.
// Begin and end from any thread; waiters are called on the main thread.
namespace MediaWork {

// Marks one job as started; the returned closure ends it. Only its first call counts, so a job that ends on
// two paths cannot end someone else's.
std::function<void()> begin();
std::int64_t count();
// Calls `done` on the main thread once no job is in flight; a job begun before it runs is waited for too.
void whenIdle(std::function<void()> done);

// Runs `work` on a thread of its own, named after `label`, that counts as a job until `work` returns. The thread
// is never detached: it is joined on the main thread once it ended, or by `cancelAndJoin`. `cancel`, called from
// the main thread, asks the work to return early, once; it may come after the work ended, so it holds what it
// needs. Once `cancelAndJoin` has begun, new work still starts but is cancelled at once, on the spawning thread.
// Renders and conversions run `background`: below the interface and the recorder, and so do the threads they
// start (encoders), so a render never slows a recording or its filing.
enum class Priority { background, normal };
// `subject` names the job for the user (the file an export writes); empty for work nobody would miss by name.
void spawn(const QString& label, std::function<void()> work, std::function<void()> cancel = {},
           Priority priority = Priority::background, QString subject = {});
// Spawned jobs that can still be asked to return early (exports, conversions) and have not been.
std::int64_t cancellableCount();
// The subjects of those jobs, in the order they started; jobs without one are left out.
QStringList cancellableSubjects();
// Main thread: asks every spawned job that can return early to do so, each once; the others run on.
void cancelAll();
// As the application ends, after its event loop: cancels every spawned job and waits for every thread, also for
// ones spawned meanwhile, so no media thread outlives `main` and races static destruction. Main thread; work
// spawned after it returned runs as usual.
void cancelAndJoin();

}  // namespace MediaWork
}  // namespace pictavo
