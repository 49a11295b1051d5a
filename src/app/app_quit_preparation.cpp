#include "app/app_quit_preparation.h"

#include "capture/store/capture_work.h"
#include "foundation/l10n/l10n.h"
#include "foundation/media_work/media_work.h"
#include "foundation/presentation/capture_ui.h"
#include "platform/log/log.h"

#include <memory>
#include <utility>

namespace pictavo {
namespace {

int quittingCount = 0;

void runQuitPart(const AppQuitPreparation::Part& part, AppQuitPreparation::Reply reply) {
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

AppQuitPreparation::~AppQuitPreparation() {
  limit_.cancel();
  if (!completions_.empty()) --quittingCount;
}

bool AppQuitPreparation::isQuitting() { return quittingCount > 0; }

bool AppQuitPreparation::confirmQuitAnyway() {
  return CaptureUI::confirm(
      L10n::localized(QStringLiteral("Quit Pictavo anyway?")),
      L10n::localized(QStringLiteral("A recording or an export still hasn't finished. If you quit now, an unfinished "
                                     "recording is repaired the next time Pictavo opens.")),
      L10n::localized(QStringLiteral("Quit Anyway")));
}

void AppQuitPreparation::prepare(Reply reply) {
  completions_.push_back(std::move(reply));
  // One preparation answers every quit request made while it runs.
  if (completions_.size() > 1) return;
  ++quittingCount;
  const std::uint64_t run = ++run_;
  armLimit(run);
  struct Pending {
    int count = 3;
    bool clean = true;
  };
  auto pending = std::make_shared<Pending>();
  auto step = [this, run, pending](bool clean) {
    if (run != run_) return;
    pending->clean = pending->clean && clean;
    if (--pending->count == 0) partsFinished(run, pending->clean);
  };
  runQuitPart(finishRecording_, step);
  runQuitPart(finishSteps_, step);
  runQuitPart(finishScrolling_, step);
}

void AppQuitPreparation::partsFinished(std::uint64_t run, bool clean) {
  armLimit(run);
  runQuitPart(saveGuides_, [this, run, clean](bool saved) {
    if (run != run_) return;
    armLimit(run);
    finishAfterMediaWork(run, clean && saved);
  });
}

void AppQuitPreparation::finishAfterMediaWork(std::uint64_t run, bool clean) {
  if (const std::int64_t jobs = MediaWork::count(); jobs > 0)
    Log(QStringLiteral("App")).info(QStringLiteral("quitting waits for %1 media jobs").arg(jobs));
  if (!dismissNotice_ && MediaWork::cancellableCount() > 0) sayQuitWaitsForExport();
  MediaWork::whenIdle([this, run, clean] {
    if (run != run_) return;
    // The saves that the editors' review started are capture work: their outcome decides the answer.
    CaptureWork::afterPending([this, run, clean] {
      if (run != run_) return;
      if (MediaWork::count() > 0 || CaptureWork::pendingCount() > 0) return finishAfterMediaWork(run, clean);
      answer(clean && (!projectsSaved_ || projectsSaved_()));
    });
  });
}

// Windows stay and the export's progress goes on while quitting waits: without a word the user would not know
// the quit was heard, nor that the export can be given up to quit at once.
void AppQuitPreparation::sayQuitWaitsForExport() {
  if (!showNotice) return;
  Notice notice;
  notice.title = L10n::localized(QStringLiteral("Pictavo quits once the export is written"));
  notice.message = L10n::localized(QStringLiteral("Cancel the export to quit now."));
  notice.actions.push_back({L10n::localized(QStringLiteral("Cancel Export")), false, [] { MediaWork::cancelAll(); }});
  notice.key = QStringLiteral("quit.waitsForExport");
  dismissNotice_ = showNotice(notice);
  if (!dismissNotice_) dismissNotice_ = [] {};
}

void AppQuitPreparation::armLimit(std::uint64_t run) {
  limit_.cancel();
  limit_ = MainTimers::shared().schedule(waitLimit, [this, run] { limitReached(run); });
}

void AppQuitPreparation::limitReached(std::uint64_t run) {
  if (run != run_ || !askQuitAnyway) return;
  const bool quit = askQuitAnyway();
  // The work may have finished while the question was open.
  if (run != run_ || completions_.empty()) return;
  answer(quit);
}

void AppQuitPreparation::answer(bool value) {
  if (completions_.empty()) return;
  limit_.cancel();
  if (auto dismiss = std::exchange(dismissNotice_, {})) dismiss();
  ++run_;
  std::vector<Reply> replies = std::move(completions_);
  completions_.clear();
  --quittingCount;
  for (const Reply& reply : replies) reply(value);
}

}  // namespace pictavo
