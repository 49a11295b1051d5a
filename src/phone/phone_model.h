#pragma once

#include "phone/phone_source.h"

namespace pictavo {

// The line under a phone's name: its connection, after its screen's pixels once they are known.
QString phoneDetail(const PhoneDevice& device);
QString phoneErrorTitle(const PhoneError& error);
QString phoneErrorMessage(const PhoneError& error);
QString phoneFrameColorTitle(PhoneFrameColor color);

}  // namespace pictavo
