#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace pictavo {

// An https address with a host, as configuration files and feeds give them; nothing for any other text.
std::optional<QUrl> httpsURL(const QString& text);

}  // namespace pictavo
