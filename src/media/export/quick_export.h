#pragma once

#include <QDateTime>
#include <QString>

#include <filesystem>

namespace pictavo {

// Exports the user did not place: each in a folder of its own inside the private "Orbeni-Exports" folder of the
// caches, swept of stale folders once per process.
namespace QuickExport {

inline constexpr const char* defaultExportTitle = "Pictavo Recording";

// $XDG_CACHE_HOME/Orbeni/Orbeni-Exports: large files, never the shared temporary folder.
std::filesystem::path quickExportsFolder();
// A new folder (mode 0700) holding the file named from the title with the extension. The first call of the
// process sweeps the quick-exports folder first.
std::filesystem::path quickExportURL(const QString& title, const QString& extension);
// Removes entries older than a day, and empty ones older than ten minutes; the partial files of killed exports at
// once, with their folders; links are removed, never followed.
void sweepQuickExports(const std::filesystem::path& folder, const QDateTime& now = QDateTime::currentDateTimeUtc());
// The sweep of the quick-exports folder and of the partial files that killed exports left elsewhere
// (`PartialExports`), once per process: at launch, or before the first quick export.
void sweepOnce();

}  // namespace QuickExport
}  // namespace pictavo
