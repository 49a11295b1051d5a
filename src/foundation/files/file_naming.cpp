#include "foundation/files/file_naming.h"

#include "platform/files/file_ops.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QUuid>

#include <cerrno>
#include <cmath>
#include <cstdio>

#include <fcntl.h>
#include <linux/fs.h>
#include <unistd.h>

namespace pictavo::FileNaming {
namespace {

QString sizeText(QSizeF size) {
  const double w = size.width();
  const double h = size.height();
  if (!std::isfinite(w) || !std::isfinite(h)) return {};
  if (w == 0 && h == 0) return {};
  if (std::fabs(w) > 1e9 || std::fabs(h) > 1e9) return {};
  return QString::number(static_cast<std::int64_t>(std::trunc(w))) + u'x' +
         QString::number(static_cast<std::int64_t>(std::trunc(h)));
}

// The UTF-16 length of the scalar starting at `i`.
qsizetype scalarLength(const QString& text, qsizetype i) {
  return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
}

QString cleanScalars(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); i += scalarLength(text, i)) {
    const char32_t scalar = scalarLength(text, i) == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
    const QChar::Category category = QChar::category(scalar);
    if (category == QChar::Separator_Line || category == QChar::Separator_Paragraph ||
        category == QChar::Other_Control || scalar == U'/' || scalar == U':' || scalar == U'\\') {
      out += u'-';
    } else if (category == QChar::Other_Format && scalar != 0x200C && scalar != 0x200D) {
      continue;
    } else {
      out += QString::fromUcs4(&scalar, 1);
    }
  }
  return out;
}

QString collapseSpaces(const QString& text) {
  return text.split(u' ', Qt::SkipEmptyParts).join(u' ');
}

QString trimmed(const QString& text, QStringView characters) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && characters.contains(text[begin])) ++begin;
  while (end > begin && characters.contains(text[end - 1])) --end;
  return text.mid(begin, end - begin);
}

QString droppingLastCharacter(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  finder.toEnd();
  const qsizetype previous = finder.toPreviousBoundary();
  return text.left(previous < 0 ? 0 : previous);
}

qsizetype scalarCount(const QString& text) {
  qsizetype count = 0;
  for (qsizetype i = 0; i < text.size(); i += scalarLength(text, i)) ++count;
  return count;
}

QString firstScalars(const QString& text, qsizetype limit) {
  qsizetype i = 0;
  for (qsizetype count = 0; count < limit && i < text.size(); ++count) i += scalarLength(text, i);
  return text.left(i);
}

// Guards against names handed in from elsewhere: the rendered names always pass.
std::optional<int> nameProblem(const QString& name, const QString& extension) {
  if (name.isEmpty() || name == u'.' || name == QStringLiteral("..")) return EINVAL;
  if (name.contains(u'/') || name.contains(QChar(0)) || extension.contains(u'/') || extension.contains(QChar(0))) {
    return EINVAL;
  }
  const qsizetype longest = name.toUtf8().size() + 1 + 5 + (extension.isEmpty() ? 0 : 1 + extension.toUtf8().size());
  if (longest > 255) return ENAMETOOLONG;
  return std::nullopt;
}

std::filesystem::path candidate(const std::filesystem::path& folder, const QString& name, const QString& extension,
                                int number) {
  QString file = name;
  if (number > 1) file += u' ' + QString::number(number);
  if (!extension.isEmpty()) file += u'.' + extension;
  return folder / file.toStdString();
}

// Puts `temporary` at `path` unless a file is there: 0, EEXIST, or the error that stopped it. It moves in whole by a
// no-replace rename, so the name never shows an empty file to a reader; on a file system without that rename
// (`noReplace` turns false) the name is taken by an empty file first and replaced.
int placeIfFree(const std::filesystem::path& temporary, const std::filesystem::path& path, bool& noReplace) {
  if (noReplace) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return errno;
    noReplace = false;
  }
  auto fd = FileOps::createExclusive(path, 0644);
  if (!fd) return fd.error().code;
  ::close(*fd);
  if (::rename(temporary.c_str(), path.c_str()) == 0) return 0;
  const int error = errno;
  ::unlink(path.c_str());
  return error;
}

}  // namespace

const QStringList& tokens() {
  static const QStringList list{QStringLiteral("{date}"),  QStringLiteral("{time}"), QStringLiteral("{app}"),
                                QStringLiteral("{title}"), QStringLiteral("{size}"), QStringLiteral("{counter}")};
  return list;
}

