#include "sharing/shared_link.h"

#include "platform/json/json_qt.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

namespace pictavo {
namespace {

using json::Json;

QString isoDate(const QDateTime& date) {
  return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

// Only YYYY-MM-DDThh:mm:ssZ, as the file is written.
std::optional<QDateTime> parseIsoDate(const std::string& text) {
  static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$"));
  const QString value = QString::fromStdString(text);
  if (!form.match(value).hasMatch()) return std::nullopt;
  QDateTime date = QDateTime::fromString(value.chopped(1), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
  if (!date.isValid()) return std::nullopt;
  date.setTimeSpec(Qt::UTC);
  return date;
}

Json linkObject(const SharedLink& link) {
  Json object = Json::object();
  object["byteCount"] = link.byteCount;
  if (link.captureID) object["captureID"] = json::uuidString(*link.captureID).toStdString();
  object["createdAt"] = isoDate(link.createdAt).toStdString();
  object["expiresAt"] = isoDate(link.expiresAt).toStdString();
  object["id"] = link.id.toStdString();
  object["kind"] = rawValue(link.kind).toStdString();
  if (link.source) object["source"] = link.source->toStdString();
  object["title"] = link.title.toStdString();
  object["url"] = link.url.toString(QUrl::FullyEncoded).toStdString();
  return object;
}

std::optional<std::string> textMember(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::optional<SharedLink> linkFrom(const Json& object) {
  if (!object.is_object()) return std::nullopt;
  const auto id = textMember(object, "id");
  const auto url = textMember(object, "url");
  const auto created = textMember(object, "createdAt");
  const auto expires = textMember(object, "expiresAt");
  const auto kind = textMember(object, "kind");
  const auto title = textMember(object, "title");
  const auto bytes = object.find("byteCount");
  if (!id || !url || !created || !expires || !kind || !title || bytes == object.end() || !bytes->is_number_integer())
    return std::nullopt;
  SharedLink link;
  link.id = QString::fromStdString(*id);
  link.url = QUrl(QString::fromStdString(*url), QUrl::StrictMode);
  const auto createdAt = parseIsoDate(*created);
  const auto expiresAt = parseIsoDate(*expires);
  const auto parsedKind = enumFromRaw<SharedLink::Kind>(*kind);
  // Only addresses a browser may be sent to are kept: the row copies and opens them.
  if (!SharedLink::isValidID(link.id) || !SharedLink::isOpenable(link.url) || !createdAt || !expiresAt || !parsedKind)
    return std::nullopt;
  link.createdAt = *createdAt;
  link.expiresAt = *expiresAt;
  link.kind = *parsedKind;
  link.title = QString::fromStdString(*title);
  link.byteCount = bytes->get<std::int64_t>();
  if (const auto capture = object.find("captureID"); capture != object.end()) {
    if (!capture->is_string()) return std::nullopt;
    const auto uuid = json::parseUuid(capture->get<std::string>());
    if (!uuid) return std::nullopt;
    link.captureID = *uuid;
  }
  if (const auto source = object.find("source"); source != object.end()) {
    if (!source->is_string()) return std::nullopt;
    link.source = QString::fromStdString(source->get<std::string>());
  }
  return link;
}

}  // namespace

bool SharedLink::isValidID(const QString& id) {
  // The whole text: "$" alone would also take an id followed by a newline.
  static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{1,128}")));
  return form.match(id).hasMatch();
}

bool SharedLink::isPlainText(const QString& text) {
  return !text.isEmpty() && std::ranges::none_of(text, [](QChar c) { return c.category() == QChar::Other_Control; });
}

bool SharedLink::isOpenable(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  if (scheme != QLatin1String("http")) return false;
  return url.host() == QLatin1String("localhost") || QHostAddress(url.host()).isLoopback();
}

namespace SharedLinksFile {

std::string encode(const std::vector<SharedLink>& links) {
  Json array = Json::array();
  for (const SharedLink& link : links) array.push_back(linkObject(link));
  // Pretty-printed by nlohmann, then "/" escaped as the format asks; no key or value holds "\/" already.
  std::string text = array.dump(2, ' ', false, Json::error_handler_t::replace);
  std::string escaped;
  escaped.reserve(text.size());
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString && c == '\\') {
      escaped += c;
      escaped += text[++i];
      continue;
    }
    if (c == '"') inString = !inString;
    if (inString && c == '/') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::optional<std::vector<SharedLink>> decode(const std::string& text) {
  // A link is a dozen values; a hundred thousand links is far more than anyone shares.
  constexpr json::ParseLimits linksLimits{.depth = 8, .values = 1'200'000};
  const Json parsed = json::parseOrDiscarded(text, linksLimits);
  if (parsed.is_discarded() || !parsed.is_array()) return std::nullopt;
  std::vector<SharedLink> links;
  for (const Json& object : parsed)
    if (auto link = linkFrom(object)) links.push_back(std::move(*link));
  return links;
}

}  // namespace SharedLinksFile
}  // namespace pictavo
