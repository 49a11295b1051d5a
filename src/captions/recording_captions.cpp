#include "captions/recording_captions.h"

#include "capture/store/capture_store.h"
#include "capture/store/history_files.h"
#include "captions/caption_text.h"
#include "foundation/errors/platform_error.h"
#include "foundation/l10n/l10n.h"
#include "media/scene/video_json_fields.h"
#include "media/scene/video_time_map.h"
#include "platform/files/file_ops.h"
#include "platform/json/json_qt.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pictavo {

namespace {

using Json = nlohmann::json;
using video_json::field;

// Words as every reader may rely on them: trimmed, finite, ordered.
std::vector<CaptionWord> normalized(const std::vector<CaptionWord>& words) {
  std::vector<CaptionWord> out;
  for (CaptionWord word : words) {
    word.text = word.text.trimmed();
    if (word.text.isEmpty() || !std::isfinite(word.start) || !std::isfinite(word.end)) continue;
    word.start = std::max(word.start, 0.0);
    word.end = std::max(word.end, word.start);
    if (word.confidence)
      word.confidence = std::isfinite(*word.confidence) ? std::optional(std::clamp(*word.confidence, 0.0, 1.0))
                                                        : std::nullopt;
    out.push_back(std::move(word));
  }
  std::ranges::stable_sort(out, {}, &CaptionWord::start);
  return out;
}

std::optional<CaptionWord> wordFrom(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto text = video_json::text(value, "text");
  const auto start = video_json::number(value, "start"), end = video_json::number(value, "end");
  if (!text || !start || !end) return std::nullopt;
  std::optional<double> confidence;
  if (const Json* c = field(value, "confidence")) {
    if (!c->is_number()) return std::nullopt;
    confidence = c->get<double>();
  }
  return CaptionWord{*text, *start, *end, confidence};
}

std::optional<CaptionLine> lineFrom(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto start = video_json::number(value, "start"), end = video_json::number(value, "end");
  const Json* rows = field(value, "rows");
  if (!start || !end || !rows || !rows->is_array()) return std::nullopt;
  CaptionLine line{.start = *start, .end = *end};
  for (const Json& row : *rows) {
    if (!row.is_string()) return std::nullopt;
    line.rows << QString::fromStdString(row.get<std::string>());
  }
  if (const Json* words = field(value, "words")) {
    if (!words->is_array() || words->size() != 2 || !(*words)[0].is_number_integer() ||
        !(*words)[1].is_number_integer())
      return std::nullopt;
    const auto lower = (*words)[0].get<std::int64_t>(), upper = (*words)[1].get<std::int64_t>();
    if (lower > upper) return std::nullopt;
    constexpr std::int64_t most = std::numeric_limits<int>::max();
    line.words = CaptionWordRange{int(std::clamp(lower, -most, most)), int(std::clamp(upper, -most, most))};
  }
  return line;
}

std::vector<CaptionLine> cleanedLines(std::vector<CaptionLine> lines, std::size_t wordCount) {
  std::ranges::stable_sort(lines, {}, &CaptionLine::start);
  std::vector<CaptionLine> out;
  for (CaptionLine& line : lines) {
    if (!std::isfinite(line.start) || !std::isfinite(line.end)) continue;
    line.rows = CaptionText::cleanRows(line.rows);
    line.start = std::max(line.start, 0.0);
    if (!out.empty() && line.start <= out.back().end) line.start = out.back().end;
    if (line.words && (line.words->lower < 0 || std::size_t(line.words->upper) > wordCount)) line.words.reset();
    if (!line.rows.isEmpty() && line.end - line.start >= 0.01) out.push_back(std::move(line));
  }
  return out;
}

// ISO 8601 internet date-times with a zone and no fraction, as the file holds them.
std::optional<QDateTime> dateFrom(const Json* value) {
  if (!value || !value->is_string()) return std::nullopt;
  static const QRegularExpression form(
      QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}:\d{2})$)"));
  const QString text = QString::fromStdString(value->get<std::string>());
  if (!form.match(text).hasMatch()) return std::nullopt;
  QDateTime date = QDateTime::fromString(text, Qt::ISODate);
  if (!date.isValid()) return std::nullopt;
  return date.toUTC();
}

