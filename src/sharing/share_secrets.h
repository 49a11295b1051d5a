#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace pictavo {

class DispatchQueue;

// The small secrets of link sharing (link tokens, the install identifier) by account name. Called on the main
// thread; every answer arrives there, at once from memory, later from the desktop's store, which may wait
// for the user to unlock it and so is never waited on by the caller.
class ShareSecrets {
 public:
  using Found = std::function<void(std::optional<QString>)>;
  using Stored = std::function<void(bool)>;

  virtual ~ShareSecrets() = default;
  virtual void read(const QString& account, Found found) = 0;
  // Creates or replaces; false when the store refused.
  virtual void write(const QString& secret, const QString& account, Stored stored) = 0;
  virtual void delete_(const QString& account) = 0;

  // The desktop's secret store under "Pictavo Cloud" when a Secret Service answers on the session bus, its new
  // items labelled `label` (the service the tokens are for), else memory that lasts as long as the process.
  static std::shared_ptr<ShareSecrets> standard(const QString& label = QStringLiteral("Pictavo Cloud"));
};

// The desktop's Secret Service through libsecret: items with the attributes "service" and "account", labelled
// `label` when created. The calls run one after another on a thread of their own, since one may wait for as
// long as an unlock prompt stays open.
class KeychainSecrets final : public ShareSecrets {
 public:
  explicit KeychainSecrets(QString service, QString label = QStringLiteral("Pictavo Cloud"));
  // Finishes the calls already made, then lets go of the connection libsecret keeps for the process.
  ~KeychainSecrets() override;
  void read(const QString& account, Found found) override;
  void write(const QString& secret, const QString& account, Stored stored) override;
  void delete_(const QString& account) override;
  const QString& service() const { return service_; }

  // Whether a Secret Service owns its name on the session bus now (no activation is asked for).
  static bool serviceAnswers();

 private:
  QString service_;
  QString label_;
  std::unique_ptr<DispatchQueue> calls_;
};

class MemorySecrets final : public ShareSecrets {
 public:
  void read(const QString& account, Found found) override;
  void write(const QString& secret, const QString& account, Stored stored) override;
  void delete_(const QString& account) override { values_.erase(account); }

 private:
  std::map<QString, QString> values_;
};

}  // namespace pictavo
