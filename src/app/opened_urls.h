#pragma once

#include "app/shell_settings.h"

#include <QList>
#include <QUrl>

namespace pictavo {

// Everything opened with the application, routed by kind: pictures to the picture opener, links to the
// automation gate, presets, guides, and every other file to the project importer.
namespace OpenedURLs {

void route(const QList<QUrl>& urls, ShellSettings& settings);

}  // namespace OpenedURLs
}  // namespace pictavo
