#pragma once

// Tests in one process share the environment: the variables named are put back when this goes (one that was
// unset is unset again).

#include <QByteArray>
#include <QtGlobal>

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace pictavo::testing {

struct KeptEnvironment {
  std::vector<std::pair<const char*, std::optional<QByteArray>>> kept;
  explicit KeptEnvironment(std::initializer_list<const char*> names) {
    for (const char* name : names)
      kept.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
  }
  ~KeptEnvironment() {
    for (const auto& [name, value] : kept) value ? qputenv(name, *value) : qunsetenv(name);
  }
};

}  // namespace pictavo::testing
