#include "library/library_recording_details.h"

#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"

#include <QLocale>

#include <cmath>

namespace pictavo::LibraryRecordingDetails {
namespace {

std::optional<double> editSeconds(const nlohmann::json& edit, const char* key) {
  if (!edit.is_object()) return std::nullopt;
  const auto found = edit.find(key);
  if (found == edit.end() || !found->is_number()) return std::nullopt;
  return found->get<double>();
}

QString soundText(const CaptureEntry& entry) {
  QStringList sources;
  if (entry.hasMicrophone.value_or(false)) sources << L10n::localized(QStringLiteral("Microphone"));
  if (entry.hasSystemAudio.value_or(false)) sources << L10n::localized(QStringLiteral("System Sound"));
  return sources.isEmpty() ? L10n::localized(QStringLiteral("None")) : sources.join(QStringLiteral(", "));
}

}  // namespace

QString frameRate(double framesPerSecond) {
  const double rounded = std::round(framesPerSecond * 10) / 10;
  return QLocale().toString(rounded, 'f', QLocale::FloatingPointShortest);
}

std::vector<Row> recordingDetails(const CaptureEntry& entry, bool pinned) {
  const auto text = [](const char* key) { return L10n::localized(QString::fromUtf8(key)); };
  std::vector<Row> rows;
  const double duration = entry.duration.value_or(0);
  rows.push_back({text("Duration"), Format::duration(duration)});
  if (entry.pixelWidth > 0 && entry.pixelHeight > 0)
    rows.push_back({text("Size"), Format::pixelSize(entry.pixelWidth, entry.pixelHeight) + QStringLiteral(" px")});
  QString type = title(CaptureKind::recording);
  if (pinned) type += QStringLiteral(" · ") + text("Pinned");
  rows.push_back({text("Type"), type});
  if (entry.framesPerSecond && *entry.framesPerSecond > 0)
    rows.push_back({text("Frame Rate"), L10n::localized(QStringLiteral("%@ fps"), {frameRate(*entry.framesPerSecond)})});
  if (!entry.isGIF()) rows.push_back({text("Sound"), soundText(entry)});
  if (entry.videoEdit) {
    const double start = editSeconds(*entry.videoEdit, "start").value_or(0);
    const auto end = editSeconds(*entry.videoEdit, "end");
    if (start > 0 || end)
      rows.push_back({text("Trimmed"), Format::duration(start) + QStringLiteral(" – ") +
                                           Format::duration(end.value_or(duration))});
  }
  if (entry.sourceApp && !entry.sourceApp->isEmpty()) rows.push_back({text("Source"), *entry.sourceApp});
  rows.push_back({text("Time"), Format::dateTime(entry.createdAt)});
  if (entry.byteCount)
    rows.push_back({text("File"), entry.mediaTypeLabel() + u' ' + Format::bytes(*entry.byteCount)});
  return rows;
}

}  // namespace pictavo::LibraryRecordingDetails
