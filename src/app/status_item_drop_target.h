#pragma once

#include <QList>
#include <QUrl>

class QDragEnterEvent;
class QDropEvent;
class QMimeData;

namespace pictavo {

// Files dropped on the tray's recent-captures window: pictures and PDF files open in the editor, projects
// and guides go the way of files opened with the application. Trays take no drops themselves.
namespace StatusItemDropTarget {

// The file URLs a drop would open, in the drag's order: pictures, projects ("orbeni" in any case) and guides.
QList<QUrl> acceptedURLs(const QMimeData* data);
// Copy when the drag comes from another application and offers something acceptable.
bool accepts(const QDragEnterEvent& event);
// Opens what a drop offers on a later turn of the main queue; false when it offers nothing acceptable.
bool perform(const QDropEvent& event);

}  // namespace StatusItemDropTarget
}  // namespace pictavo
