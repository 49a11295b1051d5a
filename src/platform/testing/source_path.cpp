#include "platform/testing/source_path.h"

namespace pictavo::testsupport {

std::filesystem::path sourceFolder(const char* file) {
  const std::filesystem::path path(file);
  return (path.is_absolute() ? path : checkoutFolder() / path).parent_path();
}

std::filesystem::path checkoutFolder() { return PICTAVO_SOURCE_DIR; }

}  // namespace pictavo::testsupport
