#pragma once

class QMimeData;

namespace pictavo {

// The data of a drag that may only leave the application, such as a capture dragged out of the recent-captures
// strip: dropped back into one of its windows it would become a copy of itself. The application's drop targets
// refuse it. The mark stays in this process; other programs never see it.
namespace LeavingDrag {

void mark(QMimeData& data);
bool isMarked(const QMimeData* data);

}  // namespace LeavingDrag
}  // namespace pictavo
