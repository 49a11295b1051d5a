#pragma once

#include "capture/store/capture_entry.h"
#include "capture/store/store_files.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pictavo::HistoryIndexFile {

// The history's entries as last listed, kept beside the history so that a launch reads one file instead of
// every "metadata.json". Only a cache: each record carries the identity its "metadata.json" had when it was
// read, and the listing re-reads every item whose file no longer has that identity. A file that is missing,
// of another format, truncated or altered reads as nothing.
struct Record {
  StoreFiles::Identity identity;
  CaptureEntry entry;
};

std::string encode(const std::vector<Record>& records);
std::optional<std::vector<Record>> decode(std::string_view bytes);

std::optional<std::vector<Record>> read(const std::filesystem::path& file);
// Written as an unnamed file that is named and renamed into place once complete and synced, so a write cut
// short leaves the old file, or none, and no half-written one. Readable by the owner only: it holds the
// recognised text.
PosixResult<> write(const std::filesystem::path& file, const std::vector<Record>& records);

}  // namespace pictavo::HistoryIndexFile
