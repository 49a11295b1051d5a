#pragma once

#include <string>

namespace pictavo::PictavoCLI {

// What the command prints and the status it exits with. Each text is written only when it is not empty,
// standard output first.
struct Rendered {
  std::string stdout_;
  std::string stderr_;
  int status = 0;
  bool operator==(const Rendered&) const = default;
};

}  // namespace pictavo::PictavoCLI