template <typename T>
std::vector<T> lenientArray(const Json& object, const char* key, std::optional<T> (*decode)(const Json&)) {
  std::vector<T> out;
  const Json* array = field(object, key);
  if (!array || !array->is_array()) return out;
  for (const Json& element : *array)
    if (auto value = decode(element)) out.push_back(std::move(*value));
  return out;
}

// Indented down to the elements of its arrays, each of which takes one line of its own: readable, and hardly larger
// than the compact text, where indenting every member would more than double a long recording's captions.
std::string indentedByElement(const Json& document) {
  std::string text = "{";
  const char* separator = "\n  ";
  for (const auto& [key, value] : document.items()) {
    text += separator + Json(key).dump() + ": ";
    separator = ",\n  ";
    if (!value.is_array() || value.empty()) {
      text += value.dump();
      continue;
    }
    const char* between = "[\n    ";
    for (const Json& element : value) {
      text += between + element.dump();
      between = ",\n    ";
    }
    text += "\n  ]";
  }
  return text + "\n}\n";
}

}  // namespace

std::optional<int> captionLineIndex(std::span<const CaptionLine> lines, double time) {
  const auto after = std::ranges::upper_bound(lines, time, {}, &CaptionLine::start);
  const auto k = after - lines.begin();
  if (k > 0 && time < lines[std::size_t(k - 1)].end) return int(k - 1);
  return std::nullopt;
}

RecordingCaptions::RecordingCaptions(const QString& language, const std::vector<CaptionWord>& words,
                                     const CaptionGrouping& grouping, std::optional<double> duration,
                                     std::optional<QString> engine, std::optional<QDateTime> createdAt)
    : language(language),
      words(normalized(words)),
      grouping(grouping),
      engine(std::move(engine)),
      createdAt(std::move(createdAt)) {
  lines = grouping.lines(this->words, duration);
}

std::optional<RecordingCaptions> RecordingCaptions::fromJson(std::string_view text) {
  json::ParseLimits limits;
  limits.depth = 16;
  const auto parsed = json::parse(text, limits);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Json& object = *parsed;
  RecordingCaptions captions;
  if (const Json* version = field(object, "version"); version && version->is_number_integer())
    captions.version = int(std::clamp<std::int64_t>(version->get<std::int64_t>(), std::numeric_limits<int>::min(),
                                                    std::numeric_limits<int>::max()));
  captions.language = video_json::text(object, "language").value_or(QString());
  captions.words = normalized(lenientArray<CaptionWord>(object, "words", wordFrom));
  captions.lines = cleanedLines(lenientArray<CaptionLine>(object, "lines", lineFrom), captions.words.size());
  captions.edited = video_json::boolean(object, "edited").value_or(false);
  if (const Json* grouping = field(object, "grouping")) captions.grouping = CaptionGrouping::fromJson(*grouping);
  captions.engine = video_json::text(object, "engine");
  captions.createdAt = dateFrom(field(object, "createdAt"));
  return captions;
}

std::string RecordingCaptions::toJson() const {
  Json out = Json::object();
  out["version"] = version;
  out["language"] = language.toStdString();
  out["edited"] = edited;
  out["grouping"] = grouping.toJson();
  Json wordArray = Json::array();
  for (const CaptionWord& word : words) {
    Json w = {{"text", word.text.toStdString()}, {"start", word.start}, {"end", word.end}};
    if (word.confidence) w["confidence"] = *word.confidence;
    wordArray.push_back(std::move(w));
  }
  out["words"] = std::move(wordArray);
  Json lineArray = Json::array();
  for (const CaptionLine& line : lines) {
    Json rows = Json::array();
    for (const QString& row : line.rows) rows.push_back(row.toStdString());
    Json l = {{"start", line.start}, {"end", line.end}, {"rows", std::move(rows)}};
    if (line.words) l["words"] = {line.words->lower, line.words->upper};
    lineArray.push_back(std::move(l));
  }
  out["lines"] = std::move(lineArray);
  if (engine) out["engine"] = engine->toStdString();
  if (createdAt) out["createdAt"] = createdAt->toUTC().toString(Qt::ISODate).toStdString();
  return indentedByElement(out);
}

std::filesystem::path RecordingCaptions::fileURL(const CaptureStore& store, const QUuid& id) {
  return store.folderURL(id) / fileName.toStdString();
}

std::optional<RecordingCaptions> RecordingCaptions::load(const std::filesystem::path& file) {
  // A history file: a link out of the history is never read as this recording's captions.
  const auto bytes = HistoryFiles::read(file, maximumFileBytes);
  if (!bytes) return std::nullopt;
  return fromJson(std::string_view(bytes->constData(), std::size_t(bytes->size())));
}

