#pragma once

#include "foundation/settings/setting_key.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace pictavo {

class AppSettings;

// The settings of saving into the save folder that the settings store does not declare itself.
namespace DeliverySettings {

extern const SettingKey<bool> askForFileNameKey;          // "Orbeni.AskForFileName"
extern const SettingKey<std::int64_t> fileCounterKey;     // "Orbeni.FileCounter"

bool askForFileName(const AppSettings& settings);
// Never below 1.
std::int64_t fileCounter(const AppSettings& settings);
// Advances the stored counter to value + 1 only when it still holds `value` and `value` stands as a number of
// its own in the final name.
void consumeFileCounter(AppSettings& settings, std::optional<std::int64_t> value, const QString& finalName);

}  // namespace DeliverySettings
}  // namespace pictavo