const QStringList& tokensWithoutCounter() {
  static const QStringList list = tokens().mid(0, 5);
  return list;
}

QString render(const QString& pattern, const QDateTime& date, const QString& app, const QString& title, QSizeF size,
               std::optional<std::int64_t> counter) {
  const QDateTime local = date.toLocalTime();
  // QDateTime formats with fixed patterns in the C locale: ASCII digits, Gregorian calendar.
  QString text = pattern;
  text.replace(QStringLiteral("{date}"), local.toString(QStringLiteral("yyyy-MM-dd")));
  text.replace(QStringLiteral("{time}"), local.toString(QStringLiteral("HH.mm.ss")));
  text.replace(QStringLiteral("{app}"), app);
  text.replace(QStringLiteral("{title}"), title);
  text.replace(QStringLiteral("{size}"), sizeText(size));
  text.replace(QStringLiteral("{counter}"), counter ? QString::number(*counter) : QString());

  text = cleanScalars(text).normalized(QString::NormalizationForm_C);
  text = trimmed(collapseSpaces(text), u" .-");
  if (scalarCount(text) > maximumNameScalars) {
    text = firstScalars(text, maximumNameScalars);
    if (!text.isEmpty()) text = droppingLastCharacter(text);
  }
  while (text.normalized(QString::NormalizationForm_D).toUtf8().size() > maximumNameBytes) {
    text = droppingLastCharacter(text);
  }
  text = trimmed(text, u" ");
  return text.isEmpty() ? QString::fromLatin1(fallbackName) : text;
}

bool usesCounter(const QString& pattern) { return pattern.contains(QStringLiteral("{counter}")); }

bool containsNumber(std::int64_t number, const QString& text) {
  const QRegularExpression expression(QStringLiteral("(?<![0-9])") + QString::number(number) +
                                      QStringLiteral("(?![0-9])"));
  return expression.match(text).hasMatch();
}

std::expected<std::filesystem::path, PlatformError> writeUnique(const QByteArray& data,
                                                                const std::filesystem::path& folder,
                                                                const QString& name, const QString& extension) {
  if (const auto problem = nameProblem(name, extension)) {
    return std::unexpected(PlatformError::posix(*problem, folder / name.toStdString()));
  }
  const std::filesystem::path temporary = temporaryName(folder);

  auto written = [&]() -> PosixResult<> {
    auto fd = FileOps::createExclusive(temporary, FileOps::userFileMode());
    if (!fd) return std::unexpected(fd.error());
    const auto* bytes = reinterpret_cast<const std::byte*>(data.constData());
    PosixResult<> result = FileOps::writeAll(*fd, std::span(bytes, static_cast<std::size_t>(data.size())), temporary);
    // Synced before the rename, so the final name never points at data still in flight.
    if (result) result = FileOps::syncFile(*fd, temporary);
    ::close(*fd);
    return result;
  }();
  if (!written) {
    removeQuietly(temporary);
    return std::unexpected(PlatformError::fromPosix(written.error()));
  }
  return moveUnique(temporary, folder, name, extension);
}

std::filesystem::path temporaryName(const std::filesystem::path& folder) {
  return folder / (QStringLiteral(".Orbeni-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                   QStringLiteral(".tmp"))
                      .toStdString();
}

std::expected<std::filesystem::path, PlatformError> moveUnique(const std::filesystem::path& temporary,
                                                               const std::filesystem::path& folder,
                                                               const QString& name, const QString& extension) {
  if (const auto problem = nameProblem(name, extension)) {
    removeQuietly(temporary);
    return std::unexpected(PlatformError::posix(*problem, folder / name.toStdString()));
  }
  bool noReplace = true;
  int lastError = EEXIST;
  std::filesystem::path failed = candidate(folder, name, extension, 1);
  for (int number = 1; number <= lastSuffixNumber; ++number) {
    const std::filesystem::path path = candidate(folder, name, extension, number);
    lastError = placeIfFree(temporary, path, noReplace);
    if (lastError == 0) {
      (void)FileOps::syncFolder(folder);
      return path;
    }
    if (lastError != EEXIST) {
      failed = path;
      break;
    }
  }
  removeQuietly(temporary);
  return std::unexpected(PlatformError::posix(lastError, failed));
}

void removeQuietly(const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
}

}  // namespace pictavo::FileNaming
