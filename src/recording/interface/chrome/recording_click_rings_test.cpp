#include "recording/interface/chrome/recording_click_rings.h"

#include "annotate/video_look.h"
#include "media/scene/video_overlay_styles.h"
#include "media/scene/video_pointer_glyph.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// A colour is read the same way wherever a recording keeps one: the look's backdrop, the click style the editor
// draws, and the rings shown while recording.
TEST(ColourCodesOfARecording, EveryReaderKeepsAndRefusesTheSameCodes) {
  const QColor coral(0xFF, 0x7E, 0x5F);
  const QImage coralRing = *VideoClickGlyph::make(QStringLiteral("#FF7E5F"));
  const QImage defaultRing = *VideoClickGlyph::make(VideoClickStyle::defaultColor);
  ASSERT_NE(coralRing, defaultRing);
  const QColor fallback = RecordingClickRings::colorFor(QString());
  ASSERT_NE(fallback, coral);
  struct Row {
    const char* code;
    bool kept;
  };
  for (const Row& row : {Row{"#FF7E5F", true}, Row{"ff7e5f", true}, Row{" #ff7e5f ", true}, Row{"0x1234", false},
                         Row{" 12345", false}, Row{"#12345", false}, Row{"# 12345", false}}) {
    SCOPED_TRACE(row.code);
    const QString code = QString::fromLatin1(row.code);
    VideoLook look;
    look.background = code;
    EXPECT_EQ(look.normalized().background.has_value(), row.kept);
    EXPECT_EQ(*VideoClickGlyph::make(code), row.kept ? coralRing : defaultRing);
    EXPECT_EQ(RecordingClickRings::colorFor(code), row.kept ? coral : fallback);
  }
}

}  // namespace
}  // namespace pictavo
