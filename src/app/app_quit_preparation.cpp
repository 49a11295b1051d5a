#include "app/app_quit_preparation.h"

#include "capture/store/capture_work.h"

#include <memory>

namespace pictavo {
namespace {

int quittingCount = 0;

void run(const AppQuitPreparation::Part& part, AppQuitPreparation::Reply reply) {
  if (part) return part(std::move(reply));
  reply(true);
}

}  // namespace

AppQuitPreparation::AppQuitPreparation(Part finishRecording, Part finishSteps, Part finishScrolling, Part saveGuides,
                                       std::function<bool()> projectsSaved)
    : finishRecording_(std::move(finishRecording)),
      finishSteps_(std::move(finishSteps)),
      finishScrolling_(std::move(finishScrolling)),
      saveGuides_(std::move(saveGuides)),
      projectsSaved_(std::move(projectsSaved)) {}

bool AppQuitPreparation::isQuitting() { return quittingCount > 0; }

void AppQuitPreparation::prepare(Reply reply) {
  completions_.push_back(std::move(reply));
  // One preparation answers every quit request made while it runs.
  if (completions_.size() > 1) return;
  ++quittingCount;
  struct Pending {
    int count = 3;
    bool clean = true;
  };
  auto pending = std::make_shared<Pending>();
  auto step = [this, pending](bool clean) {
    pending->clean = pending->clean && clean;
    if (--pending->count == 0) partsFinished(pending->clean);
  };
  run(finishRecording_, step);
  run(finishSteps_, step);
  run(finishScrolling_, step);
}

void AppQuitPreparation::partsFinished(bool clean) {
  run(saveGuides_, [this, clean](bool saved) { finishAfterCaptureWork(clean && saved); });
}

void AppQuitPreparation::finishAfterCaptureWork(bool clean) {
  // The saves that the editors' review started are capture work: their outcome decides the answer.
  CaptureWork::afterPending([this, clean] {
    if (CaptureWork::pendingCount() > 0) return finishAfterCaptureWork(clean);
    const bool answer = clean && (!projectsSaved_ || projectsSaved_());
    std::vector<Reply> replies = std::move(completions_);
    completions_.clear();
    --quittingCount;
    for (const Reply& reply : replies) reply(answer);
  });
}

}  // namespace pictavo
