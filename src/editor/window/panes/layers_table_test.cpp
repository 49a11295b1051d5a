// The layers list: rows top-most first, selection both ways, reordering by the layer drag, and deleting.
#include "editor/window/panes/annotate_pane.h"
#include "editor/window/panes/layers_table.h"

#include "editor/canvas/canvas_test_support.h"

#include <QItemSelectionModel>
#include <QMimeData>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

struct LayersFixture {
  std::unique_ptr<ProjectCanvasView> canvas = testsupport::canvasOver();
  std::unique_ptr<EditorAnnotatePane> pane;
  QUuid a, b, c;

  LayersFixture() {
    a = add(AnnotationTool::rectangle);
    b = add(AnnotationTool::ellipse);
    c = add(AnnotationTool::arrow);
    pane = std::make_unique<EditorAnnotatePane>(*canvas);
  }
  ~LayersFixture() { pane.reset(); }

  QUuid add(AnnotationTool tool) {
    const AnnotationItem item = testsupport::rectangleAt({10, 10, 50, 40}, tool);
    canvas->addSpokenLabel(item, QStringLiteral("Add"));
    return item.id;
  }
  std::vector<QUuid> drawingOrder() const {
    std::vector<QUuid> ids;
    for (const AnnotationItem& item : canvas->document().annotations) ids.push_back(item.id);
    return ids;
  }
  EditorLayersTable& table() const { return *pane->views().table; }
};

TEST(LayerRows, OnlyACleanDecimalNumberIsARow) {
  const std::pair<QString, std::optional<int>> cases[] = {
      {"0", 0}, {"12", 12}, {"+3", 3}, {"-1", -1}, {"007", 7},
      {"", std::nullopt}, {"3 ", std::nullopt}, {" 3", std::nullopt}, {"3a", std::nullopt}, {"+", std::nullopt},
      {"-", std::nullopt}, {"+-1", std::nullopt}, {"1.0", std::nullopt}, {"99999999999", std::nullopt},
      {"٣", std::nullopt},
  };
  for (const auto& [text, row] : cases) EXPECT_EQ(parseLayerRow(text), row) << text.toStdString();
}

TEST(LayerRows, ADropAboveARowLandsAtTheMirroredDrawingIndex) {
  struct Case {
    int from, to, count;
    std::optional<int> index;
  };
  const Case cases[] = {
      {0, 3, 3, 0},  // the top row dropped below the last goes to the back
      {2, 0, 3, 2},  // the bottom row dropped above the first goes to the front
      {0, 0, 3, 2},  // where it is
      {0, 1, 3, 2},  // just below itself is where it is too
      {1, 99, 3, 0},
      {1, -5, 3, 2},
      {3, 0, 3, std::nullopt},
      {-1, 0, 3, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(layerDrawingIndex(c.from, c.to, c.count), c.index) << c.from << "→" << c.to;
  }
}

TEST(LayersTable, RowsReadTopMostFirstAndSelectionGoesBothWays) {
  LayersFixture f;
  ASSERT_EQ(f.pane->rows().size(), 3u);
  EXPECT_EQ(f.pane->rows()[0].id, f.c);
  EXPECT_EQ(f.pane->rows()[2].id, f.a);
  EXPECT_FALSE(f.pane->views().emptyLayers->isVisibleTo(f.pane.get()));

  f.canvas->select(f.b);
  f.pane->refresh();
  EXPECT_EQ(f.table().selectionModel()->selectedRows().value(0).row(), 1);

  f.table().selectRow(2);
  EXPECT_EQ(f.canvas->selectedID(), f.a);
  f.table().clearSelection();
  EXPECT_EQ(f.canvas->selectedID(), std::nullopt);
}

TEST(LayersTable, DroppingTheTopRowBelowTheLastSendsItToTheBackAsOneStep) {
  LayersFixture f;
  const std::size_t steps = f.canvas->history().undoCount();
  std::unique_ptr<QMimeData> data(EditorLayersTable::mimeDataForRow(0));
  EXPECT_TRUE(f.table().validateDrop(data.get(), &f.table()));
  EXPECT_TRUE(f.table().acceptDrop(data.get(), 3));
  EXPECT_EQ(f.drawingOrder(), (std::vector{f.c, f.a, f.b}));
  EXPECT_EQ(f.canvas->history().undoCount(), steps + 1);
  EXPECT_EQ(f.pane->rows().back().id, f.c);

  // Dropped where it already is: accepted, nothing recorded.
  std::unique_ptr<QMimeData> same(EditorLayersTable::mimeDataForRow(1));
  EXPECT_TRUE(f.table().acceptDrop(same.get(), 1));
  EXPECT_EQ(f.canvas->history().undoCount(), steps + 1);
}

TEST(LayersTable, ForeignDragsAndBadPayloadsAreRefused) {
  LayersFixture f;
  EditorLayersTable other;
  std::unique_ptr<QMimeData> layer(EditorLayersTable::mimeDataForRow(0));
  EXPECT_FALSE(f.table().validateDrop(layer.get(), &other));
  EXPECT_FALSE(f.table().validateDrop(layer.get(), nullptr));
  QMimeData text;
  text.setText(QStringLiteral("0"));
  EXPECT_FALSE(f.table().validateDrop(&text, &f.table()));
  for (const char* bad : {"0 ", "x", ""}) {
    QMimeData data;
    data.setData(QString::fromLatin1(EditorLayersTable::dragType), QByteArray(bad));
    EXPECT_FALSE(f.table().acceptDrop(&data, 3)) << bad;
  }
  const std::vector<QUuid> before{f.a, f.b, f.c};
  EXPECT_EQ(f.drawingOrder(), before);
  f.pane->moveLayer(7, 0);
  EXPECT_EQ(f.drawingOrder(), before);
}

TEST(LayersTable, ADropOnARowCountsAsAboveIt) {
  LayersFixture f;
  f.table().resize(260, 200);
  const QRect second = f.table().visualRect(f.table().model()->index(1, 0));
  EXPECT_EQ(f.table().dropRowAt(second.center()), 1);
  EXPECT_EQ(f.table().dropRowAt(QPoint(second.center().x(), second.bottom())), 2);
  EXPECT_EQ(f.table().dropRowAt(QPoint(10, 190)), 3) << "below every row";
}

TEST(LayersTable, DeleteKeysDeleteTheSelectionAndOtherKeysMoveIt) {
  LayersFixture f;
  f.table().selectRow(0);
  testsupport::pressKey(f.table(), Qt::Key_Down);
  EXPECT_EQ(f.canvas->selectedID(), f.b);
  testsupport::pressKey(f.table(), Qt::Key_Delete);
  EXPECT_EQ(f.drawingOrder(), (std::vector{f.a, f.c}));
  f.table().selectRow(0);
  testsupport::pressKey(f.table(), Qt::Key_Backspace);
  EXPECT_EQ(f.drawingOrder(), (std::vector{f.a}));
  f.table().selectRow(0);
  f.pane->deleteSelection();
  EXPECT_TRUE(f.pane->views().emptyLayers->isVisibleTo(f.pane.get()));
}

}  // namespace
}  // namespace pictavo
