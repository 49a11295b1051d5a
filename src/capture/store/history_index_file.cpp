#include "capture/store/history_index_file.h"

#include "capture/store/capture_store.h"
#include "capture/store/store_json.h"
#include "platform/json/json_qt.h"

#include <QUuid>

#include <zlib.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace pictavo::HistoryIndexFile {
namespace {

constexpr char magic[8] = {'O', 'R', 'B', 'H', 'I', 'D', 'X', '\n'};
constexpr std::uint32_t formatVersion = 1;
// magic, version, record count, payload size, payload checksum
constexpr std::size_t headerBytes = sizeof magic + 4 + 8 + 8 + 4;

enum Optionals : std::uint16_t {
  hasKind = 1 << 0,
  hasAnnotationCount = 1 << 1,
  hasSourceApp = 1 << 2,
  hasQRCount = 1 << 3,
  hasByteCount = 1 << 4,
  hasFrameCount = 1 << 5,
  hasDuration = 1 << 6,
  hasMediaFile = 1 << 7,
  hasVideoEdit = 1 << 8,
  hasFramesPerSecond = 1 << 9,
  hasMicrophoneFlag = 1 << 10,
  hasSystemAudioFlag = 1 << 11,
};

class Writer {
 public:
  std::string bytes;
  template <typename T>
  void plain(T value) {
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  void text(const QString& value) { utf8(value.toUtf8()); }
  void utf8(const QByteArray& value) {
    plain(std::uint32_t(value.size()));
    bytes.append(value.constData(), std::size_t(value.size()));
  }
};

class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}
  bool failed() const { return failed_; }
  bool atEnd() const { return rest_.empty(); }
  template <typename T>
  T plain() {
    T value{};
    if (rest_.size() < sizeof value) {
      failed_ = true;
      return value;
    }
    std::memcpy(&value, rest_.data(), sizeof value);
    rest_.remove_prefix(sizeof value);
    return value;
  }
  std::string_view utf8() {
    const auto size = plain<std::uint32_t>();
    if (failed_ || rest_.size() < size) {
      failed_ = true;
      return {};
    }
    const std::string_view value = rest_.substr(0, size);
    rest_.remove_prefix(size);
    return value;
  }
  QString text() {
    const std::string_view value = utf8();
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
  }

 private:
  std::string_view rest_;
  bool failed_ = false;
};

std::uint16_t presentOptionals(const CaptureEntry& e) {
  std::uint16_t bits = 0;
  const std::pair<bool, Optionals> fields[] = {
      {e.kind.has_value(), hasKind},          {e.annotationCount.has_value(), hasAnnotationCount},
      {e.sourceApp.has_value(), hasSourceApp}, {e.qrCount.has_value(), hasQRCount},
      {e.byteCount.has_value(), hasByteCount}, {e.frameCount.has_value(), hasFrameCount},
      {e.duration.has_value(), hasDuration},   {e.mediaFile.has_value(), hasMediaFile},
      {e.videoEdit.has_value(), hasVideoEdit}, {e.framesPerSecond.has_value(), hasFramesPerSecond},
      {e.hasMicrophone.has_value(), hasMicrophoneFlag}, {e.hasSystemAudio.has_value(), hasSystemAudioFlag},
  };
  for (const auto& [present, bit] : fields)
    if (present) bits |= bit;
  return bits;
}

void encodeRecord(Writer& out, const Record& record) {
  const CaptureEntry& e = record.entry;
  out.bytes.append(e.id.toRfc4122().constData(), 16);
  out.plain(record.identity.device);
  out.plain(record.identity.inode);
  out.plain(record.identity.size);
  out.plain(record.identity.modifiedNanoseconds);
  out.text(e.title);
  out.plain(e.createdAt.toMSecsSinceEpoch());
  out.plain(e.updatedAt.toMSecsSinceEpoch());
  out.plain(e.pixelWidth);
  out.plain(e.pixelHeight);
  out.text(e.recognizedText);
  const std::uint16_t bits = presentOptionals(e);
  out.plain(bits);
  if (e.kind) out.text(rawValue(*e.kind));
  if (e.annotationCount) out.plain(*e.annotationCount);
  if (e.sourceApp) out.text(*e.sourceApp);
  if (e.qrCount) out.plain(*e.qrCount);
  if (e.byteCount) out.plain(*e.byteCount);
  if (e.frameCount) out.plain(*e.frameCount);
  if (e.duration) out.plain(*e.duration);
  if (e.mediaFile) out.text(*e.mediaFile);
  if (e.videoEdit) out.utf8(QByteArray::fromStdString(e.videoEdit->dump()));
  if (e.framesPerSecond) out.plain(*e.framesPerSecond);
  if (e.hasMicrophone) out.plain(std::uint8_t(*e.hasMicrophone));
  if (e.hasSystemAudio) out.plain(std::uint8_t(*e.hasSystemAudio));
}

