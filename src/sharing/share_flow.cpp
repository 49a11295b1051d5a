#include "sharing/sharing.h"

#include "capture/store/capture_store.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/feedback/notice_center.h"
#include "foundation/widgets/timing/main_timers.h"
#include "platform/defaults/user_defaults.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/json/json_qt.h"
#include "platform/notifications/notification_center.h"
#include "sharing/share_consent.h"
#include "sharing/share_progress_hud.h"
#include "sharing/shared_link_store.h"

#include <QCryptographicHash>

#include <cmath>
#include <sys/stat.h>

namespace pictavo {
namespace {

using Handler = std::function<void(Sharing::LinksResult)>;
using LinkHandler = std::function<void(const QUrl&, std::int64_t)>;
using FinishHandler = std::function<void(std::expected<SharedLink, ShareFailure>)>;

// One running upload of one capture content that later requests may join.
struct Flight {
  std::optional<std::pair<QUrl, std::int64_t>> link;
  std::vector<LinkHandler> linkWaiters;
  std::vector<FinishHandler> waiters;

  void setLink(const QUrl& url, std::int64_t job) {
    link = {url, job};
    const auto waiting = std::exchange(linkWaiters, {});
    for (const auto& handler : waiting) handler(url, job);
  }
};

struct FlowState {
  std::map<QString, std::shared_ptr<Flight>> flights;
  std::map<std::int64_t, std::pair<QUuid, std::optional<double>>> captureProgress;
  std::vector<std::unique_ptr<ShareUpload>> uploads;
  ShareProgressReporting* reporter = nullptr;
  ShareClient* client = nullptr;
  SharedLinkStore* links = nullptr;
};

FlowState& state() {
  static FlowState* flow = new FlowState;
  return *flow;
}

// The state of one call: its items' links and failures, and the two counts the early copy and the outcome wait on.
struct Batch {
  std::vector<ShareItem> items;
  CaptureStore* store = nullptr;
  AppSettings* settings = nullptr;
  Handler completion;
  ClipboardRequest ticket = ClipboardRequest::begin();
  Sharing::Outcome outcome;
  std::map<int, std::pair<QUrl, std::int64_t>> announced;
  int linksPending = 0;
  int finishPending = 0;
  bool linksNotified = false;
  bool finishNotified = false;
};

std::optional<long> wholePercent(std::optional<double> fraction) {
  return fraction ? std::optional(std::lround(*fraction * 100)) : std::nullopt;
}

void reportProgress(std::int64_t job, std::optional<std::pair<QUuid, std::optional<double>>> pair) {
  auto& table = state().captureProgress;
  const auto found = table.find(job);
  std::optional<QUuid> capture = pair ? std::optional(pair->first) : std::nullopt;
  if (!pair && found != table.end()) capture = found->second.first;
  if (pair && found != table.end() && wholePercent(found->second.second) == wholePercent(pair->second)) return;
  if (pair) table[job] = *pair;
  else if (found != table.end()) table.erase(found);
  if (capture)
    NotificationCenter::defaultCenter().post(Sharing::progressChangedNotification, {},
                                             {{QStringLiteral("captureID"), QVariant::fromValue(*capture)}});
}

void copyKnownLinks(const std::shared_ptr<Batch>& batch) {
  std::set<int> pending;
  for (const auto& [position, link] : batch->announced) {
    const bool failed = std::ranges::any_of(batch->outcome.failures, [p = position](const auto& f) { return f.first == p; });
    if (!batch->outcome.results.contains(position) && !failed) pending.insert(position);
  }
  if (pending.empty()) return;
  std::vector<QUrl> urls;
  for (int position = 0; position < int(batch->items.size()); ++position) {
    if (const auto found = batch->outcome.results.find(position); found != batch->outcome.results.end())
      urls.push_back(found->second.url);
    else if (const auto link = batch->announced.find(position); link != batch->announced.end())
      urls.push_back(link->second.first);
  }
  if (!batch->ticket.perform([&] { return Sharing::writeToClipboard(urls); })) return;
  batch->outcome.copied = pending;
  batch->outcome.copiedAt = QDateTime::currentDateTimeUtc();
  for (int position : pending) Sharing::progressReporter().linkCopied(batch->announced[position].second);
}

// Runs the early copy once every link is known and the outcome once every item is done, in that order, each on
// a later turn of the main queue.
void checkGroups(const std::shared_ptr<Batch>& batch) {
  if (batch->linksPending == 0 && !batch->linksNotified) {
    batch->linksNotified = true;
    MainQueue::async([batch] { copyKnownLinks(batch); });
  }
  if (batch->finishPending == 0 && !batch->finishNotified) {
    batch->finishNotified = true;
    MainQueue::async([batch] {
      Sharing::presentOutcome(batch->outcome, batch->ticket, batch->items, *batch->store, *batch->settings,
                              batch->completion);
    });
  }
}

void deleteTemporary(const SharePayload& payload) {
  if (!payload.temporary) return;
  std::error_code ignored;
  std::filesystem::remove(payload.file.url, ignored);
}

struct Job {
  bool done = false;
  std::int64_t number = 0;
  std::optional<QString> source;
  FinishHandler finish;
  LinkHandler announce;

