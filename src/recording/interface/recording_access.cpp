#include "recording/interface/recording_access.h"

namespace pictavo::RecordingAccess {

std::function<Status(MediaType)>& authorizationStatus() {
  static std::function<Status(MediaType)> value = [](MediaType) { return Status::authorized; };
  return value;
}

std::function<void(MediaType, std::function<void(bool)>)>& requestAccess() {
  static std::function<void(MediaType, std::function<void(bool)>)> value =
      [](MediaType, std::function<void(bool)> completion) {
        if (completion) completion(true);
      };
  return value;
}

std::function<bool()>& requestScreenCapture() {
  static std::function<bool()> value = [] { return true; };
  return value;
}

std::function<bool()>& canListenToKeys() {
  static std::function<bool()> value = [] { return true; };
  return value;
}

std::function<bool()>& canSeeClicks() {
  static std::function<bool()> value = [] { return true; };
  return value;
}

std::function<void()>& explainInputAccess() {
  static std::function<void()> value;
  return value;
}

bool& opensDevices() {
  static bool value = true;
  return value;
}

}  // namespace pictavo::RecordingAccess
