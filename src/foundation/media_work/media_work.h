#pragma once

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

}  // namespace MediaWork
}  // namespace pictavo
