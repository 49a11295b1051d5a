#pragma once

#include <functional>

namespace pictavo::ClipboardTakeBack {

// Where the desktop copies our writes into a clipboard of its own, it then owns the general clipboard in our
// place; that change carries our own copy and is nobody else's write. The check says whether the change being
// reported now is such a take-back. Main thread only.
void setCheck(std::function<bool()> check);
bool isCurrentChange();

}  // namespace pictavo::ClipboardTakeBack
