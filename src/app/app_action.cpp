#include "app/app_action.h"

#include "app/shell_text.h"

#include <array>

namespace pictavo {
namespace {

struct ActionFace {
  const char* title;
  const char* symbol;
};

constexpr std::array<ActionFace, 19> actionFaces = {{
    {"Capture Area", "rectangle.dashed"},
    {"Capture Window", "macwindow"},
    {"Capture Full Screen", "display"},
    {"Scrolling Capture", "arrow.down.to.line.compact"},
    {"Capture Text", "text.viewfinder"},
    {"Record Steps", "record.circle"},
    {"Pick Color", "eyedropper"},
    {"Pin Clipboard Image", "pin"},
    {"Record Screen", "video"},
    {"Phone Capture", "iphone"},
    {"Restore Recently Closed", "arrow.uturn.backward"},
    {"Capture Previous Area", "arrow.counterclockwise"},
    {"Self-Timer Capture", "timer"},
    {"Open History", "clock.arrow.circlepath"},
    {"Edit Last Capture", "pencil"},
    {"Hide or Show All Pins", "eye.slash"},
    {"Open Image…", "photo"},
    {"Add Recording Marker", "flag"},
    {"Annotate Clipboard Image", "doc.on.clipboard"},
}};

const ActionFace& faceOf(AppAction action) {
  const auto index = static_cast<std::size_t>(action);
  return actionFaces[index < actionFaces.size() ? index : 0];
}

}  // namespace

QString title(AppAction action) { return shellText(faceOf(action).title); }
QString symbol(AppAction action) { return QString::fromUtf8(faceOf(action).symbol); }

}  // namespace pictavo
