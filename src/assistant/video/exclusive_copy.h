#pragma once

#include "platform/files/file_ops.h"

#include <filesystem>

namespace pictavo {

// A copy that claims its destination name exclusively: nothing standing there is replaced, no link planted there
// is followed, and a failed copy removes only the file it made. The copy is synced before it is reported.
namespace ExclusiveCopy {

PosixResult<> copy(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace ExclusiveCopy
}  // namespace pictavo
