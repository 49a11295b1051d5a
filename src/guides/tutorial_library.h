#pragma once

#include "guides/tutorial_document.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <vector>

namespace pictavo {

class DispatchQueue;

// The guides folder: per guide <id>.orbeniguide, <id>.summary.json and <id>.thumbnail.png.
namespace TutorialLibrary {

inline constexpr std::uint64_t maxGuideBytes = 536'870'912;  // refused from this size on
inline constexpr std::uint64_t maxSummaryBytes = 1'048'576;
inline constexpr int thumbnailPixels = 480;
inline const QString changedNotification = QStringLiteral("Orbeni.TutorialChanged");

std::filesystem::path directory();
std::filesystem::path fileURL(const QUuid& id, const std::filesystem::path& folder);
std::filesystem::path thumbnailURL(const QUuid& id, const std::filesystem::path& folder);

// Newest first. Never fails: an unreadable folder or guide lists nothing. A missing or stale summary is
// written again from its guide; a listing never writes a guide and posts nothing. A guide file the reader
// refused is remembered by its identity and not read again until it changes. Reads files: not on the main
// thread.
std::vector<TutorialSummary> summaries(const std::filesystem::path& folder);

std::expected<TutorialDocument, StoreError> readGuide(const std::filesystem::path& file);
// The guide `id` of `folder`: its <id>.orbeniguide, else a guide file of another name that holds it.
std::expected<TutorialDocument, StoreError> load(const QUuid& id, const std::filesystem::path& folder);

// Writes the guide, its summary and thumbnail, then posts the change on the main thread.
std::expected<void, StoreError> save(const TutorialDocument& guide, const std::filesystem::path& folder);
// Removes the guide's files and posts the change on the main thread; fails, removing nothing, when the guide
// file can't go.
std::expected<void, StoreError> delete_(const QUuid& id, const std::filesystem::path& folder);

// Removes what interrupted writes left in the folder; with `writtenBefore`, only what was last written before
// that moment (a launch's sweep, which may run beside this run's saves).
void sweepLeftovers(const std::filesystem::path& folder,
                    std::optional<std::filesystem::file_time_type> writtenBefore = std::nullopt);

// The one serial queue of every guide write, so two saves of one guide never interleave. Its first task
// sweeps the guides folder's leftovers.
DispatchQueue& saveQueue();

// A regular file of at most `maxBytes`, links followed; none otherwise.
std::optional<QByteArray> readSmallFile(const std::filesystem::path& file, std::uint64_t maxBytes);

}  // namespace TutorialLibrary
}  // namespace pictavo
