#include "sharing/shared_link_store.h"

#include "platform/files/file_ops.h"
#include "platform/notifications/notification_center.h"
#include "platform/paths/app_paths.h"
#include "sharing/share_client.h"

#include <sys/stat.h>

namespace pictavo {
namespace {

QString tokenAccount(const QString& id) { return QStringLiteral("share.") + id; }

}  // namespace

SharedLinkStore::SharedLinkStore(std::filesystem::path file, std::shared_ptr<ShareSecrets> secrets)
    : file_(std::move(file)), secrets_(std::move(secrets)) {}

SharedLinkStore& SharedLinkStore::shared() {
  // The client's secrets, so both see the same store.
  static SharedLinkStore* store = new SharedLinkStore(AppPaths::applicationSupport() / "Shared Links.json",
                                                      ShareClient::shared().sharedSecrets());
  return *store;
}

std::vector<SharedLink> SharedLinkStore::load() {
  std::vector<SharedLink> links;
  if (const auto text = FileOps::readFile(file_))
    if (auto decoded = SharedLinksFile::decode(*text)) links = std::move(*decoded);
  // No link lives longer than a day after it was made, whatever the file says.
  for (SharedLink& link : links) link.expiresAt = std::min(link.expiresAt, link.createdAt.addSecs(86'400));
  loaded_ = links;
  return links;
}

std::vector<SharedLink> SharedLinkStore::links() {
  const std::vector<SharedLink> all = loaded_ ? *loaded_ : load();
  const QDateTime current = now();
  std::vector<SharedLink> kept;
  std::vector<SharedLink> expired;
  for (const SharedLink& link : all) (link.expiresAt <= current ? expired : kept).push_back(link);
  if (expired.empty()) return all;
  for (const SharedLink& link : expired) {
    sessionTokens_.erase(link.id);
    secrets_->delete_(tokenAccount(link.id));
  }
  save(kept);
  return kept;
}

void SharedLinkStore::add(const SharedLink& link, const QString& token, std::function<void()> listed) {
  sessionTokens_[link.id] = token;
  removedWhileStoring_.erase(link.id);
  ++storing_[link.id];
  secrets_->write(token, tokenAccount(link.id), [this, alive = std::weak_ptr<bool>(alive_), link,
                                                 listed = std::move(listed)](bool) {
    if (!alive.lock()) return;
    if (--storing_[link.id] == 0) storing_.erase(link.id);
    // Deleted before its token was stored: the token that has just landed goes too, and the link stays out.
    if (removedWhileStoring_.contains(link.id)) {
      if (!storing_.contains(link.id)) removedWhileStoring_.erase(link.id);
      secrets_->delete_(tokenAccount(link.id));
      if (listed) listed();
      return;
    }
    std::vector<SharedLink> list{link};
    for (const SharedLink& other : links())
      if (other.id != link.id) list.push_back(other);
    save(list);
    if (listed) listed();
  });
}

void SharedLinkStore::remove(const QString& id) {
  if (storing_.contains(id)) removedWhileStoring_.insert(id);
  sessionTokens_.erase(id);
  secrets_->delete_(tokenAccount(id));
  std::vector<SharedLink> list;
  for (const SharedLink& link : links())
    if (link.id != id) list.push_back(link);
  save(list);
}

void SharedLinkStore::token(const QString& id, std::function<void(std::optional<QString>)> found) {
  if (const auto kept = sessionTokens_.find(id); kept != sessionTokens_.end()) return found(kept->second);
  secrets_->read(tokenAccount(id), std::move(found));
}

void SharedLinkStore::save(const std::vector<SharedLink>& links) {
  const bool unchanged = loaded_ && *loaded_ == links;
  loaded_ = links;
  if (AppPaths::ensurePrivateFolder(file_.parent_path())) {
    if (FileOps::writeAtomically(file_, SharedLinksFile::encode(links), 0600))
      ::chmod(file_.c_str(), 0600);
  }
  if (!unchanged)
    NotificationCenter::defaultCenter().post(didChangeNotification, QVariant::fromValue<void*>(this));
}

}  // namespace pictavo
