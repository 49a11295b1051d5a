#pragma once

#include "foundation/errors/platform_error.h"

#include <QByteArray>
#include <QDateTime>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>

namespace pictavo {

// File names from user templates ("Pictavo {date} {time} {app}") and writes that never overwrite: a taken
// name gets " 2", " 3", … and a file shows under its final name only when it is complete.
namespace FileNaming {

// "{date}", "{time}", "{app}", "{title}", "{size}", "{counter}": the tokens of screenshot templates.
const QStringList& tokens();
// The same without "{counter}": the tokens of recording templates.
const QStringList& tokensWithoutCounter();

inline constexpr const char* fallbackName = "Pictavo";
inline constexpr int maximumNameScalars = 200;
inline constexpr int maximumNameBytes = 200;
inline constexpr int lastSuffixNumber = 10000;

// The file name (without extension) for one capture: tokens replaced, slashes, colons, backslashes and
// control characters made "-", spaces collapsed, dots, hyphens and spaces trimmed from both ends, cut to 200
// characters and 200 bytes; "Pictavo" when nothing remains. Never empty, never "." or "..".
QString render(const QString& pattern, const QDateTime& date, const QString& app, const QString& title,
               QSizeF size, std::optional<std::int64_t> counter);

bool usesCounter(const QString& pattern);

// True when the decimal form of `number` occurs in `text` with no ASCII digit right before or after it.
bool containsNumber(std::int64_t number, const QString& text);

// Writes `data` into `folder` (which must exist) as name.extension, or "name N.extension" for the first N in
// 2...10000 that is free, and returns the file's path. The data goes to a hidden temporary file first, is
// synced, and is renamed onto the reserved name. On failure nothing is left behind.
std::expected<std::filesystem::path, PlatformError> writeUnique(const QByteArray& data,
                                                                const std::filesystem::path& folder,
                                                                const QString& name, const QString& extension);

// A hidden temporary name in `folder`: ".Orbeni-<UUID>.tmp".
std::filesystem::path temporaryName(const std::filesystem::path& folder);

// Renames the already synced file `temporary` (in `folder`) onto the first free name as writeUnique
// chooses it, then syncs the folder. On failure `temporary` is removed and nothing else is left behind.
std::expected<std::filesystem::path, PlatformError> moveUnique(const std::filesystem::path& temporary,
                                                               const std::filesystem::path& folder,
                                                               const QString& name, const QString& extension);

void removeQuietly(const std::filesystem::path& file);

}  // namespace FileNaming
}  // namespace pictavo