std::optional<Record> decodeRecord(Reader& in) {
  Record record;
  CaptureEntry& e = record.entry;
  const auto id = in.plain<std::array<char, 16>>();
  e.id = QUuid::fromRfc4122(QByteArrayView(id.data(), 16));
  record.identity.device = in.plain<std::uint64_t>();
  record.identity.inode = in.plain<std::uint64_t>();
  record.identity.size = in.plain<std::int64_t>();
  record.identity.modifiedNanoseconds = in.plain<std::int64_t>();
  e.title = in.text();
  e.createdAt = QDateTime::fromMSecsSinceEpoch(in.plain<qint64>(), Qt::UTC);
  e.updatedAt = QDateTime::fromMSecsSinceEpoch(in.plain<qint64>(), Qt::UTC);
  e.pixelWidth = in.plain<std::int64_t>();
  e.pixelHeight = in.plain<std::int64_t>();
  e.recognizedText = in.text();
  const auto bits = in.plain<std::uint16_t>();
  if (bits & hasKind) {
    e.kind = enumFromRaw<CaptureKind>(in.text());
    if (!e.kind) return std::nullopt;
  }
  if (bits & hasAnnotationCount) e.annotationCount = in.plain<std::int64_t>();
  if (bits & hasSourceApp) e.sourceApp = in.text();
  if (bits & hasQRCount) e.qrCount = in.plain<std::int64_t>();
  if (bits & hasByteCount) e.byteCount = in.plain<std::int64_t>();
  if (bits & hasFrameCount) e.frameCount = in.plain<std::int64_t>();
  if (bits & hasDuration) e.duration = in.plain<double>();
  if (bits & hasMediaFile) e.mediaFile = in.text();
  if (bits & hasVideoEdit) {
    auto edit = json::parse(in.utf8(), storejson::metadataLimits());
    if (!edit || !edit->is_object()) return std::nullopt;
    e.videoEdit = std::move(*edit);
  }
  if (bits & hasFramesPerSecond) e.framesPerSecond = in.plain<double>();
  if (bits & hasMicrophoneFlag) e.hasMicrophone = in.plain<std::uint8_t>() != 0;
  if (bits & hasSystemAudioFlag) e.hasSystemAudio = in.plain<std::uint8_t>() != 0;
  if (in.failed() || e.id.isNull()) return std::nullopt;
  return record;
}

std::uint32_t checksum(std::string_view bytes) {
  uLong sum = ::crc32(0, nullptr, 0);
  // zlib takes at most 4 GiB a call.
  for (std::size_t at = 0; at < bytes.size(); at += 1u << 30) {
    const std::size_t chunk = std::min<std::size_t>(bytes.size() - at, 1u << 30);
    sum = ::crc32(sum, reinterpret_cast<const Bytef*>(bytes.data() + at), uInt(chunk));
  }
  return std::uint32_t(sum);
}

PosixError lastError(const char* operation, const std::filesystem::path& path) {
  return PosixError{errno, operation, path};
}

}  // namespace

std::string encode(const std::vector<Record>& records) {
  Writer payload;
  payload.bytes.reserve(records.size() * 200);
  for (const Record& record : records) encodeRecord(payload, record);
  Writer out;
  out.bytes.reserve(headerBytes + payload.bytes.size());
  out.bytes.append(magic, sizeof magic);
  out.plain(formatVersion);
  out.plain(std::uint64_t(records.size()));
  out.plain(std::uint64_t(payload.bytes.size()));
  out.plain(checksum(payload.bytes));
  out.bytes += payload.bytes;
  return std::move(out.bytes);
}

std::optional<std::vector<Record>> decode(std::string_view bytes) {
  Reader header(bytes);
  if (bytes.size() < headerBytes || std::memcmp(bytes.data(), magic, sizeof magic) != 0) return std::nullopt;
  (void)header.plain<std::array<char, sizeof magic>>();
  const auto version = header.plain<std::uint32_t>();
  const auto count = header.plain<std::uint64_t>();
  const auto payloadSize = header.plain<std::uint64_t>();
  const auto sum = header.plain<std::uint32_t>();
  const std::string_view payload = bytes.substr(headerBytes);
  if (header.failed() || version != formatVersion || payload.size() != payloadSize || checksum(payload) != sum)
    return std::nullopt;
  // Each record takes at least its fixed fields: a count beyond that is damage, not a reason to allocate.
  if (count > payload.size() / 16) return std::nullopt;
  std::vector<Record> records;
  records.reserve(count);
  Reader in(payload);
  for (std::uint64_t i = 0; i < count; ++i) {
    auto record = decodeRecord(in);
    if (!record) return std::nullopt;
    records.push_back(std::move(*record));
  }
  if (!in.atEnd()) return std::nullopt;
  return records;
}

std::optional<std::vector<Record>> read(const std::filesystem::path& file) {
  auto bytes = FileOps::readFile(file, std::size_t(4) << 30);
  if (!bytes) return std::nullopt;
  return decode(*bytes);
}

PosixResult<> write(const std::filesystem::path& file, const std::vector<Record>& records) {
  const std::string bytes = encode(records);
  const auto folder = file.parent_path();
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  // File systems without unnamed files: a named temporary file, which a crash may leave behind.
  if (fd < 0) return FileOps::writeAtomically(file, bytes, 0600);
  const auto data = std::as_bytes(std::span(bytes.data(), bytes.size()));
  const std::size_t half = data.size() / 2;
  const auto named = folder / ("." + file.filename().string() + "." +
                               json::uuidString(QUuid::createUuid()).toStdString() + ".tmp");
  auto written = FileOps::writeAll(fd, data.first(half), file);
  if (written) CaptureStore::reach("index.writing");
  if (written) written = FileOps::writeAll(fd, data.subspan(half), file);
  if (written) written = FileOps::syncFile(fd, file);
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const bool linked = written && ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) == 0;
  ::close(fd);
  if (!written) return written;
  // Without /proc to name the file by: the named temporary file after all.
  if (!linked) return FileOps::writeAtomically(file, bytes, 0600);
  if (::rename(named.c_str(), file.c_str()) != 0) {
    const PosixError error = lastError("rename", file);
    ::unlink(named.c_str());
    return std::unexpected(error);
  }
  return FileOps::syncFolder(folder);
}

}  // namespace pictavo::HistoryIndexFile
