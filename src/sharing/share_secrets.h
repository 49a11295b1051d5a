#pragma once

#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace pictavo {

// The small secrets of link sharing (link tokens, the install identifier) by account name. Main thread.
class ShareSecrets {
 public:
  virtual ~ShareSecrets() = default;
  virtual std::optional<QString> read(const QString& account) = 0;
  // Creates or replaces; false when the store refused.
  virtual bool write(const QString& secret, const QString& account) = 0;
  virtual void delete_(const QString& account) = 0;

  // The desktop's secret store under "Pictavo Cloud" when a Secret Service answers on the session bus, else
  // memory that lasts as long as the process.
  static std::shared_ptr<ShareSecrets> standard();
};

// The desktop's Secret Service through libsecret: items with the attributes "service" and "account", labelled
// "Pictavo Cloud" when created. Calls block until the service answers.
class KeychainSecrets final : public ShareSecrets {
 public:
  explicit KeychainSecrets(QString service) : service_(std::move(service)) {}
  // Lets go of the connection to the service that libsecret keeps for the process.
  ~KeychainSecrets() override;
  std::optional<QString> read(const QString& account) override;
  bool write(const QString& secret, const QString& account) override;
  void delete_(const QString& account) override;
  const QString& service() const { return service_; }

  // Whether a Secret Service owns its name on the session bus now (no activation is asked for).
  static bool serviceAnswers();

 private:
  QString service_;
};

class MemorySecrets final : public ShareSecrets {
 public:
  std::optional<QString> read(const QString& account) override;
  bool write(const QString& secret, const QString& account) override;
  void delete_(const QString& account) override { values_.erase(account); }

 private:
  std::map<QString, QString> values_;
};

}  // namespace pictavo
