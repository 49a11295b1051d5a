#include "capture/store/capture_kind.h"

#include "capture/store/store_text.h"

namespace pictavo {
namespace {

struct KindRow {
  CaptureKind kind;
  std::string_view raw;
  const char* title;
};

constexpr KindRow kindRows[] = {
    {CaptureKind::area, "area", "Area"},
    {CaptureKind::window, "window", "Window"},
    {CaptureKind::fullscreen, "fullscreen", "Full Screen"},
    {CaptureKind::scrolling, "scrolling", "Scrolling"},
    {CaptureKind::imported, "imported", "Imported"},
    {CaptureKind::recording, "recording", "Recording"},
};

const KindRow& kindRow(CaptureKind kind) {
  for (const KindRow& row : kindRows)
    if (row.kind == kind) return row;
  return kindRows[0];
}

}  // namespace

std::string_view rawValue(CaptureKind kind) { return kindRow(kind).raw; }

std::optional<CaptureKind> captureKindFromRaw(std::string_view raw) {
  for (const KindRow& row : kindRows)
    if (row.raw == raw) return row.kind;
  return std::nullopt;
}

QString title(CaptureKind kind) { return storeText(kindRow(kind).title); }

}  // namespace pictavo
