#include "sharing/sharing.h"

#include "foundation/clipboard/clipboard_hand_over.h"
#include "foundation/l10n/l10n.h"
#include "foundation/widgets/feedback/notice_center.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/timing/main_timers.h"
#include "sharing/share_client.h"
#include "sharing/shared_link_store.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>

namespace pictavo {
namespace {

QString text(const char* english, const QList<L10nArgument>& arguments = {}) {
  return L10n::localized(QString::fromUtf8(english), arguments);
}

// The singular text for exactly one, else the plural format filled with the count.
QString counted(std::size_t count, const char* one, const char* many) {
  return count == 1 ? text(one) : text(many, {int(count)});
}

void linkToast(const QString& title, const QString& detail) { Toast::show(title, detail, QStringLiteral("link")); }

std::vector<QUrl> urlsOf(const std::vector<SharedLink>& links) {
  std::vector<QUrl> urls;
  for (const SharedLink& link : links) urls.push_back(link.url);
  return urls;
}

}  // namespace

namespace Sharing {

QString expiryText(const QDateTime& expiresAt, const QDateTime& now) {
  const qint64 seconds = now.secsTo(expiresAt);
  if (seconds < 3600) return text("Expires in less than an hour");
  const qint64 hours = (seconds + 3599) / 3600;
  if (hours == 1) return text("Expires in 1 hour");
  if (hours <= 47) return text("Expires in %d hours", {int(hours)});
  return text("Expires in %d days", {int((seconds + 86'399) / 86'400)});
}

std::expected<void, PlatformError> writeToClipboard(const std::vector<QUrl>& urls) {
  QStringList lines;
  for (const QUrl& url : urls) lines << url.toString(QUrl::FullyEncoded);
  auto* data = new QMimeData;
  data->setText(lines.join(QLatin1Char('\n')));
  if (urls.size() == 1) data->setUrls({urls.front()});
  ClipboardHandOver::put(data);
  return {};
}

void copyLinks(const std::vector<SharedLink>& links) {
  if (links.empty()) return;
  writeToClipboard(urlsOf(links));
  linkToast(counted(links.size(), "Link Copied", "%d Links Copied"),
            expiryText(links.front().expiresAt, QDateTime::currentDateTimeUtc()));
}

void copyLink(const SharedLink& link) { copyLinks({link}); }

void openLinks(const std::vector<SharedLink>& links) {
  // Only addresses a browser should open: the service's answer is not trusted with other schemes.
  for (const SharedLink& link : links)
    if (SharedLink::isOpenable(link.url)) QDesktopServices::openUrl(link.url);
}

void announceLinks(const std::vector<SharedLink>& links, const ClipboardRequest& ticket) {
  if (links.empty()) return;
  const QString expiry = expiryText(links.front().expiresAt, QDateTime::currentDateTimeUtc());
  if (ticket.perform([&] { return writeToClipboard(urlsOf(links)); }))
    return linkToast(counted(links.size(), "Link Copied", "%d Links Copied"), expiry);
  Notice notice;
  notice.style = Notice::Style::info;
  notice.key = QStringLiteral("share.ready");
  notice.title = links.size() == 1 ? text("Your link is ready") : text("Your links are ready");
  notice.message = text("It wasn't copied, so it doesn't replace what you copied meanwhile. %@", {expiry});
  notice.actions = {{text("Open"), false, [links] { openLinks(links); }},
                    {text("Copy Link"), true, [links] { copyLinks(links); }}};
  NoticeCenter::shared().show(notice);
}

void presentOutcome(const Outcome& outcome, const ClipboardRequest& ticket, const std::vector<ShareItem>& items,
                    CaptureStore& store, AppSettings& settings, const std::function<void(LinksResult)>& completion) {
  std::vector<SharedLink> links;
  for (const auto& [position, link] : outcome.results) links.push_back(link);
  std::vector<std::pair<int, ShareFailure>> reported;
  for (const auto& failure : outcome.failures)
    if (!isCancellation(failure.second)) reported.push_back(failure);
  std::ranges::stable_sort(reported, {}, &std::pair<int, ShareFailure>::first);

  if (!outcome.copiedAt) {
    announceLinks(links, ticket);
  } else {
    const auto copiedWithLink = std::ranges::count_if(outcome.copied, [&](int p) { return outcome.results.contains(p); });
    const bool copiedCancelled = std::ranges::any_of(outcome.failures, [&](const auto& f) {
      return outcome.copied.contains(f.first) && isCancellation(f.second);
    });
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (copiedWithLink >= 1) {
      const QString title = outcome.copiedAt->msecsTo(now) < 1000
                                ? counted(links.size(), "Link Copied", "%d Links Copied")
                                : counted(std::size_t(copiedWithLink), "Upload Finished", "%d Uploads Finished");
      linkToast(title, expiryText(links.front().expiresAt, now));
    } else if (copiedCancelled && reported.empty()) {
      linkToast(text("Upload Cancelled"), text("The link you copied won't work"));
    }
  }

  if (!reported.empty()) {
    const QString sentence = Sharing::sentence(reported.front().second);
    const QString base = items.size() == 1 ? sentence
                                           : text("%d of %d links couldn't be made. %@",
                                                  {int(reported.size()), int(items.size()), sentence});
    const auto copiedFailed = std::ranges::count_if(reported, [&](const auto& f) { return outcome.copied.contains(f.first); });
    Notice notice;
    notice.style = Notice::Style::error;
    notice.key = QStringLiteral("share.failed");
    if (copiedFailed == 0) {
      notice.title = text("Couldn't make a link");
      notice.message = base;
    } else if (copiedFailed == 1) {
      notice.title = text("The link you copied won't work");
      notice.message = text("Its file didn't finish uploading. %@", {base});
    } else {
      notice.title = text("%d links you copied won't work", {int(copiedFailed)});
      notice.message = text("Their files didn't finish uploading. %@", {base});
    }
    std::vector<ShareItem> retryItems;
    for (const auto& [position, failure] : reported)
      if (isRetryable(failure)) retryItems.push_back(items[position]);
    notice.actions.push_back({text("Close"), false, [] {}});
    if (!retryItems.empty())
      notice.actions.push_back({text("Try Again"), true, [retryItems, &store, &settings] {
                                  share(retryItems, store, settings);
                                }});
    NoticeCenter::shared().show(notice);
  }

  if (!completion) return;
  if (!links.empty()) return completion(links);
  if (!outcome.failures.empty()) return completion(std::unexpected(outcome.failures.front().second));
  completion(std::unexpected(ShareError::cancelled()));
}

void deleteLink(const SharedLink& link, std::function<void(std::optional<ShareError>)> completion) {
  const auto done = [completion](std::optional<ShareError> error) {
    if (completion) completion(std::move(error));
  };
  const QString id = link.id;
  // Whichever comes first, the token or the bound, settles the request.
  struct Wait {
    bool settled = false;
    MainTimers::Handle bound;
  };
  auto wait = std::make_shared<Wait>();
  wait->bound = MainTimers::shared().schedule(tokenWait, [wait, done] {
    if (std::exchange(wait->settled, true)) return;
    done(ShareError::keyringSilent());
  });
  linkStore().token(id, [id, done, wait](std::optional<QString> token) {
    if (std::exchange(wait->settled, true)) return;
    wait->bound.cancel();
    // Without its key the file stays online until it expires: the link stays listed and says so.
    if (!token) return done(ShareError::refused(403, QStringLiteral("forbidden")));
    client().deleteShare(id, *token, [id, done](std::optional<ShareError> error) {
      if (!error) linkStore().remove(id);
      done(error);
    });
  });
}

}  // namespace Sharing
}  // namespace pictavo
