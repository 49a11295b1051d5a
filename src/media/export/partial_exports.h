#pragma once

#include <filesystem>

namespace pictavo {

// The partial files of exports to a place the user chose, which a killed process would leave beside the user's
// file for good: each is noted in a private ledger while it is written, and the next start takes away those of a
// process that is gone.
namespace PartialExports {

// $XDG_CACHE_HOME/Orbeni/Orbeni-Partial-Exports: one small file a partial file, named as it is.
std::filesystem::path ledgerFolder();
// Before the partial file is made; `forget` once it is placed or removed.
void note(const std::filesystem::path& partial);
void forget(const std::filesystem::path& partial);
// Removes the partial files noted by processes no longer running, and their notes; only a regular file that still
// has the noted name is removed, never a link or a folder.
void sweep();

}  // namespace PartialExports
}  // namespace pictavo
