#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace pictavo {

// The process-wide registry of recording folders being written, asked by the recovery of unfinished
// recordings before it touches a folder, and the free-space query. Safe from any thread.
namespace RecordingFolders {

// Absolute, "." and ".." resolved lexically, no trailing separator.
std::filesystem::path standardized(const std::filesystem::path& path);
void insert(const std::filesystem::path& folder);
void remove(const std::filesystem::path& folder);
bool isWriting(const std::filesystem::path& path);
bool anyBeingWritten();
// Free bytes for a path, asked of the nearest existing ancestor when the path does not exist yet.
std::optional<std::int64_t> availableCapacity(const std::filesystem::path& path);

}  // namespace RecordingFolders
}  // namespace pictavo
