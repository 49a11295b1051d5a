#pragma once

#include "foundation/actions/app_action.h"
#include "foundation/raw_value.h"

#include <QDateTime>
#include <QString>

#include <variant>

namespace pictavo {

// What kind of capture is wanted.
enum class CaptureMode { area, window, fullscreen, scrolling, text, colorPicker };

template <>
struct RawValues<CaptureMode> {
  static constexpr auto entries = rawValueTable<CaptureMode, std::string_view>({
      {CaptureMode::area, "area"},
      {CaptureMode::window, "window"},
      {CaptureMode::fullscreen, "fullscreen"},
      {CaptureMode::scrolling, "scrolling"},
      {CaptureMode::text, "text"},
      {CaptureMode::colorPicker, "colorPicker"},
  });
};

AppAction action(CaptureMode mode);

// What happens to a finished capture; where it is optional, none means the after-capture settings decide.
enum class AfterCapture { copy, save, pin, edit };

template <>
struct RawValues<AfterCapture> {
  static constexpr auto entries = rawValueTable<AfterCapture, std::string_view>({
      {AfterCapture::copy, "copy"},
      {AfterCapture::save, "save"},
      {AfterCapture::pin, "pin"},
      {AfterCapture::edit, "edit"},
  });
};

// A page of the main window.
enum class MainPage { home, library, tutorials, pins };

template <>
struct RawValues<MainPage> {
  static constexpr auto entries = positionalRawValues<MainPage, 4>();
};

// What the application is busy with.
struct CaptureActivity {
  struct Recording {  // a step-by-step guide recording
    QDateTime startedAt;
    int steps = 0;
    bool paused = false;
    bool operator==(const Recording&) const = default;
  };
  struct ScreenRecording {
    bool paused = false;
    bool operator==(const ScreenRecording&) const = default;
  };
  struct Scrolling {
    int frames = 0;
    bool operator==(const Scrolling&) const = default;
  };
  struct Idle {
    bool operator==(const Idle&) const = default;
  };

  std::variant<Idle, Recording, ScreenRecording, Scrolling> value;
  bool operator==(const CaptureActivity&) const = default;
};

// Publishes what the application is busy with; main thread only.
class ActivityMonitor {
 public:
  static inline const QString changedNotification = QStringLiteral("Orbeni.CaptureActivityChanged");

  static ActivityMonitor& shared();

  const CaptureActivity& current() const { return current_; }
  // Stores the value; posts "Orbeni.CaptureActivityChanged" only when it differs from the one it replaces.
  void update(const CaptureActivity& activity);

 private:
  CaptureActivity current_;
};

}  // namespace pictavo
