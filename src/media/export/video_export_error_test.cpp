#include "media/export/video_export_error.h"

#include "capture/engine/recording/events/recording_events.h"
#include "foundation/l10n/l10n.h"
#include "media/scene/video_edit_ranges.h"
#include "media/scene/video_mask.h"
#include "media/scene/video_overlay_styles.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// The edit's titles and the export's sentences are looked up in the interface's table like every other text,
// with a translator's note removed.
TEST(VideoExportErrorTest, TitlesAndSentencesComeFromTheTranslations) {
  L10n::setTranslations({
      {QStringLiteral("Smooth"), QStringLiteral("Fluide [zoom]")},
      {QStringLiteral("Pixelate"), QStringLiteral("Pixeliser")},
      {QStringLiteral("Hold Still"), QStringLiteral("Immobile")},
      {QStringLiteral("The export was cancelled."), QStringLiteral("L'export a été annulé.")},
      {QStringLiteral("The recording's events could not be saved: %@"),
       QStringLiteral("Les événements n'ont pas pu être enregistrés : %@")},
  });
  EXPECT_EQ(title(VideoZoomMotion::smooth), QStringLiteral("Fluide"));
  EXPECT_EQ(title(VideoMask::Kind::pixelate), QStringLiteral("Pixeliser"));
  EXPECT_EQ(title(VideoPointerEnding::freeze), QStringLiteral("Immobile"));
  EXPECT_EQ(VideoExportError::cancelled().errorDescription(), QStringLiteral("L'export a été annulé."));
  RecordingEventsError events{RecordingEventsError::Kind::fileSystem, PosixError{ENOSPC, "write"}};
  EXPECT_TRUE(events.message().startsWith(QStringLiteral("Les événements n'ont pas pu être enregistrés : ")))
      << events.message().toStdString();
  L10n::setTranslations({});
  EXPECT_EQ(VideoExportError::noVideo().errorDescription(), QStringLiteral("This file has no video to export."));
}

}  // namespace
}  // namespace pictavo
