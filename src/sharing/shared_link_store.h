#pragma once

#include "sharing/share_secrets.h"
#include "sharing/shared_link.h"

#include <QDateTime>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pictavo {

// The links the user made, newest first, in "Shared Links.json" (0600 in a 0700 folder), with each link's
// token in the secret store under "share." + id. Expired links leave the list when it is read. Every change
// posts "Orbeni.SharedLinksChanged" with the store as object. Main thread.
class SharedLinkStore {
 public:
  static inline const QString didChangeNotification = QStringLiteral("Orbeni.SharedLinksChanged");

  SharedLinkStore(std::filesystem::path file, std::shared_ptr<ShareSecrets> secrets);

  // "Shared Links.json" in Application Support, tokens in the desktop's secret store.
  static SharedLinkStore& shared();

  std::vector<SharedLink> links();
  void add(const SharedLink& link, const QString& token);
  void remove(const QString& id);
  std::optional<QString> token(const QString& id);

  const std::filesystem::path& file() const { return file_; }
  // The clock; tests set their own.
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };

 private:
  std::vector<SharedLink> load();
  void save(const std::vector<SharedLink>& links);

  std::filesystem::path file_;
  std::shared_ptr<ShareSecrets> secrets_;
  std::optional<std::vector<SharedLink>> loaded_;
};

}  // namespace pictavo
