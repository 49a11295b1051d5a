#pragma once

#include "foundation/errors/platform_error.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace pictavo {

// What went wrong with link sharing, each case with its sentence.
struct ShareError {
  // keyringSilent: the desktop's secret store gave no answer in time, so a link's token couldn't be read.
  // slowAnswer: the service answered, but its answer did not arrive whole in time.
  enum class Kind { refused, offline, cancelled, invalidResponse, fileUnavailable, timedOut, keyringSilent, slowAnswer };

  Kind kind = Kind::invalidResponse;
  // refused only
  int status = 0;
  QString code;
  std::optional<std::int64_t> retryAfter;
  std::optional<std::int64_t> limit;

  static ShareError refused(int status, QString code, std::optional<std::int64_t> retryAfter = std::nullopt,
                            std::optional<std::int64_t> limit = std::nullopt) {
    return {Kind::refused, status, std::move(code), retryAfter, limit};
  }
  static ShareError offline() { return of(Kind::offline); }
  static ShareError cancelled() { return of(Kind::cancelled); }
  static ShareError invalidResponse() { return of(Kind::invalidResponse); }
  static ShareError fileUnavailable() { return of(Kind::fileUnavailable); }
  static ShareError timedOut() { return of(Kind::timedOut); }
  static ShareError keyringSilent() { return of(Kind::keyringSilent); }
  static ShareError slowAnswer() { return of(Kind::slowAnswer); }

  static ShareError of(Kind kind) {
    ShareError error;
    error.kind = kind;
    return error;
  }

  bool operator==(const ShareError&) const = default;

  QString message() const;
  // Whole minutes (at least 1) of retryAfter, 60 s when absent.
  static std::int64_t minutesToWait(std::optional<std::int64_t> retryAfter);
};

inline constexpr const char* shareErrorDomain = "Orbeni.ShareError";
PlatformError toPlatformError(const ShareError& error);

// An item's failure as the share flow carries it: the service's error, or a file or export error.
using ShareFailure = std::variant<ShareError, PlatformError>;

namespace Sharing {
// ShareError::cancelled, the export's cancellation or the user's.
bool isCancellation(const ShareFailure& failure);
QString sentence(const ShareFailure& failure);
// Whether "Try Again" may mend it.
bool isRetryable(const ShareFailure& failure);
}  // namespace Sharing

}  // namespace pictavo
