#include "annotate/annotation_tool.h"
#include "foundation/raw_value.h"
#include "foundation/widgets/symbols/symbol_image.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// A tool whose glyph is missing from the bundled set shows an empty button in the tool strip.
TEST(EditorToolSymbolsTest, EveryAnnotationToolHasItsGlyph) {
  for (const AnnotationTool tool : allCases<AnnotationTool>()) {
    EXPECT_TRUE(symbolImage(AnnotationTools::symbolName(tool), 16)) << AnnotationTools::symbolName(tool).toStdString();
  }
}

}  // namespace
}  // namespace pictavo
