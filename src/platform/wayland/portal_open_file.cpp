#include "platform/wayland/portal_open_file.h"

#include <QDBusUnixFileDescriptor>

#include <fcntl.h>
#include <unistd.h>

namespace pictavo::wayland::PortalOpenFile {

void ask(PortalBus& bus, const std::filesystem::path& file, std::function<void(PortalAnswer::Outcome)> done) {
  // The portal takes the file as a descriptor: it opens what this process may read, nothing else.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return done(PortalAnswer::Outcome::failed);
  const QDBusUnixFileDescriptor handle(fd);
  ::close(fd);
  QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kPortalService), QLatin1String(kPortalPath),
                                                     QStringLiteral("org.freedesktop.portal.OpenURI"),
                                                     QStringLiteral("OpenFile"));
  call << QString() << QVariant::fromValue(handle) << QVariantMap{{QStringLiteral("ask"), true}};
  PortalRequest::send(bus, call, kChoiceBound, [done = std::move(done)](PortalAnswer answer) { done(answer.outcome); });
}

}  // namespace pictavo::wayland::PortalOpenFile
