#pragma once

namespace pictavo::ThreadPriority {

// Ten nice steps below where the calling thread stands (as far as 19 goes): the scheduler then favours the
// interface and the other threads heavily.
void lowerCurrentThread();

// Lower still, for short work a user waits on only now and then (a thumbnail): the thread runs on what the
// process's other threads leave, and any of them that wakes takes its core at once, where ten nice steps still let
// it finish its slice first. Other processes are shared with as the process's group is; ten nice steps where the
// kernel refuses.
void idleCurrentThread();

}  // namespace pictavo::ThreadPriority
