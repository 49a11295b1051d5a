#include "platform/testing/source_path.h"

namespace pictavo::testsupport {

std::filesystem::path sourceFolder(const char* file) {
  const std::filesystem::path path(file);
  return (path.is_absolute() ? path : std::filesystem::path(PICTAVO_SOURCE_DIR) / path).parent_path();
}

}  // namespace pictavo::testsupport
