#pragma once

#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace pictavo {

// How a capture was taken; the raw value is its stored form in project and history files.
enum class CaptureKind { area, window, fullscreen, scrolling, imported, recording };

inline constexpr std::array<CaptureKind, 6> allCaptureKinds{CaptureKind::area,      CaptureKind::window,
                                                            CaptureKind::fullscreen, CaptureKind::scrolling,
                                                            CaptureKind::imported,  CaptureKind::recording};

std::string_view rawValue(CaptureKind kind);
// Exact, case-sensitive match of a raw value.
std::optional<CaptureKind> captureKindFromRaw(std::string_view raw);
QString title(CaptureKind kind);

}  // namespace pictavo
