#pragma once

#include "foundation/errors/platform_error.h"

#include <QString>

namespace pictavo {

// The error of every export, with its user-facing sentence.
struct VideoExportError {
  enum class Kind { failed, cancelled, noVideo, wouldOverwriteSource, busy };

  Kind kind = Kind::failed;
  QString message;  // only for `failed`

  static VideoExportError failed(QString message) { return {Kind::failed, std::move(message)}; }
  static VideoExportError cancelled() { return {Kind::cancelled, {}}; }
  static VideoExportError noVideo() { return {Kind::noVideo, {}}; }
  static VideoExportError wouldOverwriteSource() { return {Kind::wouldOverwriteSource, {}}; }
  // Another export of the same editor is still running.
  static VideoExportError busy() { return {Kind::busy, {}}; }

  bool operator==(const VideoExportError& other) const {
    return kind == other.kind && (kind != Kind::failed || message == other.message);
  }

  // A failure's own message unchanged; the other sentences localised.
  QString errorDescription() const;
};

// As the error presentation sees it: the export's domain, the case's index as code (a cancel is the one it stays
// quiet about), the sentence.
PlatformError toPlatformError(const VideoExportError& error);

}  // namespace pictavo
