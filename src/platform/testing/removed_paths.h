#pragma once

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace pictavo::testing {

// Files and folders that are gone when it starts, and removed again once nothing writes into them any more.
struct RemovedPaths {
  std::vector<std::filesystem::path> paths;
  explicit RemovedPaths(std::vector<std::filesystem::path> removed) : paths(std::move(removed)) { remove(); }
  ~RemovedPaths() { remove(); }
  void remove() const {
    std::error_code ignored;
    for (const auto& path : paths) std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace pictavo::testing
