#include "media/export/video_file_info.h"

#include "media/export/movie_reader.h"

namespace pictavo {

std::expected<VideoFileInfo, VideoExportError> VideoFileInfo::load(const std::filesystem::path& file) {
  auto reader = MovieReader::open(file);
  if (!reader) return std::unexpected(reader.error());
  return (*reader)->info();
}

}  // namespace pictavo
