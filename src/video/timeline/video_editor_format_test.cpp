#include "video/timeline/video_editor_format.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pictavo {
namespace {

TEST(VideoEditorFormat, TimesRatesAndRulerLabels) {
  struct Row {
    QString text, expected;
  };
  const Row rows[] = {
      {VideoEditorFormat::time(83.45, 1), "01:23.5"},
      {VideoEditorFormat::time(3725.5, 1), "1:02:05.5"},
      {VideoEditorFormat::time(-3, 1), "00:00.0"},
      {VideoEditorFormat::time(std::nan(""), 1), "00:00.0"},
      {VideoEditorFormat::time(83.456), "01:23.46"},
      {VideoEditorFormat::time(59.999), "01:00.00"},
      {VideoEditorFormat::rate(2), "2×"},
      {VideoEditorFormat::rate(1.5), "1.5×"},
      {VideoEditorFormat::rate(1.999), "2×"},
      {VideoEditorFormat::rate(1.25), "1.25×"},
      {VideoEditorFormat::rulerTime(75, 5), "1:15"},
      {VideoEditorFormat::rulerTime(3725, 60), "1:02:05"},
      {VideoEditorFormat::rulerTime(62.5, 0.5), "1:02.5"},
      {VideoEditorFormat::rulerTime(3725.5, 0.5), "62:05.5"},
      {VideoEditorFormat::rulerTime(1.2, 0.2), "0:01.2"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.text, row.expected);
}

}  // namespace
}  // namespace pictavo
