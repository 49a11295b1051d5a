#pragma once

#include <filesystem>

namespace pictavo::testsupport {

// The folder of a test's source file, from its `__FILE__`. Builds name sources relative to the checkout (so a
// clone in another folder hits the compiler cache); this puts the checkout back in front.
std::filesystem::path sourceFolder(const char* file);
// The checkout the tests were built from.
std::filesystem::path checkoutFolder();

}  // namespace pictavo::testsupport