std::optional<RecordingCaptions> RecordingCaptions::loadForVideo(const std::filesystem::path& movie) {
  return load(movie.parent_path() / fileName.toStdString());
}

std::expected<void, CaptionError> RecordingCaptions::write(const std::filesystem::path& file) const {
  if (version > currentVersion)
    return std::unexpected(CaptionError::failed(L10n::localized(
        QStringLiteral("These captions come from a newer version of Pictavo and can't be changed here."))));
  const std::string text = toJson();
  // What cannot be read again is not written: the stored captions stay.
  if (text.size() > maximumFileBytes)
    return std::unexpected(CaptionError::failed(
        L10n::localized(QStringLiteral("These captions are too long to be saved."))));
  if (auto written = FileOps::writeAtomically(file, std::string_view(text)); !written)
    return std::unexpected(CaptionError::failed(PlatformError::writing(written.error(), file).message()));
  return {};
}

std::optional<int> RecordingCaptions::lineIndex(double time) const { return captionLineIndex(lines, time); }

QString RecordingCaptions::setText(const QString& text, int line) {
  if (line < 0 || line >= int(lines.size())) return {};
  const QStringList rows = CaptionText::cleanRows(grouping.rowsForText(text));
  if (rows.isEmpty()) {
    removeLine(line);
    return {};
  }
  // The words after those the kept rows hold.
  const QStringList words = CaptionText::tokens(text);
  qsizetype kept = 0;
  for (const QString& row : rows) kept += CaptionText::tokens(row).size();
  const QString leftOut = words.mid(kept).join(u' ');
  CaptionLine& target = lines[std::size_t(line)];
  if (rows == target.rows) return leftOut;
  target.rows = rows;
  target.words.reset();
  edited = true;
  return leftOut;
}

void RecordingCaptions::moveLine(int line, double wishedStart, double wishedEnd) {
  if (!std::isfinite(wishedStart) || !std::isfinite(wishedEnd) || line < 0 || line >= int(lines.size())) return;
  const auto i = std::size_t(line);
  const double previous = i > 0 ? lines[i - 1].end : 0;
  const double next = i + 1 < lines.size() ? lines[i + 1].start : std::numeric_limits<double>::infinity();
  if (next - previous < 0.1) return;
  const double start = std::min(next - 0.1, std::max(wishedStart, previous));
  const double end = std::min(next, std::max(wishedEnd, start + 0.1));
  CaptionLine& target = lines[i];
  if (start == target.start && end == target.end) return;
  if (target.words && !target.words->isEmpty() && target.words->lower >= 0 &&
      std::size_t(target.words->upper) <= words.size()) {
    const double s0 = target.start, span = target.end - target.start;
    const double scale = (end - start) / (span < 0.001 ? 0.001 : span);
    const auto place = [&](double u) { return std::min(end, std::max(start, (u - s0) * scale + start)); };
    for (int w = target.words->lower; w < target.words->upper; ++w) {
      CaptionWord& word = words[std::size_t(w)];
      word.start = place(word.start);
      word.end = place(word.end);
    }
  }
  target.start = start;
  target.end = end;
  edited = true;
}

void RecordingCaptions::removeLine(int line) {
  if (line < 0 || line >= int(lines.size())) return;
  lines.erase(lines.begin() + line);
  edited = true;
}

QString RecordingCaptions::subtitleText(CaptionFormat format, const VideoTimeMap* timeMap) const {
  const std::vector<CaptionLine> shown = timeMap ? CaptionText::retime(lines, *timeMap) : lines;
  return format == CaptionFormat::webVTT ? CaptionText::webVTT(shown) : CaptionText::srt(shown);
}

QString RecordingCaptions::subtitleText(const std::optional<RecordingCaptions>& captions, CaptionFormat format,
                                        const VideoTimeMap* timeMap) {
  if (captions) return captions->subtitleText(format, timeMap);
  return format == CaptionFormat::webVTT ? CaptionText::webVTT({}) : CaptionText::srt({});
}

std::filesystem::path RecordingCaptions::subtitleURL(const std::filesystem::path& movie, CaptionFormat format) {
  return std::filesystem::path(movie).replace_extension(fileExtension(format).toStdString());
}

}  // namespace pictavo
