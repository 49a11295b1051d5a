#include "platform/defaults/user_defaults.h"

#include "platform/files/file_ops.h"
#include "platform/json/json_depth.h"
#include "platform/json/json_qt.h"
#include "platform/log/log.h"
#include "platform/paths/app_paths.h"

#include <QDateTime>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo {
namespace {

constexpr const char* dataTag = "$data";

const Log& defaultsLog() {
  static const Log log(QStringLiteral("Defaults"));
  return log;
}

// Serialises writers of one file across processes; readers need no lock because files are replaced atomically.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& file) {
    const std::filesystem::path lockPath = file.string() + ".lock";
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ >= 0) {
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }

 private:
  int fd_ = -1;
};

}  // namespace

UserDefaults& UserDefaults::standard() {
  static UserDefaults defaults(AppPaths::configFolder() / "settings.json");
  return defaults;
}

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {}

nlohmann::json UserDefaults::toJson(const Value& value) {
  return std::visit(
      [](const auto& v) -> nlohmann::json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, QString>) {
          return v.toStdString();
        } else if constexpr (std::is_same_v<T, QStringList>) {
          nlohmann::json list = nlohmann::json::array();
          for (const QString& s : v) list.push_back(s.toStdString());
          return list;
        } else if constexpr (std::is_same_v<T, QByteArray>) {
          return nlohmann::json{{dataTag, v.toBase64().toStdString()}};
        } else {
          return v;
        }
      },
      value);
}

std::optional<UserDefaults::Value> UserDefaults::fromJson(const nlohmann::json& json) {
  switch (json.type()) {
    case nlohmann::json::value_t::boolean:
      return Value{json.get<bool>()};
    case nlohmann::json::value_t::number_integer:
      return Value{json.get<std::int64_t>()};
    case nlohmann::json::value_t::number_unsigned: {
      // Past the store's range a number is carried as it stands, never rounded into a double.
      const auto number = json.get<std::uint64_t>();
      if (number > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
      return Value{static_cast<std::int64_t>(number)};
    }
    case nlohmann::json::value_t::number_float:
      return Value{json.get<double>()};
    case nlohmann::json::value_t::string:
      return Value{QString::fromStdString(json.get<std::string>())};
    case nlohmann::json::value_t::array: {
      QStringList list;
      for (const auto& element : json) {
        if (!element.is_string()) return std::nullopt;
        list.push_back(QString::fromStdString(element.get<std::string>()));
      }
      return Value{list};
    }
    case nlohmann::json::value_t::object: {
      const auto tagged = json.find(dataTag);
      if (json.size() != 1 || tagged == json.end() || !tagged->is_string()) return std::nullopt;
      const QByteArray encoded = QByteArray::fromStdString(tagged->get<std::string>());
      auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
      if (!decoded) return std::nullopt;
      return Value{*decoded};
    }
    default:
      return std::nullopt;
  }
}

std::optional<UserDefaults::FileIdentity> UserDefaults::identity() const {
  struct stat info {};
  if (::stat(file_.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino, info.st_size,
                      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

void UserDefaults::refreshLocked() const {
  const auto current = identity();
  if (everLoaded_ && current == loaded_) return;
  loadLocked(current);
}

void UserDefaults::loadLocked(const std::optional<FileIdentity>& current) const {
  everLoaded_ = true;
  loaded_ = current;
  values_.clear();
  foreign_.clear();
  if (!current) return;
  auto contents = FileOps::readFile(file_, maximumFileSize);
  if (!contents) {
    if (contents.error().code != ENOENT) setAsideDamagedLocked();
    return;
  }
  // Split into members by the grammar alone, building nothing: a value of any depth or range costs only its bytes,
  // and one the store cannot read leaves the others readable.
  const auto members = json::objectMembers(*contents);
  if (!members) {
    setAsideDamagedLocked();
    return;
  }
  json::ParseLimits limits;
  limits.depth = maximumDepth;
  for (const auto& [key, text] : *members) {
    // A value of a kind this store never writes reads as absent but is written back as it was read: it may be
    // another version's.
    std::optional<Value> value;
    if (json::nestsWithin(text, maximumDepth)) {
      if (const auto parsed = json::parse(text, limits)) value = fromJson(*parsed);
    }
    const QString name = QString::fromStdString(key);
    if (value) {
      values_.insert_or_assign(name, std::move(*value));
      foreign_.erase(key);
    } else {
      foreign_.insert_or_assign(key, std::string(text));
      values_.erase(name);
    }
  }
}

void UserDefaults::setAsideDamagedLocked() const {
  const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
  const std::filesystem::path aside = file_.string() + ".damaged-" + stamp.toStdString();
  if (::rename(file_.c_str(), aside.c_str()) == 0) {
    defaultsLog().error(QStringLiteral("Settings file did not read; kept as %1").arg(QString::fromStdString(aside)));
    loaded_ = std::nullopt;
    unreportedDamage_ = aside;
  }
}

void UserDefaults::reportDamagedFile() const {
  DamagedFileObserver observer;
  std::optional<std::filesystem::path> kept;
  {
    std::lock_guard lock(mutex_);
    if (!unreportedDamage_ || !damagedFileObserver_) return;
    observer = damagedFileObserver_;
    kept = std::exchange(unreportedDamage_, std::nullopt);
  }
  observer(*kept);
}

void UserDefaults::onDamagedFileKept(DamagedFileObserver observer) {
  {
    std::lock_guard lock(mutex_);
    damagedFileObserver_ = std::move(observer);
  }
  reportDamagedFile();
}

std::optional<UserDefaults::Value> UserDefaults::value(const QString& key) const {
  std::optional<Value> found;
  {
    std::lock_guard lock(mutex_);
    refreshLocked();
    if (const auto it = values_.find(key); it != values_.end()) found = it->second;
  }
  reportDamagedFile();
  return found;
}

std::map<QString, UserDefaults::Value> UserDefaults::all() const {
  std::map<QString, Value> values;
  {
    std::lock_guard lock(mutex_);
    refreshLocked();
    values = values_;
  }
  reportDamagedFile();
  return values;
}

PosixResult<> UserDefaults::set(const std::optional<Value>& value, const QString& key) {
  auto written = storeValue(value, key);
  reportDamagedFile();
  return written;
}

PosixResult<> UserDefaults::storeValue(const std::optional<Value>& value, const QString& key) {
  std::lock_guard lock(mutex_);
  if (auto folder = AppPaths::ensurePrivateFolder(file_.parent_path()); !folder) return folder;
  FileLock fileLock(file_);
  loadLocked(identity());
  if (value) values_.insert_or_assign(key, *value); else values_.erase(key);
  foreign_.erase(key.toStdString());

  // Compact with keys in code-point order, as the JSON library writes an object; foreign values keep their text.
  std::map<std::string, std::string> members = foreign_;
  for (const auto& [k, v] : values_) members.insert_or_assign(k.toStdString(), toJson(v).dump());
  std::string document = "{";
  for (const auto& [k, text] : members) {
    if (document.size() > 1) document += ',';
    document += nlohmann::json(k).dump() + ':' + text;
  }
  document += '}';
  auto written = FileOps::writeAtomically(file_, document, 0600);
  // What was not written was not changed: reads go on answering what the file holds.
  if (!written) loadLocked(identity());
  else loaded_ = identity();
  return written;
}

}  // namespace pictavo
