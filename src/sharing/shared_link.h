#pragma once

#include "foundation/raw_value.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pictavo {

// One link the user made, remembered until it expires.
struct SharedLink {
  enum class Kind { image, recording };

  // Every link lives one day.
  static constexpr int lifetimeDays = 1;

  QString id;  // the service's id of the share; also names its token ("share." + id)
  QUrl url;
  QDateTime createdAt;
  QDateTime expiresAt;
  Kind kind = Kind::image;
  QString title;
  std::int64_t byteCount = 0;
  std::optional<QUuid> captureID;
  std::optional<QString> source;  // the version of the history file it was made from

  bool operator==(const SharedLink&) const = default;

  // The only ids accepted from the service: they become URL path segments and secret account names.
  static bool isValidID(const QString& id);
  // The only link addresses that are opened or stored: https, or http on this machine.
  static bool isOpenable(const QUrl& url);
  // The only tokens and addresses taken from the service's answers: no control character, so none can end a
  // header line of a later request or hide in a copied link.
  static bool isPlainText(const QString& text);
};

template <>
struct RawValues<SharedLink::Kind> {
  static constexpr auto entries = rawValueTable<SharedLink::Kind, std::string_view>(
      {{SharedLink::Kind::image, "image"}, {SharedLink::Kind::recording, "recording"}});
};

// The "Shared Links.json" file: a pretty-printed array, newest first, sorted keys, "/" escaped, dates in
// ISO 8601 UTC without fractions.
namespace SharedLinksFile {
std::string encode(const std::vector<SharedLink>& links);
// Entries that do not read (a member missing or of the wrong type, a bad date, kind, id or address) are
// skipped; the others are kept. Nothing when the text is not a JSON array.
std::optional<std::vector<SharedLink>> decode(const std::string& text);
}  // namespace SharedLinksFile

}  // namespace pictavo
