#pragma once

#include "foundation/widgets/feedback/notice.h"
#include "foundation/widgets/timing/main_timers.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace pictavo {

// The quit hand-shake: the recording, the step recorder and the scrolling capture finish together, then the
// guides save, then media work and pending capture work drain; the answer is true only when all of that went
// cleanly and no editor still holds unsaved changes. Each wait is bounded: a part or a job that has not
// finished after `waitLimit` makes it ask whether to quit anyway. Main thread.
class AppQuitPreparation {
 public:
  using Reply = std::function<void(bool)>;
  using Part = std::function<void(Reply)>;

  static constexpr std::chrono::seconds waitLimit{30};

  // A part left empty has nothing to finish and answers true.
  AppQuitPreparation(Part finishRecording, Part finishSteps, Part finishScrolling, Part saveGuides,
                     std::function<bool()> projectsSaved);
  ~AppQuitPreparation();
  AppQuitPreparation(const AppQuitPreparation&) = delete;
  AppQuitPreparation& operator=(const AppQuitPreparation&) = delete;

  // Asked when a wait passes its limit: true quits without waiting further (an unfinished recording is
  // repaired at the next launch), false keeps the application running. Empty: keep waiting.
  std::function<bool()> askQuitAnyway;
  // Shows the card saying that quitting waits for an export, with the button that cancels it; returns what
  // takes the card away once the preparation answered. Empty: nothing is shown.
  std::function<std::function<void()>(const Notice&)> showNotice;

  void prepare(Reply reply);
  static bool isQuitting();

  // The default question, as a modal alert.
  static bool confirmQuitAnyway();

 private:
  void partsFinished(std::uint64_t run, bool clean);
  void finishAfterMediaWork(std::uint64_t run, bool clean);
  void armLimit(std::uint64_t run);
  void limitReached(std::uint64_t run);
  void answer(bool value);
  void sayQuitWaitsForExport();

  Part finishRecording_, finishSteps_, finishScrolling_, saveGuides_;
  std::function<bool()> projectsSaved_;
  std::vector<Reply> completions_;
  // Raised by every answer, so a part that replies after the question was answered changes nothing.
  std::uint64_t run_ = 0;
  MainTimers::Handle limit_;
  std::function<void()> dismissNotice_;
};

}  // namespace pictavo
