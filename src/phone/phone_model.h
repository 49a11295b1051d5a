#pragma once

#include "phone/phone_source.h"

namespace pictavo {

// The line under a phone's name: its connection, after its screen's pixels once they are known.
QString phoneDetail(const PhoneDevice& device);
QString phoneErrorTitle(const PhoneError& error);
QString phoneErrorMessage(const PhoneError& error);
QString phoneFrameColorTitle(PhoneFrameColor color);

// More phones than anyone plugs in: a tool's list is read no further.
inline constexpr int maxListedPhones = 16;
// The most characters of a phone's name that are shown and used in titles and file names.
inline constexpr int maxPhoneNameLength = 64;
// A name a phone or its tool reported, fit to show and to name files: control characters and line breaks
// become spaces, runs of spaces one, cut to `maxPhoneNameLength`; `fallback` when nothing is left.
QString cleanPhoneName(const QString& reported, const QString& fallback);

}  // namespace pictavo
