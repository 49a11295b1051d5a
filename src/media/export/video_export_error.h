#pragma once

#include "foundation/errors/platform_error.h"

#include <QString>

#include <filesystem>
#include <optional>

namespace pictavo {

// The error of every export, with its user-facing sentence.
struct VideoExportError {
  enum class Kind { failed, cancelled, noVideo, wouldOverwriteSource, busy };

  Kind kind = Kind::failed;
  QString message;  // only for `failed`
  // What made a failure, when the error presentation should know it (a full disk shows its own notice).
  std::optional<PlatformError> cause;

  static VideoExportError failed(QString message) { return {Kind::failed, std::move(message), std::nullopt}; }
  // The disk of `folder` has no room for what is written there.
  static VideoExportError outOfSpace(const std::filesystem::path& folder);
  // A failed system call on `path`, in the words the presentation gives it (a full disk is `outOfSpace`).
  static VideoExportError system(int code, const std::filesystem::path& path);
  static VideoExportError cancelled() { return {Kind::cancelled, {}, std::nullopt}; }
  static VideoExportError noVideo() { return {Kind::noVideo, {}, std::nullopt}; }
  static VideoExportError wouldOverwriteSource() { return {Kind::wouldOverwriteSource, {}, std::nullopt}; }
  // Another export of the same editor is still running.
  static VideoExportError busy() { return {Kind::busy, {}, std::nullopt}; }

  bool operator==(const VideoExportError& other) const {
    return kind == other.kind && (kind != Kind::failed || message == other.message);
  }

  // A failure's own message unchanged; the other sentences localised.
  QString errorDescription() const;
};

// As the error presentation sees it: the export's domain, the case's index as code (a cancel is the one it stays
// quiet about), the sentence, and the cause beneath it.
PlatformError toPlatformError(const VideoExportError& error);

}  // namespace pictavo
