#include "media/export/recording_share_cache.h"

#include "foundation/l10n/l10n.h"
#include "media/export/quick_export.h"
#include "media/export/video_edit_export.h"
#include "media/export/video_export.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/files/file_ops.h"

#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace pictavo {

struct RecordingShareCacheState {
  using State = RecordingShareCacheState;
  using Key = std::pair<std::filesystem::path, QByteArray>;
  std::map<Key, std::shared_ptr<RecordingShareJob>> jobs;
  std::shared_ptr<RecordingShareJob> current;
  bool pillShown = false;
  std::function<void(int, double)> showPill;
  std::function<void()> hidePill;
  std::function<std::optional<std::uint32_t>()> pillWindow;

  static RecordingShareCacheState& shared() {
    static RecordingShareCacheState state;
    return state;
  }

  void updatePill() {
    if (jobs.empty()) {
      pillShown = false;
      if (hidePill) hidePill();
      return;
    }
    if (!pillShown || !showPill) return;
    double sum = 0;
    for (const auto& [key, job] : jobs) sum += job->fraction_;
    showPill(int(jobs.size()), sum / double(jobs.size()));
  }

  void schedulePill() {
    MainQueue::asyncAfter(std::chrono::milliseconds(RecordingShareCache::pillDelayMilliseconds), [this] {
      if (jobs.empty() || pillShown) return;
      pillShown = true;
      updatePill();
    });
  }

  static void take(RecordingShareJob& job, std::vector<RecordingShareJob::Completion>& completions) {
    completions.swap(job.completions_);
  }
  // The request's withdrawal.
  static RecordingShareCache::Withdrawal addCompletion(const std::shared_ptr<RecordingShareJob>& job,
                                                       RecordingShareJob::Completion completion,
                                                       RecordingShareJob::Completion made = {}) {
    job->completions_.push_back(std::move(completion));
    {
      std::scoped_lock guard(job->madeLock_);
      job->made_.resize(job->completions_.size() - 1);
      job->made_.push_back(std::move(made));
    }
    return [weak = std::weak_ptr(job), index = job->completions_.size() - 1] {
      if (const auto job = weak.lock()) withdraw(job, index);
    };
  }
  static void withdraw(const std::shared_ptr<RecordingShareJob>& job, std::size_t index) {
    if (job->cancelled_ || index >= job->completions_.size()) return;
    job->completions_[index] = {};
    {
      std::scoped_lock guard(job->madeLock_);
      if (index < job->made_.size()) job->made_[index] = {};
    }
    if (std::ranges::any_of(job->completions_, [](const auto& completion) { return bool(completion); })) return;
    // Nobody waits any more: the render stops, and its late answer finds no job and removes its file.
    State& s = shared();
    std::erase_if(s.jobs, [&](const auto& entry) { return entry.second == job; });
    std::function<void()> stop;
    std::vector<RecordingShareJob::Completion> dropped;
    cancel(*job, stop, dropped);
    s.updatePill();
    if (stop) stop();
  }
  static void cancel(RecordingShareJob& job, std::function<void()>& stop,
                     std::vector<RecordingShareJob::Completion>& completions) {
    job.cancelled_ = true;
    stop = std::move(job.stop_);
    job.stop_ = {};
    take(job, completions);
  }
};

void RecordingShareJob::reportMade(const Result& result) {
  std::vector<Completion> made;
  {
    std::scoped_lock guard(madeLock_);
    made.swap(made_);
  }
  // Outside the lock: a listener may take its time, and a withdrawal on the main thread must not wait for it.
  for (const auto& listener : made)
    if (listener) listener(result);
}

void RecordingShareJob::setFraction(double fraction) {
  if (cancelled_) return;
  fraction_ = std::isnan(fraction) ? 1.0 : std::clamp(fraction, 0.0, 1.0);
  RecordingShareCacheState::shared().updatePill();
}

void RecordingShareJob::onStop(std::function<void()> stop) {
  if (cancelled_) {
    if (stop) stop();
    return;
  }
  stop_ = std::move(stop);
}

