// The four C functions. Nothing may unwind out of them: every failure, allocation failures included, ends
// as a CompressionResult.
#include "imagelib/imagelib.h"

#include "imagelib/dispatch.h"
#include "imagelib/parameters.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string_view>

namespace pictavo::imagelib {
namespace {

char* copyMessage(std::string_view text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

CompressionResult makeResult(bool success, std::uint32_t code, std::string_view message) {
  CompressionResult r{};
  r.success = success ? 1 : 0;
  r.error_code = code;
  r.message = copyMessage(message);
  return r;
}

CompressionResult render_result(const LibraryError& error) {
  return makeResult(false, error.code, error.rendered());
}

constexpr std::uint32_t kNullPointer = 1001;
constexpr std::uint32_t kOutOfMemory = 1002;
constexpr std::uint32_t kInternal = 1003;

CompressionResult internalFailure(const std::exception& e) {
  return makeResult(false, kInternal, std::string("Internal error: ") + e.what());
}

}  // namespace
}  // namespace pictavo::imagelib

using namespace pictavo::imagelib;

extern "C" CompressionResult c_compress_in_memory(const uint8_t* input, size_t input_len, ByteArray* output,
                                                  CompressionParameters parameters) {
  if (!input || !output) return makeResult(false, kNullPointer, "Null pointer provided");
  try {
    Bytes owned(input, input + input_len);
    auto result = compress_in_memory(std::move(owned), normalize_parameters(parameters), std::nullopt);
    if (!result) {
      output->data = nullptr;
      output->len = 0;
      return render_result(result.error());
    }
    auto* data = static_cast<std::uint8_t*>(std::malloc(result->empty() ? 1 : result->size()));
    if (!data) return makeResult(false, kOutOfMemory, "Memory allocation failed");
    if (!result->empty()) std::memcpy(data, result->data(), result->size());
    output->data = data;
    output->len = result->size();
    return makeResult(true, 0, "");
  } catch (const std::bad_alloc&) {
    return makeResult(false, kOutOfMemory, "Memory allocation failed");
  } catch (const std::exception& e) {
    return internalFailure(e);
  } catch (...) {
    return makeResult(false, kInternal, "Internal error");
  }
}

extern "C" CompressionResult c_convert(const char* input_path, const char* output_path, uint32_t target_format,
                                       CompressionParameters parameters) {
  if (!input_path || !output_path) return makeResult(false, kNullPointer, "Null pointer provided");
  try {
    auto result = convert_file(input_path, output_path, target_format, normalize_parameters(parameters));
    if (!result) return render_result(result.error());
    return makeResult(true, 0, "");
  } catch (const std::bad_alloc&) {
    return makeResult(false, kOutOfMemory, "Memory allocation failed");
  } catch (const std::exception& e) {
    return internalFailure(e);
  } catch (...) {
    return makeResult(false, kInternal, "Internal error");
  }
}

extern "C" void c_free_byte_array(ByteArray array) { std::free(array.data); }

extern "C" void c_free_string(char* message) { std::free(message); }
