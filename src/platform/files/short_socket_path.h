#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <sys/un.h>

namespace pictavo {

// A Unix socket's path as bind(2) and connect(2) take it, whose path field holds 107 bytes: the path itself when
// it fits `limit` bytes, else the same file named through a descriptor of its folder that this object holds
// ("/proc/self/fd/N/NAME"). A socket in a deep folder is made and reached where it lives, so every process that
// knows the long path finds it.
class ShortSocketPath {
 public:
  static constexpr std::size_t longest = sizeof(sockaddr_un::sun_path) - 1;

  explicit ShortSocketPath(const std::filesystem::path& path, std::size_t limit = longest);
  ShortSocketPath(const ShortSocketPath&) = delete;
  ShortSocketPath& operator=(const ShortSocketPath&) = delete;
  ~ShortSocketPath();

  // Valid while this object lives; empty when the folder cannot be opened or the name alone is too long.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int folder_ = -1;
};

}  // namespace pictavo
