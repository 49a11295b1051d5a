#include "annotate/video_look_preset.h"

#include "annotate/beautify_style.h"
#include "foundation/settings/app_settings.h"
#include "platform/defaults/user_defaults.h"
#include "platform/json/json_qt.h"

namespace pictavo {

using Json = nlohmann::json;

namespace {
// A list of saved looks: each a few dozen values, a few levels deep.
constexpr json::ParseLimits presetListLimits{.depth = 16, .values = 100'000};
}  // namespace

std::vector<VideoLookPreset> VideoLookPreset::saved(const AppSettings& settings) {
  const auto value = settings.defaults().value(QString::fromLatin1(settingsKey));
  if (!value) return {};
  const auto* data = std::get_if<QByteArray>(&*value);
  if (!data) return {};
  const Json array =
      json::parseOrDiscarded(std::string_view(data->constData(), std::size_t(data->size())), presetListLimits);
  if (array.is_discarded() || !array.is_array()) return {};
  std::vector<VideoLookPreset> entries;
  for (const Json& element : array) {
    if (!element.is_object()) return {};
    const auto name = element.find("name");
    const auto look = element.find("look");
    if (name == element.end() || !name->is_string() || look == element.end()) return {};
    auto decoded = VideoLook::fromJson(*look);
    if (!decoded) return {};
    entries.push_back({QString::fromStdString(name->get<std::string>()), *decoded});
  }
  std::vector<VideoLookPreset> kept;
  for (auto& entry : entries) {
    if (trimmedPresetName(entry.name, INT_MAX).isEmpty()) continue;
    if (kept.size() == std::size_t(BeautifyPreset::maxSaved)) break;
    entry.name = cutToCharacters(entry.name, AppearancePreset::maximumNameLength);  // cut, not trimmed
    entry.look = entry.look.normalized();
    kept.push_back(std::move(entry));
  }
  return kept;
}

bool VideoLookPreset::store(AppSettings& settings, const std::vector<VideoLookPreset>& list) {
  Json array = Json::array();
  for (std::size_t i = 0; i < list.size() && i < std::size_t(BeautifyPreset::maxSaved); ++i)
    array.push_back({{"name", list[i].name.toStdString()}, {"look", list[i].look.toJson()}});
  // A write that fails (a full disk) is presented, and the saved list stays as it was.
  return settings.setKey(UserDefaults::Value(QByteArray::fromStdString(json::dump(array))), QString::fromLatin1(settingsKey),
                  true);
}

std::expected<bool, AppearancePresetError> VideoLookPreset::save(AppSettings& settings, const VideoLook& look,
                                                                 const QString& name) {
  auto preset = AppearancePreset{1, name, std::nullopt, look}.validated();
  if (!preset) return std::unexpected(preset.error());
  auto list = saved(settings);
  std::erase_if(list, [&](const VideoLookPreset& entry) { return entry.name == preset->name; });
  if (list.size() >= std::size_t(BeautifyPreset::maxSaved)) return std::unexpected(AppearancePresetError::full());
  list.push_back({preset->name, *preset->video});
  return store(settings, list);
}

}  // namespace pictavo
