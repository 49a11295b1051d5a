#pragma once

// Tests in one process share the settings: what a test changes in them is put back when this goes.

#include "platform/defaults/user_defaults.h"

#include <map>

namespace pictavo::testing {

struct KeptSettings {
  UserDefaults& defaults;
  std::map<QString, UserDefaults::Value> values = defaults.all();
  ~KeptSettings() {
    for (const auto& [key, value] : defaults.all())
      if (!values.contains(key)) defaults.remove(key);
    for (const auto& [key, value] : values)
      if (defaults.value(key) != value) defaults.set(value, key);
  }
};

}  // namespace pictavo::testing
