#include "foundation/clipboard/leaving_drag.h"

#include <QMimeData>
#include <QVariant>

namespace pictavo::LeavingDrag {
namespace {

// A property of the data object itself: a drop inside the process is handed that same object.
constexpr char leavingOnly[] = "pictavo.leavingOnly";

}  // namespace

void mark(QMimeData& data) { data.setProperty(leavingOnly, true); }

bool isMarked(const QMimeData* data) { return data && data->property(leavingOnly).toBool(); }

}  // namespace pictavo::LeavingDrag
