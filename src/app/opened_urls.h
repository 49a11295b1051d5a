#pragma once

#include "app/shell_settings.h"

#include <QList>
#include <QUrl>

namespace pictavo {

// Everything opened with the application, routed by kind: pictures to the picture opener, links to the
// automation gate, presets, guides, and every other file to the project importer. The pictures go first, together;
// the rest one per turn of the event loop, in order.
namespace OpenedURLs {

void route(const QList<QUrl>& urls, ShellSettings& settings);

}  // namespace OpenedURLs
}  // namespace pictavo
