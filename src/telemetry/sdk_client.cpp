#include "telemetry/sdk_client.h"

namespace pictavo::telemetry {

SDKClient::SDKClient() = default;
SDKClient::~SDKClient() = default;

}  // namespace pictavo::telemetry
