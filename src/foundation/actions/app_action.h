#pragma once

#include "foundation/actions/key_combo.h"
#include "foundation/raw_value.h"

#include <QString>

#include <optional>

namespace pictavo {

// The nineteen actions a shortcut, a menu item or a window button can name. The raw value is persisted
// ("Orbeni.Shortcut.<action>"), names menu items ("menu.<action>") and is the telemetry property.
enum class AppAction {
  captureArea,
  captureWindow,
  captureFullscreen,
  captureScrolling,
  captureText,
  recordSteps,
  pickColor,
  pinClipboard,
  recordScreen,
  phone,
  restoreRecentlyClosed,
  capturePreviousArea,
  captureWithTimer,
  openHistory,
  editLastCapture,
  togglePins,
  openImage,
  addRecordingMarker,
  openClipboard,
};

template <>
struct RawValues<AppAction> {
  static constexpr auto entries = rawValueTable<AppAction, std::string_view>({
      {AppAction::captureArea, "captureArea"},
      {AppAction::captureWindow, "captureWindow"},
      {AppAction::captureFullscreen, "captureFullscreen"},
      {AppAction::captureScrolling, "captureScrolling"},
      {AppAction::captureText, "captureText"},
      {AppAction::recordSteps, "recordSteps"},
      {AppAction::pickColor, "pickColor"},
      {AppAction::pinClipboard, "pinClipboard"},
      {AppAction::recordScreen, "recordScreen"},
      {AppAction::phone, "phone"},
      {AppAction::restoreRecentlyClosed, "restoreRecentlyClosed"},
      {AppAction::capturePreviousArea, "capturePreviousArea"},
      {AppAction::captureWithTimer, "captureWithTimer"},
      {AppAction::openHistory, "openHistory"},
      {AppAction::editLastCapture, "editLastCapture"},
      {AppAction::togglePins, "togglePins"},
      {AppAction::openImage, "openImage"},
      {AppAction::addRecordingMarker, "addRecordingMarker"},
      {AppAction::openClipboard, "openClipboard"},
  });
};

// The localised title ("Capture Area") and the symbol name ("rectangle.dashed").
QString title(AppAction action);
QString symbol(AppAction action);
// The shortcut an action has until the user changes it: ten actions have one, the rest none.
std::optional<KeyCombo> defaultShortcut(AppAction action);

}  // namespace pictavo
