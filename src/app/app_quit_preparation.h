#pragma once

#include <functional>
#include <vector>

namespace pictavo {

// The quit hand-shake: the recording, the step recorder and the scrolling capture finish together, then the
// guides save, then pending capture work drains; the answer is true only when all of that went cleanly and no
// editor still holds unsaved changes. Main thread.
class AppQuitPreparation {
 public:
  using Reply = std::function<void(bool)>;
  using Part = std::function<void(Reply)>;

  // A part left empty has nothing to finish and answers true.
  AppQuitPreparation(Part finishRecording, Part finishSteps, Part finishScrolling, Part saveGuides,
                     std::function<bool()> projectsSaved);

  void prepare(Reply reply);
  static bool isQuitting();

 private:
  void partsFinished(bool clean);
  void finishAfterCaptureWork(bool clean);

  Part finishRecording_, finishSteps_, finishScrolling_, saveGuides_;
  std::function<bool()> projectsSaved_;
  std::vector<Reply> completions_;
};

}  // namespace pictavo
