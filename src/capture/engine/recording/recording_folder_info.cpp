#include "capture/engine/recording/recording_folder_info.h"

#include "platform/json/json_qt.h"

#include <fcntl.h>
#include <unistd.h>

namespace pictavo {

QByteArray RecordingFolderInfo::toJsonData() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["title"] = title.toStdString();
  if (sourceApp) j["sourceApp"] = sourceApp->toStdString();
  j["startedAt"] = json::secondsSinceReferenceDate(startedAt);
  j["format"] = rawValue(format).toStdString();
  j["hasMicrophone"] = hasMicrophone;
  j["hasSystemAudio"] = hasSystemAudio;
  return QByteArray::fromStdString(j.dump());
}

std::optional<RecordingFolderInfo> RecordingFolderInfo::fromJsonData(QByteArrayView data) {
  const json::Json j =
      json::parseOrDiscarded(std::string_view(data.data(), std::size_t(data.size())), json::recordLimits);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  const auto title = j.find("title");
  const auto startedAt = j.find("startedAt");
  const auto format = j.find("format");
  const auto microphone = j.find("hasMicrophone");
  const auto systemAudio = j.find("hasSystemAudio");
  if (title == j.end() || !title->is_string() || startedAt == j.end() || !startedAt->is_number() ||
      format == j.end() || !format->is_string() || microphone == j.end() || !microphone->is_boolean() ||
      systemAudio == j.end() || !systemAudio->is_boolean()) {
    return std::nullopt;
  }
  const auto parsedFormat = enumFromRaw<RecordingFormat>(format->get_ref<const std::string&>());
  if (!parsedFormat) return std::nullopt;
  RecordingFolderInfo info;
  info.title = QString::fromStdString(title->get<std::string>());
  if (const auto app = j.find("sourceApp"); app != j.end()) {
    if (!app->is_string()) return std::nullopt;
    info.sourceApp = QString::fromStdString(app->get<std::string>());
  }
  info.startedAt = json::dateFromReferenceSeconds(startedAt->get<double>());
  info.format = *parsedFormat;
  info.hasMicrophone = microphone->get<bool>();
  info.hasSystemAudio = systemAudio->get<bool>();
  return info;
}

namespace RecordingFolderRoom {

void keep(const std::filesystem::path& folder) {
  const auto file = folder / fileName;
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const bool kept = ::posix_fallocate(fd, 0, bytes) == 0;
  ::close(fd);
  if (!kept) ::unlink(file.c_str());
}

void release(const std::filesystem::path& folder) { ::unlink((folder / fileName).c_str()); }

}  // namespace RecordingFolderRoom

}  // namespace pictavo
