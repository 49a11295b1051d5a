#pragma once

#include <QTemporaryDir>

#include <filesystem>

namespace pictavo::bench {

// A path in a folder private to this run (its own name, mode 0700, removed at exit): two runs at once never
// write the same file, and no other user can put one there first.
inline std::filesystem::path scratchFile(const char* name) {
  static const QTemporaryDir folder;
  return std::filesystem::path(folder.path().toStdString()) / name;
}

}  // namespace pictavo::bench
