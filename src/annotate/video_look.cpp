#include "annotate/video_look.h"

#include "foundation/theme/color_code.h"
#include "foundation/l10n/l10n.h"

#include <algorithm>
#include <cmath>

namespace pictavo {

using Json = nlohmann::json;

namespace {

struct BuiltInBackdrop {
  const char* id;
  std::vector<const char*> colors;
};

// The one list of built-in backdrops, in the order they are offered.
const std::vector<BuiltInBackdrop>& builtInBackdrops() {
  static const std::vector<BuiltInBackdrop> backdrops = {
      {"aurora", {"#4257E8", "#9B4FD6", "#FF9A8B"}}, {"sunset", {"#FF7E5F", "#FEB47B"}},
      {"ocean", {"#1C92D2", "#7FE3F0"}},             {"forest", {"#134E5E", "#71B280"}},
      {"peach", {"#FDE2C8", "#F7B4C6"}},             {"sky", {"#C9E7FF", "#A7B8F8"}},
      {"midnight", {"#0F2027", "#2C5364", "#5B4B8A"}}, {"graphite", {"#232526", "#4B4E52"}},
      {"mist", {"#EEF1F6", "#D9DFEA"}},              {"white", {"#FFFFFF"}},
      {"mint", {"#D7EBDF"}},                          {"black", {"#0B0C0E"}},
  };
  return backdrops;
}

}  // namespace

const std::vector<QString>& VideoLook::builtInBackdropIds() {
  static const std::vector<QString> ids = [] {
    std::vector<QString> made;
    for (const BuiltInBackdrop& backdrop : builtInBackdrops()) made.push_back(QString::fromLatin1(backdrop.id));
    return made;
  }();
  return ids;
}

std::vector<QString> VideoLook::builtInBackdropColors(const QString& id) {
  for (const BuiltInBackdrop& backdrop : builtInBackdrops()) {
    if (id != QLatin1String(backdrop.id)) continue;
    std::vector<QString> codes;
    for (const char* code : backdrop.colors) codes.push_back(QString::fromLatin1(code));
    return codes;
  }
  return {};
}

bool VideoLook::isBuiltInBackdrop(const QString& id) { return std::ranges::count(builtInBackdropIds(), id) > 0; }

QString VideoLook::backdropTitle(const QString& id) {
  if (!isBuiltInBackdrop(id)) return id;
  QString title = id;
  title[0] = title[0].toUpper();
  return L10n::localized(title);
}

std::vector<VideoLook::BuiltIn> VideoLook::builtInPresets() {
  const auto look = [](const char* background, double padding, double roundness, double shadow) {
    VideoLook made;
    made.background = QString::fromLatin1(background);
    made.padding = padding;
    made.roundness = roundness;
    made.shadow = shadow;
    return made;
  };
  return {{L10n::localized(QStringLiteral("None")), VideoLook{}},
          {L10n::localized(QStringLiteral("Studio")), look("aurora", 0.07, 0.45, 0.6)},
          {L10n::localized(QStringLiteral("Light")), look("mist", 0.06, 0.35, 0.35)},
          {L10n::localized(QStringLiteral("Midnight")), look("midnight", 0.08, 0.45, 0.7)}};
}

VideoLook VideoLook::normalized() const {
  VideoLook look = *this;
  look.padding = std::isfinite(padding) && padding > 0 ? std::min(padding, maximumPadding) : 0;
  look.roundness = std::isfinite(roundness) ? std::clamp(roundness, 0.0, 1.0) : 0;
  look.shadow = std::isfinite(shadow) ? std::clamp(shadow, 0.0, 1.0) : 0;
  if (look.background && !isBuiltInBackdrop(*look.background) && !ColorCode::isValid(*look.background))
    look.background.reset();
  if (look.device) look.framing = VideoFraming::fit;
  return look;
}

Json VideoLook::toJson() const {
  Json object = {{"aspect", rawValue(aspect).toStdString()},
                 {"framing", rawValue(framing).toStdString()},
                 {"padding", padding},
                 {"roundness", roundness},
                 {"shadow", shadow}};
  if (background) object["background"] = background->toStdString();
  if (device) object["device"] = {{"kind", device->kind.toStdString()}, {"frameColor", device->frameColor.toStdString()}};
  return object;
}

std::optional<VideoLook> VideoLook::fromJson(const Json& object) {
  if (!object.is_object()) return std::nullopt;
  auto text = [&](const char* key) -> std::optional<QString> {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
  };
  auto number = [&](const char* key) -> std::optional<double> {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
  };
  VideoLook look;
  const auto aspect = text("aspect");
  const auto framing = text("framing");
  const auto padding = number("padding"), roundness = number("roundness"), shadow = number("shadow");
  if (!aspect || !framing || !padding || !roundness || !shadow) return std::nullopt;
  const auto a = enumFromRaw<VideoAspect>(*aspect);
  const auto f = enumFromRaw<VideoFraming>(*framing);
  if (!a || !f) return std::nullopt;
  look.aspect = *a;
  look.framing = *f;
  look.padding = *padding;
  look.roundness = *roundness;
  look.shadow = *shadow;
  if (auto it = object.find("background"); it != object.end() && !it->is_null()) {
    if (!it->is_string()) return std::nullopt;
    look.background = QString::fromStdString(it->get<std::string>());
  }
  if (auto it = object.find("device"); it != object.end() && !it->is_null()) {
    if (!it->is_object()) return std::nullopt;
    const auto kind = it->find("kind"), colour = it->find("frameColor");
    if (kind == it->end() || colour == it->end() || !kind->is_string() || !colour->is_string()) return std::nullopt;
    look.device = VideoDevice{QString::fromStdString(kind->get<std::string>()),
                              QString::fromStdString(colour->get<std::string>())};
  }
  return look;
}

std::optional<VideoLook> VideoLook::fromLenientJson(const Json& object) {
  if (!object.is_object()) return std::nullopt;
  auto text = [&](const char* key) -> std::optional<QString> {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
  };
  auto number = [&](const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : 0.0;
  };
  VideoLook look;
  look.background = text("background");
  if (const auto raw = text("aspect")) look.aspect = enumFromRaw<VideoAspect>(*raw).value_or(VideoAspect::auto_);
  if (const auto raw = text("framing")) look.framing = enumFromRaw<VideoFraming>(*raw).value_or(VideoFraming::fit);
  look.padding = number("padding");
  look.roundness = number("roundness");
  look.shadow = number("shadow");
  if (auto it = object.find("device"); it != object.end() && it->is_object()) {
    const auto kind = it->find("kind"), colour = it->find("frameColor");
    if (kind != it->end() && colour != it->end() && kind->is_string() && colour->is_string())
      look.device = VideoDevice{QString::fromStdString(kind->get<std::string>()),
                                QString::fromStdString(colour->get<std::string>())};
  }
  return look.normalized();
}

}  // namespace pictavo
