#include "platform/files/short_socket_path.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace pictavo {

ShortSocketPath::ShortSocketPath(const std::filesystem::path& path, std::size_t limit) {
  const std::string whole = path.string();
  if (whole.size() <= limit) {
    path_ = whole;
    return;
  }
  const std::string name = path.filename().string();
  if (name.empty() || !path.has_parent_path()) return;
  folder_ = ::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) return;
  std::string alias = "/proc/self/fd/" + std::to_string(folder_) + "/" + name;
  if (alias.size() <= limit) path_ = std::move(alias);
}

ShortSocketPath::~ShortSocketPath() {
  if (folder_ >= 0) ::close(folder_);
}

}  // namespace pictavo
