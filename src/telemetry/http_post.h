#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace pictavo::telemetry {

struct HttpRequest {
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;
};

// Posts `request` and answers the HTTP status, or 0 when the transfer failed (no answer, timed out or
// aborted). Redirects are not followed and only http and https are spoken. `abort` ends a transfer early.
int httpPost(const HttpRequest& request, std::chrono::milliseconds timeout, const std::atomic<bool>* abort);

}  // namespace pictavo::telemetry
