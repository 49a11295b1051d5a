#pragma once

#include "imagelib/library_error.h"
#include "imagelib/parameters.h"

#include <cstdint>
#include <optional>
#include <string>

namespace pictavo::imagelib {

// Recognises the input by its content and hands it to the JPEG, PNG or WebP path. The input is consumed.
LibResult<Bytes> compress_in_memory(Bytes input, const Parameters& parameters,
                                    std::optional<std::uint16_t> sourceOrientation);

// Reads the input file, converts it to `target` (an ImageKind number) and writes the output file.
LibResult<void> convert_file(std::string inputPath, std::string outputPath, std::uint32_t target,
                             const Parameters& parameters);

}  // namespace pictavo::imagelib