namespace RecordingShareCache {

namespace {

using State = RecordingShareCacheState;

bool sameShareFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat x {}, y {};
  if (::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0) return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
  std::error_code error;
  return std::filesystem::weakly_canonical(a, error) == std::filesystem::weakly_canonical(b, error);
}

void deliver(std::vector<Completion> completions, const Result& result) {
  for (auto& completion : completions)
    if (completion) completion(result);
}

DispatchQueue& sweepQueue() {
  static DispatchQueue queue(QStringLiteral("Orbeni.RecordingShareCache"));
  return queue;
}

std::optional<QByteArray> readShareKey(const std::filesystem::path& file) {
  // A file of the recording's history folder: never read through a link.
  auto text = FileOps::readUnlinkedFile(file, 16u << 20);
  if (!text) return std::nullopt;
  return QByteArray::fromStdString(*text);
}

bool isShareMovie(const std::filesystem::path& file) {
  struct stat info {};
  return ::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

QByteArray keyBytes(const VideoEdit& edit, const QString& settingsText) {
  return QByteArray::fromStdString(edit.toJson().dump()) + '\n' + settingsText.toUtf8();
}

Withdrawal prepare(const std::filesystem::path& recording, const VideoEdit& edit, const QString& settingsText,
                   const Render& render, Completion completion, Completion made) {
  State& state = State::shared();
  if (!isShareMovie(recording)) {
    completion(std::unexpected(VideoExportError::failed(L10n::localized(QStringLiteral("The file doesn’t exist.")))));
    return {};
  }
  const auto folder = recording.parent_path();
  const auto movie = folder / "shared.mp4";
  const auto description = folder / "shared.json";
  const QByteArray key = keyBytes(edit, settingsText);
  if (const auto stored = readShareKey(description); stored && *stored == key && isShareMovie(movie)) {
    ::utimensat(AT_FDCWD, movie.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
    completion(movie);
    return {};
  }
  const State::Key jobKey{folder, key};
  if (auto found = state.jobs.find(jobKey); found != state.jobs.end())
    return State::addCompletion(found->second, std::move(completion), std::move(made));
  auto job = std::make_shared<RecordingShareJob>();
  Withdrawal withdrawal = State::addCompletion(job, std::move(completion), std::move(made));
  state.jobs[jobKey] = job;
  state.schedulePill();
  state.current = job;
  render(recording, edit, [jobKey, job, recording, movie, description, key](Result result) {
    State& s = State::shared();
    const auto found = s.jobs.find(jobKey);
    if (found == s.jobs.end() || found->second != job) {
      // Cancelled, or another render took the key: nobody waits for this file.
      if (result && !sameShareFile(*result, recording)) ::unlink(result->c_str());
      return;
    }
    s.jobs.erase(found);
    if (result && !sameShareFile(*result, recording)) {
      ::unlink(description.c_str());
      ::unlink(movie.c_str());
      if (::rename(result->c_str(), movie.c_str()) == 0) {
        if (FileOps::writeAtomically(description, std::string_view(key.constData(), std::size_t(key.size()))))
          sweep(movie.parent_path().parent_path());
        result = movie;
      }
    }
    s.updatePill();
    std::vector<Completion> completions;
    State::take(*job, completions);
    deliver(std::move(completions), result);
  });
  if (state.current == job) state.current.reset();
  return withdrawal;
}

std::shared_ptr<RecordingShareJob> currentJob() { return State::shared().current; }

std::pair<std::shared_ptr<RecordingShareJob>, std::function<void(Result)>> temporaryJob(Completion completion) {
  State& state = State::shared();
  const State::Key key{std::filesystem::temp_directory_path() / QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(),
                       QByteArray()};
  auto job = std::make_shared<RecordingShareJob>();
  State::addCompletion(job, std::move(completion));
  state.jobs[key] = job;
  state.schedulePill();
  return {job, [key, job](Result result) {
            State& s = State::shared();
            const auto found = s.jobs.find(key);
            if (found == s.jobs.end() || found->second != job) {
              if (result) ::unlink(result->c_str());
              return;
            }
            s.jobs.erase(found);
            s.updatePill();
            std::vector<Completion> completions;
            State::take(*job, completions);
            deliver(std::move(completions), result);
          }};
}

void cancelAll() {
  State& state = State::shared();
  auto taken = std::move(state.jobs);
  state.jobs.clear();
  state.updatePill();
  for (auto& [key, job] : taken) {
    if (job->isCancelled()) continue;
    std::function<void()> stop;
    std::vector<Completion> completions;
    State::cancel(*job, stop, completions);
    if (stop) stop();
    deliver(std::move(completions), std::unexpected(VideoExportError::cancelled()));
  }
}

int jobCount() { return int(State::shared().jobs.size()); }

void remove(const std::filesystem::path& recordingFolder) {
  ::unlink((recordingFolder / "shared.json").c_str());
  ::unlink((recordingFolder / "shared.mp4").c_str());
}

void sweep(const std::filesystem::path& historyFolder, const QDateTime& now, std::function<void()> completion) {
  sweepQueue().async([historyFolder, now, completion = std::move(completion)] {
    std::vector<std::pair<std::int64_t, std::filesystem::path>> dated;
    std::error_code error;
    for (std::filesystem::directory_iterator it(historyFolder, error), end; !error && it != end; it.increment(error)) {
      const auto name = it->path().filename().string();
      if (name.starts_with('.')) continue;
      struct stat info {};
      if (::lstat((it->path() / "shared.mp4").c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      dated.emplace_back(std::int64_t(info.st_mtim.tv_sec), it->path());
    }
    std::sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < dated.size(); ++i)
      if (i >= std::size_t(rendersKept) || double(now.toSecsSinceEpoch() - dated[i].first) > maximumAge)
        RecordingShareCache::remove(dated[i].second);
    if (completion) MainQueue::async(completion);
  });
}

bool needsRender(const VideoEdit& edit) {
  if (edit.bubble && edit.bubble->shows) return false;
  VideoEdit plain = edit;
  plain.cursor.reset();
  plain.clicks.reset();
  plain.keys.reset();
  plain.hiddenKeys.clear();
  plain.bubble.reset();
  return VideoEditExport::isUnchanged(plain) && !VideoEditExport::isUnchanged(edit);
}

void setPill(std::function<void(int, double)> show, std::function<void()> hide,
             std::function<std::optional<std::uint32_t>()> visibleWindow) {
  State& state = State::shared();
  state.showPill = std::move(show);
  state.hidePill = std::move(hide);
  state.pillWindow = std::move(visibleWindow);
}

std::optional<std::uint32_t> visiblePillWindow() {
  const State& state = State::shared();
  return state.pillWindow ? state.pillWindow() : std::nullopt;
}

VideoExportSettings sharingSettings() {
  VideoExportSettings settings = VideoExportSettings::standard();
  settings.framesPerSecond = VideoExportSettings::recordedFrameRate;
  return settings;
}

QString sharingSettingsText() {
  const VideoExportSettings settings = sharingSettings();
  // The recording's own rate is only known on the render's thread (its events take a while to read), so the key
  // names the rule that picks it; a new rule takes a new word, so that renders made by the old one are not reused
  // ("recorded" took the movie's average rate).
  const QString rate = settings.framesPerSecond == VideoExportSettings::recordedFrameRate
                           ? QStringLiteral("events")
                           : QString::number(settings.framesPerSecond);
  return QStringLiteral("%1 %2 %3").arg(rawValue(settings.codec), rawValue(settings.quality), rate);
}

void renderForSharing(const std::filesystem::path& source, const VideoEdit& edit, std::function<void(Result)> finish) {
  std::shared_ptr<RecordingShareJob> job = currentJob();
  if (!job) {
    auto [made, finishTemporary] = temporaryJob(std::move(finish));
    job = made;
    finish = std::move(finishTemporary);
  }
  const auto destination = QuickExport::quickExportURL(QString::fromLatin1(QuickExport::defaultExportTitle),
                                                       QStringLiteral("mp4"));
  auto task = VideoExport::runForSharing(
      source, edit, nullptr, sharingSettings(), destination,
      [job](double fraction) { job->setFraction(fraction); },
      [finish = std::move(finish)](VideoExport::Result result) { finish(std::move(result)); },
      [job](const VideoExport::Result& result) { job->reportMade(result); });
  job->onStop([task] { task->cancel(); });
}

}  // namespace RecordingShareCache
}  // namespace pictavo
