#pragma once

#include <QString>

namespace pictavo {

// The question asked before captures leave the history, worded once for the quick panel, the History page
// and recording recovery alike.
struct DeleteQuestion {
  QString title;
  QString message;

  // For `count` captures (at least one); the recording texts when every one is a recording.
  static DeleteQuestion forCaptures(int count, bool recordings);
};

}  // namespace pictavo
