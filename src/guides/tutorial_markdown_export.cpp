#include "guides/tutorial_export.h"

#include "platform/json/json_qt.h"

#include <QFile>
#include <QRegularExpression>

#include <functional>
#include <system_error>

namespace pictavo::TutorialExport {
namespace {

bool isMarkdownLineBreak(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QString escapeLine(const QString& line, bool block) {
  static const QString special = QStringLiteral("\\`*_[]<>|#~&");
  qsizetype start = 0;
  QString indent;
  if (block) {
    for (; start < line.size() && (line[start] == QLatin1Char(' ') || line[start] == QLatin1Char('\t')); ++start)
      indent += QString(line[start] == QLatin1Char('\t') ? 4 : 1, QChar(0x00A0));
  }
  QString rest;
  for (qsizetype i = start; i < line.size(); ++i) {
    if (special.contains(line[i])) rest += QLatin1Char('\\');
    rest += line[i];
  }
  if (block && !rest.isEmpty()) {
    if (rest[0] == QLatin1Char('-') || rest[0] == QLatin1Char('+') || rest[0] == QLatin1Char('=')) {
      rest.prepend(QLatin1Char('\\'));
    } else {
      // "12." or "12)" would start an ordered list.
      qsizetype mark = 0;
      while (mark < rest.size() && rest[mark] >= QLatin1Char('0') && rest[mark] <= QLatin1Char('9')) ++mark;
      if (mark > 0 && mark < rest.size() && (rest[mark] == QLatin1Char('.') || rest[mark] == QLatin1Char(')')))
        rest.insert(mark, QLatin1Char('\\'));
    }
  }
  return indent + rest;
}

std::filesystem::path stagingBeside(const std::filesystem::path& destination) {
  return destination.parent_path() / (".orbeni-" + json::uuidString(QUuid::createUuid()).toStdString());
}

// The names in a folder other than ".DS_Store"; none when it can't be listed as a folder.
std::optional<std::vector<std::string>> listedNames(const std::filesystem::path& folder) {
  if (std::filesystem::is_symlink(folder)) return std::nullopt;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& entry : entries) {
    std::string name = entry.path().filename().string();
    if (name != ".DS_Store") names.push_back(std::move(name));
  }
  return names;
}

PosixResult<> writeBytes(const std::filesystem::path& file, const QByteArray& bytes) {
  return FileOps::writeAtomically(file, std::as_bytes(std::span(bytes.constData(), std::size_t(bytes.size()))));
}

std::expected<void, StoreError> putInPlace(const std::filesystem::path& staging, const std::filesystem::path& destination) {
  std::error_code error;
  const bool exists = std::filesystem::symlink_status(destination, error).type() != std::filesystem::file_type::not_found;
  if (exists && isReplaceableMarkdownExport(destination)) {
    // Exchanged in one step; the staging name then holds the earlier export, which the caller removes.
    if (auto replaced = FileOps::replaceFolder(staging, destination); !replaced) return std::unexpected(replaced.error());
    return {};
  }
  if (exists && !QFile::moveToTrash(QString::fromStdString(destination.string())))
    return std::unexpected(PosixError{EACCES, "trash", destination});
  if (auto moved = FileOps::replaceFolder(staging, destination); !moved) return std::unexpected(moved.error());
  return {};
}

// README.md and images/step-NNN.png, each handed to `put` with its name in the folder as soon as it is made.
std::expected<void, StoreError> writeMarkdown(
    const TutorialDocument& guide, const TutorialExportOptions& options,
    const std::function<std::expected<void, StoreError>(const std::string&, const QByteArray&)>& put) {
  const TutorialRenderOptions render = TutorialRenderOptions::of(options, guide.markerQColor());
  QString text = QStringLiteral("# ") + markdownEscape(singleLine(guide.title), false) + QStringLiteral("\n\n");
  for (std::size_t i = 0; i < guide.steps.size(); ++i) {
    const TutorialStep& step = guide.steps[i];
    const QString file = QString::asprintf("step-%03d.png", int(i) + 1);
    const auto png = step.renderedPNG(int(i) + 1, render);
    if (!png) return std::unexpected(png.error());
    if (auto written = put("images/" + file.toStdString(), *png); !written) return std::unexpected(written.error());
    const QString heading = markdownEscape(exportHeading(step, int(i), options), false);
    text += QStringLiteral("## ") + heading + QStringLiteral("\n\n");
    if (options.includeNotes && !step.note.isEmpty()) text += markdownEscape(step.note, true) + QStringLiteral("\n\n");
    text += QStringLiteral("![") + heading + QStringLiteral("](images/") + file + QStringLiteral(")\n\n");
  }
  if (options.footer) text += QStringLiteral("---\n\n") + markdownEscape(options.footerText, true) + QLatin1Char('\n');
  return put("README.md", text.toUtf8());
}

std::expected<void, StoreError> buildMarkdown(const TutorialDocument& guide, const std::filesystem::path& staging,
                                              const TutorialExportOptions& options) {
  std::error_code error;
  std::filesystem::create_directories(staging / "images", error);
  if (error) return std::unexpected(PosixError{error.value(), "mkdir", staging});
  return writeMarkdown(guide, options, [&](const std::string& name, const QByteArray& bytes) {
    return writeBytes(staging / name, bytes);
  });
}

}  // namespace

QString markdownEscape(const QString& text, bool block) {
  QString source = text;
  source.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QStringList lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i <= source.size(); ++i) {
    if (i == source.size() || isMarkdownLineBreak(source[i])) {
      lines << escapeLine(source.mid(start, i - start), block);
      start = i + 1;
    }
  }
  return lines.join(QStringLiteral("  \n"));
}

bool isReplaceableMarkdownExport(const std::filesystem::path& item) {
  const auto names = listedNames(item);
  if (!names) return false;
  bool readme = false, images = false;
  for (const std::string& name : *names) {
    if (name == "README.md") readme = true;
    else if (name == "images") images = true;
    else return false;
  }
  // Both are required: a folder holding only a README is someone's own and goes to the Trash.
  if (!readme || !images) return false;
  const auto pictures = listedNames(item / "images");
  if (!pictures) return false;
  static const QRegularExpression stepName(QStringLiteral("^step-\\d{3,}\\.png$"));
  return std::all_of(pictures->begin(), pictures->end(), [](const std::string& name) {
    return stepName.match(QString::fromStdString(name)).hasMatch();
  });
}

std::expected<std::int64_t, CaptureError> markdownBytes(const TutorialDocument& guide,
                                                         const TutorialExportOptions& options) {
  std::int64_t count = 0;
  const auto written = writeMarkdown(guide, options, [&](const std::string&, const QByteArray& bytes) -> std::expected<void, StoreError> {
    count += bytes.size();
    return {};
  });
  if (!written) return std::unexpected(*written.error().capture());
  return count;
}

std::expected<void, StoreError> markdown(const TutorialDocument& guide, const std::filesystem::path& destination,
                                         const TutorialExportOptions& options) {
  const std::filesystem::path staging = stagingBeside(destination);
  auto result = buildMarkdown(guide, staging, options);
  if (result) result = putInPlace(staging, destination);
  std::error_code ignored;
  std::filesystem::remove_all(staging, ignored);
  return result;
}

}  // namespace pictavo::TutorialExport
