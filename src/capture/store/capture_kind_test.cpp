#include "capture/store/capture_error.h"
#include "capture/store/capture_kind.h"
#include "capture/store/store_json.h"
#include "capture/store/window_shadow.h"
#include "foundation/presentation/capture_ui.h"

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

TEST(CaptureErrorTest, StoreErrorsReachThePresenterAsWhatHappened) {
  std::vector<CaptureNotice> notices;
  std::vector<PlatformError> reports;
  CaptureUI::setPresenter({.showNotice = [&](const CaptureNotice& notice) { notices.push_back(notice); },
                           .report = [&](const PlatformError& error) { reports.push_back(error); }});
  const struct {
    StoreError error;
    const char* title;
    std::optional<QString> key;
    double seconds;
    const char* domain;
    std::int64_t code;
  } rows[] = {
      {PosixError{ENOSPC, "write", "/h/x"}, "Not enough disk space", QStringLiteral("disk.full"), 12,
       PlatformError::cocoaDomain, PlatformError::fileWriteOutOfSpaceCode},
      {PosixError{EACCES, "mkdir", "/h/x"}, "Something went wrong", std::nullopt, 8, PlatformError::posixDomain,
       EACCES},
      {CaptureError::imageUnavailable(), "Something went wrong", std::nullopt, 8, CaptureUI::captureErrorDomain, 2},
      {CaptureError::folderUnavailable(QStringLiteral("/h")), "Something went wrong", std::nullopt, 8,
       CaptureUI::captureErrorDomain, 0},
      {DecodingError{"kind", "not a kind"}, "Something went wrong", std::nullopt, 8, PlatformError::cocoaDomain,
       PlatformError::fileReadCorruptFileCode},
  };
  for (const auto& row : rows) {
    notices.clear();
    reports.clear();
    CaptureUI::present(row.error);
    ASSERT_EQ(notices.size(), 1u) << row.title;
    EXPECT_EQ(notices[0].title, QString::fromUtf8(row.title));
    EXPECT_EQ(notices[0].key, row.key) << row.title;
    EXPECT_EQ(notices[0].autoDismiss, row.seconds) << row.title;
    if (!row.key) {
      EXPECT_EQ(notices[0].message, row.error.message());
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].is(row.domain, row.code)) << reports[0].domain.toStdString() << " " << reports[0].code;
  }
  CaptureUI::setPresenter({});
}

TEST(CaptureErrorTest, AFailedWriteToTheHistorySaysWhichFolderAndWhatToDo) {
  const struct {
    PosixError error;
    const char* sentence;
  } rows[] = {
      {{EROFS, "mkdir", "/h/Captures/.pending-1"},
       "Pictavo can't write to “/h/Captures”. Make the folder writable, then try again."},
      {{EROFS, "create", "/h/Captures/A/.metadata.json.x.tmp"},
       "Pictavo can't write to “/h/Captures/A”. Make the folder writable, then try again."},
      {{EACCES, "rename", "/h/100% Captures/B"},
       "Pictavo can't write to “/h/100% Captures”. Make the folder writable, then try again."},
      {{ENOSPC, "write", "/h/Captures/.pending-1/image.png"},
       "There isn't enough space to save it. Free up some space on the disk, then try again."},
      {{EACCES, "open", "/h/Captures/A/image.png"},
       "Pictavo isn't allowed to use “image.png”. Check its permissions, then try again."},
  };
  for (const auto& row : rows) EXPECT_EQ(StoreError(row.error).message(), QString::fromUtf8(row.sentence));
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
