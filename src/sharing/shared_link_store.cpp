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
  for (const SharedLink& link : expired) secrets_->delete_(tokenAccount(link.id));
  save(kept);
  return kept;
}

void SharedLinkStore::add(const SharedLink& link, const QString& token) {
  secrets_->write(token, tokenAccount(link.id));
  std::vector<SharedLink> list{link};
  for (const SharedLink& other : links())
    if (other.id != link.id) list.push_back(other);
  save(list);
}

void SharedLinkStore::remove(const QString& id) {
  secrets_->delete_(tokenAccount(id));
  std::vector<SharedLink> list;
  for (const SharedLink& link : links())
    if (link.id != id) list.push_back(link);
  save(list);
}

std::optional<QString> SharedLinkStore::token(const QString& id) { return secrets_->read(tokenAccount(id)); }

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
