#include "phone/phone_model.h"

#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"

namespace pictavo {

QString phoneDetail(const PhoneDevice& device) {
  const bool wifi = device.connection == PhoneDevice::Connection::network;
  const QString connection =
      device.kind == PhoneDevice::Kind::android
          ? L10n::localized(wifi ? QStringLiteral("Wi-Fi debugging") : QStringLiteral("USB debugging"))
          : L10n::localized(wifi ? QStringLiteral("Wi-Fi") : QStringLiteral("USB"));
  if (!device.pixelSize || device.pixelSize->width() <= 0) return connection;
  return L10n::localized(QStringLiteral("%@ · %@"),
                         {Format::pixelSize(device.pixelSize->width(), device.pixelSize->height()), connection});
}

QString phoneErrorTitle(const PhoneError& error) {
  switch (error.kind) {
    case PhoneError::Kind::permissionDenied: return L10n::localized(QStringLiteral("Phone access is off"));
    case PhoneError::Kind::lockedOrUntrusted: return L10n::localized(QStringLiteral("Unlock your phone and tap Trust"));
    case PhoneError::Kind::inUse: return L10n::localized(QStringLiteral("Another app is showing this phone"));
    case PhoneError::Kind::disconnected: return L10n::localized(QStringLiteral("The phone was disconnected"));
    case PhoneError::Kind::notAuthorized: return L10n::localized(QStringLiteral("Allow USB debugging on the phone"));
    case PhoneError::Kind::failed: break;
  }
  return L10n::localized(QStringLiteral("The phone's screen can't be shown"));
}

QString phoneErrorMessage(const PhoneError& error) {
  switch (error.kind) {
    case PhoneError::Kind::permissionDenied:
      return L10n::localized(
          QStringLiteral("Linux reaches a connected iPhone through usbmuxd. Make sure it is installed and running "
                         "(sudo apt install usbmuxd), then try again."));
    case PhoneError::Kind::lockedOrUntrusted:
      return L10n::localized(
          QStringLiteral("Its screen appears once the phone is unlocked and trusts this computer. Unplug and reconnect "
                         "it if no Trust prompt shows."));
    case PhoneError::Kind::inUse:
      return L10n::localized(QStringLiteral("Close the phone's screen in the other app, then try again."));
    case PhoneError::Kind::disconnected: return L10n::localized(QStringLiteral("Plug it in again to continue."));
    case PhoneError::Kind::notAuthorized:
      return L10n::localized(
          QStringLiteral("Unlock the phone and allow USB debugging for this computer when it asks. Unplug and "
                         "reconnect it if no prompt shows."));
    case PhoneError::Kind::failed: break;
  }
  return error.message;
}

QString phoneFrameColorTitle(PhoneFrameColor color) {
  switch (color) {
    case PhoneFrameColor::silver: return L10n::localized(QStringLiteral("Silver"));
    case PhoneFrameColor::gold: return L10n::localized(QStringLiteral("Gold"));
    case PhoneFrameColor::graphite: break;
  }
  return L10n::localized(QStringLiteral("Graphite"));
}

QString cleanPhoneName(const QString& reported, const QString& fallback) {
  QString name;
  name.reserve(std::min<qsizetype>(reported.size(), maxPhoneNameLength * 2));
  bool space = false;
  for (const QChar c : reported) {
    const bool blank = c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
                       c == QLatin1Char('/') || c.isNull();
    if (blank) {
      space = !name.isEmpty();
      continue;
    }
    if (space) name.append(QLatin1Char(' '));
    space = false;
    name.append(c);
    if (name.size() >= maxPhoneNameLength) break;
  }
  // A cut between the halves of a surrogate pair leaves no half behind.
  if (!name.isEmpty() && name.back().isHighSurrogate()) name.chop(1);
  return name.isEmpty() ? fallback : name;
}

}  // namespace pictavo
