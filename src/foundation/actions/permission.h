#pragma once

#include "foundation/raw_value.h"

#include <QString>

namespace pictavo {

// The access the application may need of the desktop; the shell checks and asks for them.
enum class Permission { screenRecording, eventControl, microphone, camera, inputMonitoring };

template <>
struct RawValues<Permission> {
  static constexpr auto entries = rawValueTable<Permission, std::string_view>({
      {Permission::screenRecording, "screenRecording"},
      {Permission::eventControl, "eventControl"},
      {Permission::microphone, "microphone"},
      {Permission::camera, "camera"},
      {Permission::inputMonitoring, "inputMonitoring"},
  });
};

inline constexpr Permission allPermissions[] = {Permission::screenRecording, Permission::eventControl,
                                                Permission::microphone, Permission::camera,
                                                Permission::inputMonitoring};

QString title(Permission permission);

}  // namespace pictavo
