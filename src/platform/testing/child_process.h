#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace pictavo::testing {

// Starts `arguments` quietly in a process group of its own (stdin, stdout and stderr on /dev/null, or stdout
// and stderr on `logFile`), with `environment` set on top of the test's own and every descriptor but `keepFd`
// closed. Answers the child's pid (its group's id), or -1. The child is ended when the thread that started it ends,
// so start it from the test's main thread.
pid_t spawnQuiet(const std::vector<std::string>& arguments,
                 const std::vector<std::pair<std::string, std::string>>& environment = {}, int keepFd = -1,
                 const std::string& logFile = {});

// Ends the process group `pid` leads (TERM, then KILL after two seconds), reaps its leader and sets `pid` to
// -1. Does nothing for -1.
void stopProcessGroup(pid_t& pid);

}  // namespace pictavo::testing
