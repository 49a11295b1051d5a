#pragma once

#include "foundation/errors/platform_error.h"
#include "platform/files/file_ops.h"

#include <QString>

#include <string>
#include <variant>

namespace pictavo {

// The errors of capturing, saving and opening captures, each with its user-facing sentence.
struct CaptureError {
  enum class Kind { folderUnavailable, invalidProject, imageUnavailable, captureFailed, permissionDenied, unavailable };

  Kind kind = Kind::invalidProject;
  QString path;  // folderUnavailable only

  static CaptureError folderUnavailable(QString path) { return {Kind::folderUnavailable, std::move(path)}; }
  static CaptureError invalidProject() { return {Kind::invalidProject, {}}; }
  static CaptureError imageUnavailable() { return {Kind::imageUnavailable, {}}; }
  static CaptureError captureFailed() { return {Kind::captureFailed, {}}; }
  static CaptureError permissionDenied() { return {Kind::permissionDenied, {}}; }
  // Refused by a part that is not in this build.
  static CaptureError unavailable() { return {Kind::unavailable, {}}; }

  QString message() const;
  friend bool operator==(const CaptureError&, const CaptureError&) = default;
};

// A JSON document that could not be read: the key at fault (empty for the document itself) and why.
struct DecodingError {
  std::string key;
  std::string detail;

  QString message() const;
  friend bool operator==(const DecodingError&, const DecodingError&) = default;
};

// What the store's operations report: a capture error, a failed system call or an undecodable file,
// passed on unchanged from where it happened.
struct StoreError {
  std::variant<CaptureError, PosixError, DecodingError> value;

  StoreError(CaptureError error) : value(std::move(error)) {}
  StoreError(PosixError error) : value(std::move(error)) {}
  StoreError(DecodingError error) : value(std::move(error)) {}

  QString message() const;
  const CaptureError* capture() const { return std::get_if<CaptureError>(&value); }
  const PosixError* posix() const { return std::get_if<PosixError>(&value); }
  const DecodingError* decoding() const { return std::get_if<DecodingError>(&value); }
  bool is(CaptureError::Kind kind) const { return capture() && capture()->kind == kind; }
  // errno of a failed system call, 0 for the other errors.
  int posixCode() const { return posix() ? posix()->code : 0; }
};

// As the error presentation and the reports see them: a capture error in its own domain with its case as code; a
// failed system call in the POSIX domain with its errno, except a full disk, which is the out-of-space file error;
// an undecodable file as the platform's corrupt-file reading error.
PlatformError toPlatformError(const CaptureError& error);
PlatformError toPlatformError(const StoreError& error);

}  // namespace pictavo
