#pragma once

#include "app/shell_settings.h"

#include <QList>
#include <QStringList>
#include <QUrl>

namespace pictavo {

// Everything opened with the application, routed by kind: pictures to the picture opener, links to the
// automation gate, presets, guides, and every other file to the project importer. The pictures go first, together;
// the rest one per turn of the event loop, in order.
namespace OpenedURLs {

void route(const QList<QUrl>& urls, ShellSettings& settings);
// What is wrong with each automation link among `urls` that breaks the grammar, in order; a start that hands
// them to the running application says so where it was typed.
QStringList refusedLinks(const QList<QUrl>& urls);

}  // namespace OpenedURLs
}  // namespace pictavo
