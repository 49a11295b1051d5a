#include "capture/store/capture_error.h"
#include "capture/store/capture_kind.h"
#include "capture/store/store_json.h"
#include "capture/store/window_shadow.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(CaptureKindTest, RawValuesRoundTripAndAreCaseSensitive) {
  for (CaptureKind kind : allCases<CaptureKind>()) EXPECT_EQ(enumFromRaw<CaptureKind>(rawValue(kind)), kind);
  EXPECT_EQ(allCases<CaptureKind>().size(), 6u);
  EXPECT_EQ(enumFromRaw<CaptureKind>("area"), CaptureKind::area);
  EXPECT_EQ(enumFromRaw<CaptureKind>("Area"), std::nullopt);
  EXPECT_EQ(enumFromRaw<CaptureKind>("video"), std::nullopt);
  EXPECT_EQ(title(CaptureKind::fullscreen), QStringLiteral("Full Screen"));
}

TEST(CaptureErrorTest, FolderSentenceCarriesThePathUnchanged) {
  const struct {
    const char* path;
    const char* sentence;
  } rows[] = {
      {"/home/a/Pictures", "Pictavo can't write to “/home/a/Pictures”. Choose another folder in Settings."},
      {"/tmp/100%@x %d", "Pictavo can't write to “/tmp/100%@x %d”. Choose another folder in Settings."},
      {"/home/a/50% done/%1", "Pictavo can't write to “/home/a/50% done/%1”. Choose another folder in Settings."},
  };
  for (const auto& row : rows)
    EXPECT_EQ(CaptureError::folderUnavailable(QString::fromUtf8(row.path)).message(), QString::fromUtf8(row.sentence));
  EXPECT_EQ(CaptureError::imageUnavailable().message(), QStringLiteral("The image couldn't be read or rendered."));
}

TEST(WindowShadowTest, JsonRoundTripAndEquality) {
  const WindowShadow shadow{QRectF(10.5, 20, 300, 200.25), 12, false};
  const nlohmann::json encoded = windowShadowJson(shadow);
  EXPECT_EQ(json::dump(encoded), R"({"radius":12.0,"shown":false,"window":[[10.5,20.0],[300.0,200.25]]})");
  EXPECT_EQ(windowShadowFromJson(encoded, "windowShadow"), shadow);

  WindowShadow shown = shadow;
  shown.shown = true;
  EXPECT_FALSE(shown == shadow);

  for (const char* key : {"window", "radius", "shown"}) {
    nlohmann::json missing = encoded;
    missing.erase(key);
    EXPECT_THROW(windowShadowFromJson(missing, "windowShadow"), storejson::JsonFieldError) << key;
  }
}

}  // namespace
}  // namespace pictavo
