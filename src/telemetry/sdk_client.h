#pragma once

#if defined(PICTAVO_TELEMETRY_BUILDING)
#define PICTAVO_TELEMETRY_EXPORT __attribute__((visibility("default")))
#else
#define PICTAVO_TELEMETRY_EXPORT
#endif

namespace pictavo::telemetry {

// The telemetry library's client. Nothing is sent until the client is started with consent.
class PICTAVO_TELEMETRY_EXPORT SDKClient {
 public:
  SDKClient();
  ~SDKClient();
  SDKClient(const SDKClient&) = delete;
  SDKClient& operator=(const SDKClient&) = delete;

  bool started() const { return started_; }

 private:
  bool started_ = false;
};

}  // namespace pictavo::telemetry
