#pragma once

namespace pictavo::ThreadPriority {

// Ten nice steps below where the calling thread stands (as far as 19 goes): the scheduler then favours the
// interface and the other threads heavily.
void lowerCurrentThread();

}  // namespace pictavo::ThreadPriority
