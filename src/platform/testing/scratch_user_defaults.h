#pragma once

#include "platform/defaults/user_defaults.h"
#include "platform/paths/app_paths.h"

#include <filesystem>
#include <string>

namespace pictavo::testing {

namespace detail {

// Removes the file and its lock when made and when gone.
class ScratchFile {
 protected:
  explicit ScratchFile(std::filesystem::path file) : file_(std::move(file)) { removeFile(); }
  ~ScratchFile() { removeFile(); }
  const std::filesystem::path& scratchFile() const { return file_; }

 private:
  void removeFile() const {
    std::error_code ignored;
    std::filesystem::remove(file_, ignored);
    std::filesystem::remove(file_.string() + ".lock", ignored);
  }
  std::filesystem::path file_;
};

}  // namespace detail

// A settings file of the test's own in the configuration folder: it starts empty and goes when the test ends,
// so no two tests that name the same file see each other's values.
class ScratchUserDefaults : private detail::ScratchFile, public UserDefaults {
 public:
  explicit ScratchUserDefaults(const std::string& name)
      : ScratchFile(AppPaths::configFolder() / name), UserDefaults(scratchFile()) {}
};

}  // namespace pictavo::testing
