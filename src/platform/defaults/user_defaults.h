#pragma once

#include "platform/files/file_ops.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <variant>

namespace pictavo {

// Typed preferences kept in one JSON file, shared by every instance of the application.
//
// Each read looks at the file's identity first and reloads it when another process replaced it; each write
// re-reads under an advisory lock, applies the one change and replaces the file atomically, so two processes
// never lose each other's writes. A file that does not parse reads as empty and is moved aside, never
// overwritten. So is a file that is not a regular file or is larger than `maximumFileSize`. Values of kinds the
// store does not read, however deep, are kept as the file's own text and written back unchanged.
class UserDefaults {
 public:
  using Value = std::variant<bool, std::int64_t, double, QString, QStringList, QByteArray>;

  static constexpr std::size_t maximumFileSize = 4u << 20;
  // The store writes two levels (the object, then a list or a data value); a value nesting deeper is never one
  // of its own and is carried as text, unparsed.
  static constexpr int maximumDepth = 8;
  using DamagedFileObserver = std::function<void(const std::filesystem::path& keptAs)>;

  // The application's own store: $XDG_CONFIG_HOME/Orbeni/settings.json.
  static UserDefaults& standard();

  explicit UserDefaults(std::filesystem::path file);

  std::optional<Value> value(const QString& key) const;
  // Writes `value` under `key`; an absent value removes the key. When the file cannot be written nothing changes:
  // reads go on answering the stored value, and the error says why.
  PosixResult<> set(const std::optional<Value>& value, const QString& key);
  PosixResult<> remove(const QString& key) { return set(std::nullopt, key); }

  std::map<QString, Value> all() const;
  // Told where each file that did not read was kept, once per file, on the thread that found it and outside the
  // store's lock; a file set aside before the observer came is told at once.
  void onDamagedFileKept(DamagedFileObserver observer);
  const std::filesystem::path& file() const { return file_; }

  // The on-disk form of a value (data as {"$data": base64}); exposed for tests and for tools that read it.
  static nlohmann::json toJson(const Value& value);
  static std::optional<Value> fromJson(const nlohmann::json& json);

 private:
  struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
  };

  void refreshLocked() const;
  // set() without the report of a damaged file, which must come after the lock is released.
  PosixResult<> storeValue(const std::optional<Value>& value, const QString& key);
  void loadLocked(const std::optional<FileIdentity>& identity) const;
  std::optional<FileIdentity> identity() const;
  void setAsideDamagedLocked() const;
  void reportDamagedFile() const;

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  mutable std::map<QString, Value> values_;
  // Stored values of kinds this store does not read: their text in the file, to be written back unchanged.
  mutable std::map<std::string, std::string> foreign_;
  mutable std::optional<FileIdentity> loaded_;
  mutable bool everLoaded_ = false;
  mutable std::optional<std::filesystem::path> unreportedDamage_;
  DamagedFileObserver damagedFileObserver_;
};

}  // namespace pictavo
