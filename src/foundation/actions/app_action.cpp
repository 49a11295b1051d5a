#include "foundation/actions/app_action.h"

#include "foundation/l10n/l10n.h"

#include <array>

namespace pictavo {
namespace {

struct ActionFace {
  const char* title;
  const char* symbol;
  std::optional<KeyCombo> shortcut = std::nullopt;
};

constexpr std::uint32_t optionKey = KeyCombo::option;
constexpr std::uint32_t controlOption = KeyCombo::control | KeyCombo::option;

constexpr std::array<ActionFace, 19> actionFaces = {{
    {"Capture Area", "rectangle.dashed", KeyCombo{6, optionKey}},
    {"Capture Window", "macwindow", KeyCombo{6, optionKey | KeyCombo::shift}},
    {"Capture Full Screen", "display", KeyCombo{6, optionKey | KeyCombo::command}},
    {"Scrolling Capture", "arrow.down.to.line.compact", KeyCombo{1, controlOption}},
    {"Capture Text", "text.viewfinder", KeyCombo{17, controlOption}},
    {"Record Steps", "record.circle", KeyCombo{15, controlOption}},
    {"Pick Color", "eyedropper", KeyCombo{8, controlOption}},
    {"Pin Clipboard Image", "pin", KeyCombo{9, controlOption}},
    {"Record Screen", "video", KeyCombo{46, controlOption}},
    {"Phone Capture", "iphone", KeyCombo{35, controlOption}},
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

QString title(AppAction action) { return L10n::lookup(QString::fromUtf8(faceOf(action).title)); }
QString symbol(AppAction action) { return QString::fromUtf8(faceOf(action).symbol); }
std::optional<KeyCombo> defaultShortcut(AppAction action) { return faceOf(action).shortcut; }

}  // namespace pictavo
