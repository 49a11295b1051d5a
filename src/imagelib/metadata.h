#pragma once

#include "imagelib/image.h"
#include "imagelib/library_error.h"
#include "imagelib/parameters.h"

#include <optional>
#include <string>

namespace pictavo::imagelib {

// The EXIF orientation of a JPEG, PNG, WebP or TIFF image; 1 when there is none or it cannot be read.
std::uint16_t read_orientation(ByteView image);

// The 26-byte little-endian EXIF block that holds only an orientation.
Bytes orientationBlock(std::uint16_t orientation);

// The orientation-only block when the policy asks for it: metadata not kept, keep_orientation exactly 1 and
// an orientation above 1 (the source orientation when given, else the image's own).
std::optional<Bytes> orientation_only_exif(ByteView image, const Parameters& parameters,
                                           std::optional<std::uint16_t> sourceOrientation);

// A copy of the EXIF block with the IFD0 Orientation (SHORT, count 1) replaced; else the block unchanged.
Bytes rewrite_orientation(ByteView exif, std::uint16_t orientation);

// The pixel transform that shows the image upright.
Image apply_orientation(const Image& image, std::uint16_t orientation);

struct ContainerMetadata {
  std::optional<Bytes> icc;
  std::optional<Bytes> exif;
};

// ICC profile and EXIF block of a JPEG, PNG or WebP container; other data gives neither. Fails with the
// reader's message when a known container cannot be parsed.
std::expected<ContainerMetadata, std::string> read_container_metadata(ByteView image);

enum class ContainerWriteFailure { notAContainer, unparsable, serializing };
struct ContainerWriteError {
  ContainerWriteFailure kind;
  std::string message;
};
// Sets the profile first and the EXIF block second, each replacing its kind, then serialises.
std::expected<Bytes, ContainerWriteError> write_container_metadata(ByteView image, const std::optional<Bytes>& icc,
                                                                   const std::optional<Bytes>& exif);

}  // namespace pictavo::imagelib
