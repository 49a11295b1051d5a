#include "imagelib/library_error.h"

#include <cstring>

namespace pictavo::imagelib {

std::string describeOsError(int error) {
  char buffer[256];
  // The GNU strerror_r returns the text, which may not be the buffer.
  const char* text = strerror_r(error, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(error) + ")";
}

}  // namespace pictavo::imagelib
