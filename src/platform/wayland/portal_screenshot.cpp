#include "platform/wayland/portal_screenshot.h"

#include "platform/log/log.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo::wayland::PortalScreenshot {
namespace {

using Problem = FileProblem;

struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

std::expected<QByteArray, Problem> readAll(int fd, std::uintmax_t limit) {
  QByteArray bytes;
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(Problem::unreadable);
    if (n == 0) return bytes;
    bytes.append(chunk, n);
    if (std::uintmax_t(bytes.size()) > limit) return std::unexpected(Problem::tooLarge);  // it grew while read
  }
}

// Removes `path` only while it is still the very file that was opened.
bool removeOpened(const std::filesystem::path& path, const struct stat& opened) {
  struct stat now {};
  if (::lstat(path.c_str(), &now) != 0) return false;
  if (now.st_dev != opened.st_dev || now.st_ino != opened.st_ino) return false;
  return ::unlink(path.c_str()) == 0;
}

}  // namespace

FileRead readFile(const QString& uri, const FileRules& rules) {
  const QUrl url(uri);
  if (!url.isValid() || !url.isLocalFile()) return {std::unexpected(Problem::notLocal)};
  const std::filesystem::path path = std::filesystem::path(url.toLocalFile().toStdString()).lexically_normal();
  if (!path.is_absolute()) return {std::unexpected(Problem::notLocal)};

  // Non-blocking, so that a fifo in its place cannot hold the open until someone writes to it.
  Descriptor file{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
  if (file.fd < 0) {
    if (errno == ELOOP) return {std::unexpected(Problem::link)};
    return {std::unexpected(errno == ENOENT ? Problem::missing : Problem::unreadable)};
  }
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return {std::unexpected(Problem::unreadable)};
  if (!S_ISREG(info.st_mode)) return {std::unexpected(Problem::notRegular)};
  if (info.st_uid != ::geteuid()) return {std::unexpected(Problem::notOwn)};

  FileRead result{std::unexpected(Problem::unreadable)};
  if (std::uintmax_t(info.st_size) > rules.maxBytes) {
    result.image = std::unexpected(Problem::tooLarge);
  } else if (auto bytes = readAll(file.fd, rules.maxBytes)) {
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setDecideFormatFromContent(false);
    reader.setAllocationLimit(rules.allocationLimitMegabytes);
    QImage image = reader.read();
    if (image.isNull()) {
      result.image = std::unexpected(Problem::notPng);
    } else {
      result.image = std::move(image);
    }
  } else {
    result.image = std::unexpected(bytes.error());
  }
  if (path.parent_path() == rules.sharedTemporaryFolder.lexically_normal()) result.removed = removeOpened(path, info);
  return result;
}

Result take(PortalBus& bus, std::chrono::milliseconds bound, const FileRules& rules) {
  static const Log log(QStringLiteral("Portal"));
  QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kPortalService), QLatin1String(kPortalPath),
                                                     QStringLiteral("org.freedesktop.portal.Screenshot"),
                                                     QStringLiteral("Screenshot"));
  call << QString() << QVariantMap{{QStringLiteral("interactive"), false}, {QStringLiteral("modal"), false}};
  const PortalAnswer answer = PortalRequest::sendAndWait(bus, std::move(call), bound);
  switch (answer.outcome) {
    case PortalAnswer::Outcome::success: break;
    case PortalAnswer::Outcome::cancelled:
      log.error(QStringLiteral("The desktop refused the screenshot."));
      return std::unexpected(Failure::refused);
    case PortalAnswer::Outcome::timedOut:
      log.error(QStringLiteral("The screenshot portal did not answer: %1").arg(answer.error));
      return std::unexpected(Failure::timedOut);
    case PortalAnswer::Outcome::unavailable:
      log.error(QStringLiteral("No screenshot portal: %1").arg(answer.error));
      return std::unexpected(Failure::unavailable);
    case PortalAnswer::Outcome::failed:
      log.error(QStringLiteral("The screenshot portal failed: %1").arg(answer.error));
      return std::unexpected(Failure::failed);
  }
  FileRead read = readFile(answer.results.value(QStringLiteral("uri")).toString(), rules);
  if (!read.image) {
    log.error(QStringLiteral("The screenshot file was not read: %1").arg(describe(read.image.error())));
    return std::unexpected(Failure::badFile);
  }
  return std::move(*read.image);
}

QString describe(Failure failure) {
  switch (failure) {
    case Failure::unavailable: return QStringLiteral("no screenshot portal");
    case Failure::refused: return QStringLiteral("refused");
    case Failure::failed: return QStringLiteral("failed");
    case Failure::timedOut: return QStringLiteral("no answer");
    case Failure::badFile: return QStringLiteral("untrusted file");
  }
  return {};
}

QString describe(FileProblem problem) {
  switch (problem) {
    case Problem::notLocal: return QStringLiteral("not a local file");
    case Problem::missing: return QStringLiteral("no such file");
    case Problem::link: return QStringLiteral("a symbolic link");
    case Problem::notRegular: return QStringLiteral("not a regular file");
    case Problem::notOwn: return QStringLiteral("owned by another user");
    case Problem::tooLarge: return QStringLiteral("too large");
    case Problem::unreadable: return QStringLiteral("unreadable");
    case Problem::notPng: return QStringLiteral("not a PNG picture");
  }
  return {};
}

}  // namespace pictavo::wayland::PortalScreenshot
