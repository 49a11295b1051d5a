#pragma once

#include "sharing/share_secrets.h"
#include "sharing/shared_link.h"

#include <QDateTime>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace pictavo {

// The links the user made, newest first, in "Shared Links.json" (0600 in a 0700 folder), with each link's
// token in the secret store under "share." + id, and in memory for the session (a store that refuses, or is
// slow to answer, loses no token while Pictavo runs). Expired links leave the list when it is read. Every
// change posts "Orbeni.SharedLinksChanged" with the store as object. Main thread.
class SharedLinkStore {
 public:
  static inline const QString didChangeNotification = QStringLiteral("Orbeni.SharedLinksChanged");

  SharedLinkStore(std::filesystem::path file, std::shared_ptr<ShareSecrets> secrets);

  // "Shared Links.json" in Application Support, tokens in the desktop's secret store.
  static SharedLinkStore& shared();

  std::vector<SharedLink> links();
  // The link is listed once the secret store has answered, so a listed link has its token stored if the
  // store takes it; `listed` then runs.
  void add(const SharedLink& link, const QString& token, std::function<void()> listed = {});
  void remove(const QString& id);
  // The link's token, or nothing when neither this session nor the secret store has it.
  void token(const QString& id, std::function<void(std::optional<QString>)> found);

  const std::filesystem::path& file() const { return file_; }
  // The clock; tests set their own.
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };

 private:
  std::vector<SharedLink> load();
  void save(const std::vector<SharedLink>& links);

  std::filesystem::path file_;
  std::shared_ptr<ShareSecrets> secrets_;
  std::optional<std::vector<SharedLink>> loaded_;
  std::map<QString, QString> sessionTokens_;
  // Links whose token the secret store has not yet answered for, and those of them removed meanwhile.
  std::map<QString, int> storing_;
  std::set<QString> removedWhileStoring_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pictavo