  void fail(const ShareFailure& error) {
    Sharing::progressReporter().end(number);
    reportProgress(number, std::nullopt);
    finish(std::unexpected(error));
  }
  static void failOnce(const std::shared_ptr<Job>& job, const ShareFailure& error) {
    if (job->done) return;
    job->done = true;
    job->fail(error);
  }
};

void handleUploadResult(std::expected<ShareUpload::Shared, ShareError> result, ShareUpload* upload,
                        const SharePayload& payload, const std::shared_ptr<Job>& job) {
  auto& uploads = state().uploads;
  // Kept alive until this call returns: the upload is still on the stack.
  std::unique_ptr<ShareUpload> owned;
  if (const auto found = std::ranges::find_if(uploads, [upload](const auto& u) { return u.get() == upload; });
      found != uploads.end()) {
    owned = std::move(*found);
    uploads.erase(found);
  }
  deleteTemporary(payload);
  if (owned) owned.release()->deleteLater();
  if (!result) return job->fail(result.error());
  Sharing::progressReporter().end(job->number);
  reportProgress(job->number, std::nullopt);
  SharedLink link{result->id,          result->url,     QDateTime::currentDateTimeUtc(), result->expiresAt,
                  payload.kind,        payload.title,   result->byteCount,               payload.captureID,
                  job->source};
  Sharing::linkStore().add(link, result->token);
  job->finish(link);
}

void handlePayload(Sharing::PayloadResult result, const std::shared_ptr<Job>& job) {
  if (!result) return Job::failOnce(job, result.error());
  if (job->done) return deleteTemporary(*result);
  job->done = true;
  const SharePayload payload = *result;
  // The completion names the upload it belongs to, which exists only once it is made.
  auto self = std::make_shared<ShareUpload*>(nullptr);
  auto upload = std::make_unique<ShareUpload>(
      Sharing::client(), payload.file, SharedLink::lifetimeDays,
      [self, payload, job](auto outcome) { handleUploadResult(std::move(outcome), *self, payload, job); });
  ShareUpload* raw = upload.get();
  *self = raw;
  upload->onProgress = [job](std::optional<double> fraction) {
    Sharing::progressReporter().progress(job->number, fraction);
    if (const auto found = state().captureProgress.find(job->number); found != state().captureProgress.end())
      reportProgress(job->number, std::pair{found->second.first, fraction});
  };
  upload->onStall = [job](ShareUpload::Stall stall) { Sharing::progressReporter().stalled(job->number, stall); };
  upload->onLink = [job](const QUrl& url) { job->announce(url, job->number); };
  Sharing::progressReporter().setCancel(job->number, [raw] { raw->cancel(); });
  state().uploads.push_back(std::move(upload));
  raw->start();
}

void startJob(const ShareItem& item, CaptureStore& store, AppSettings& settings, std::optional<QString> source,
              FinishHandler finish, LinkHandler announce) {
  auto job = std::make_shared<Job>();
  job->source = std::move(source);
  job->finish = std::move(finish);
  job->announce = std::move(announce);
  job->number = Sharing::progressReporter().begin(
      [weak = std::weak_ptr<Job>(job)] {
        if (const auto held = weak.lock()) Job::failOnce(held, ShareError::cancelled());
      });
  if (const auto capture = item.captureID()) reportProgress(job->number, std::pair{*capture, std::optional(0.0)});
  MainTimers::shared().schedule(std::chrono::milliseconds(std::int64_t(Sharing::preparationTimeout * 1000)),
                                [job] { Job::failOnce(job, ShareError::timedOut()); });
  Sharing::makePayload(item, store, settings, [job](Sharing::PayloadResult result) { handlePayload(std::move(result), job); });
}

}  // namespace

namespace Sharing {

std::function<bool(AppSettings&)>& askConsent() {
  static std::function<bool(AppSettings&)> hook = [](AppSettings&) { return ShareConsent::ask(serviceName()); };
  return hook;
}

ShareProgressReporting& progressReporter() {
  if (!state().reporter) state().reporter = &ShareProgressHUD::shared();
  return *state().reporter;
}
void setProgressReporter(ShareProgressReporting* reporter) { state().reporter = reporter; }

ShareClient& client() { return state().client ? *state().client : ShareClient::shared(); }
void setClient(ShareClient* client) { state().client = client; }
QString serviceName() {
  const auto& server = client().server();
  return server ? server->host() : QString();
}
QString namedService() {
  const QString host = serviceName();
  return host.isEmpty() ? QStringLiteral("Pictavo Cloud") : host;
}
SharedLinkStore& linkStore() { return state().links ? *state().links : SharedLinkStore::shared(); }
void setLinkStore(SharedLinkStore* store) { state().links = store; }

std::optional<CaptureUpload> uploadProgress(const QUuid& captureID) {
  std::optional<CaptureUpload> least;
  for (const auto& [job, pair] : state().captureProgress) {
    if (pair.first != captureID) continue;
    if (!least) least = CaptureUpload{pair.second};
    else if (least->fraction && pair.second) least->fraction = std::min(*least->fraction, *pair.second);
    else least->fraction.reset();
  }
  return least;
}

std::optional<QString> source(const QUuid& captureID, CaptureStore& store) {
  const auto entry = store.entry(captureID);
  if (!entry) return std::nullopt;
  const std::filesystem::path file = store.fileURL(captureID);
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  const double milliseconds = double(info.st_mtim.tv_sec) * 1000 + double(info.st_mtim.tv_nsec) / 1e6;
  QString text = QStringLiteral("%1-%2").arg(qint64(info.st_size)).arg(qint64(std::llround(milliseconds)));
  if (entry->isRecording() && entry->videoEdit) {
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(json::dump(*entry->videoEdit)),
                                                       QCryptographicHash::Sha256);
    text += QLatin1Char('-') + QString::fromLatin1(digest.left(8).toHex());
  }
  return text;
}

std::optional<SharedLink> reusableLink(const std::optional<QUuid>& captureID, const QString& source,
                                       const QDateTime& now) {
  std::optional<SharedLink> best;
  for (const SharedLink& link : linkStore().links()) {
    if (link.captureID != captureID || link.source != source) continue;
    if (now.msecsTo(link.expiresAt) <= 300'000) continue;
    if (!best || link.createdAt > best->createdAt) best = link;
  }
  return best;
}

void share(ShareItem item, CaptureStore& store, AppSettings& settings,
           std::function<void(std::expected<SharedLink, ShareFailure>)> completion) {
  share(std::vector<ShareItem>{std::move(item)}, store, settings, [completion](LinksResult result) {
    if (!completion) return;
    if (!result) return completion(std::unexpected(result.error()));
    completion(result->front());
  });
}

void share(std::vector<ShareItem> items, CaptureStore& store, AppSettings& settings,
           std::function<void(LinksResult)> completion) {
  if (items.empty()) {
    if (completion) completion(std::unexpected(ShareError::fileUnavailable()));
    return;
  }
  auto batch = std::make_shared<Batch>();
  batch->items = items;
  batch->store = &store;
  batch->settings = &settings;
  batch->completion = completion;
  struct Kept {
    int position;
    std::optional<QString> source;
  };
  std::vector<Kept> kept;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (int position = 0; position < int(items.size()); ++position) {
    std::optional<QString> itemSource;
    if (const auto* capture = std::get_if<ShareItem::Capture>(&items[position].value)) {
      itemSource = source(capture->id, store);
      if (itemSource) {
        if (auto link = reusableLink(capture->id, *itemSource, now)) {
          batch->outcome.results.emplace(position, std::move(*link));
          continue;
        }
      }
    }
    kept.push_back({position, itemSource});
  }
  if (!kept.empty() && !client().server()) {
    Notice notice;
    notice.style = Notice::Style::error;
    notice.key = QStringLiteral("share.failed");
    notice.title = L10n::localized(QStringLiteral("Link sharing isn't set up"));
    notice.message = L10n::localized(
        QStringLiteral("This copy of Pictavo names no sharing service. Its address goes in Sharing.json beside the "
                       "application."));
    NoticeCenter::shared().show(notice);
    if (completion) completion(std::unexpected(ShareError::cancelled()));
    return;
  }
  if (!kept.empty()) {
    const auto consented = settings.defaults().value(consentKey);
    const bool given = consented && std::holds_alternative<bool>(*consented) && std::get<bool>(*consented);
    if (!given) {
      if (!askConsent()(settings)) {
        if (completion) completion(std::unexpected(ShareError::cancelled()));
        return;
      }
      settings.setKey(UserDefaults::Value(true), consentKey, false);
    }
  }
  batch->linksPending = int(kept.size());
  batch->finishPending = int(kept.size());
  for (const Kept& item : kept) {
    const int position = item.position;
    auto leftLinks = std::make_shared<bool>(false);
    const auto leaveLinks = [batch, leftLinks] {
      if (std::exchange(*leftLinks, true)) return;
      --batch->linksPending;
      checkGroups(batch);
    };
    LinkHandler linkHandler = [batch, position, leaveLinks](const QUrl& url, std::int64_t job) {
      batch->announced[position] = {url, job};
      leaveLinks();
    };
    FinishHandler finishHandler = [batch, position, leaveLinks](std::expected<SharedLink, ShareFailure> result) {
      if (result) batch->outcome.results.insert_or_assign(position, *result);
      else batch->outcome.failures.emplace_back(position, result.error());
      leaveLinks();
      --batch->finishPending;
      checkGroups(batch);
    };
    const auto captureID = items[position].captureID();
    if (item.source && captureID) {
      const QString key = captureID->toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('|') + *item.source;
      auto& flights = state().flights;
      if (const auto found = flights.find(key); found != flights.end()) {
        const std::shared_ptr<Flight> flight = found->second;
        if (flight->link) linkHandler(flight->link->first, flight->link->second);
        else flight->linkWaiters.push_back(linkHandler);
        flight->waiters.push_back(finishHandler);
        continue;
      }
      auto flight = std::make_shared<Flight>();
      flight->linkWaiters.push_back(linkHandler);
      flight->waiters.push_back(finishHandler);
      flights[key] = flight;
      startJob(items[position], store, settings, item.source,
               [key, flight](std::expected<SharedLink, ShareFailure> result) {
                 auto& table = state().flights;
                 if (const auto found = table.find(key); found != table.end() && found->second == flight)
                   table.erase(found);
                 for (const auto& waiter : flight->waiters) waiter(result);
               },
               [flight](const QUrl& url, std::int64_t job) { flight->setLink(url, job); });
      continue;
    }
    startJob(items[position], store, settings, std::nullopt, finishHandler, linkHandler);
  }
  checkGroups(batch);
}

}  // namespace Sharing
}  // namespace pictavo
