#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace pictavo::imagelib {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// Every failure inside the library: a message and a code from the blocks of the C interface.
struct LibraryError {
  std::string message;
  std::uint32_t code = 0;

  // "message [code]": how a failure is handed out, and how a wrapping layer keeps the inner one.
  std::string rendered() const { return message + " [" + std::to_string(code) + "]"; }
};

template <typename T>
using LibResult = std::expected<T, LibraryError>;

inline std::unexpected<LibraryError> failure(std::uint32_t code, std::string message) {
  return std::unexpected(LibraryError{std::move(message), code});
}

// A system call's errno as the file driver reports it: "No such file or directory (os error 2)".
std::string describeOsError(int error);

}  // namespace pictavo::imagelib
