#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace pictavo {

struct CaptureEntry;

// The header text: "2 recordings · 3 screenshots"; with no recording the screenshot part always shows.
QString quickSummaryText(int recordings, int screenshots);
// A scrolling capture, or one at least three times as tall as wide; false without an entry.
bool isLongCapture(const CaptureEntry* entry);
// A localised label, two spaces and the shortcut of the key with Ctrl, when there is one.
QString quickTooltip(const QString& label, std::optional<std::uint32_t> commandKey = std::nullopt);

}  // namespace pictavo
