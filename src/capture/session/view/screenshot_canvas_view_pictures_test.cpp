// Leaves build/test/overlay-<state>.png, each state over a light and a dark desktop, for people to look at.
#include "app/test_pictures.h"
#include "capture/overlay/style/overlay_surface_effect.h"
#include "capture/overlay/views/overlay_loupe_view.h"
#include "capture/overlay/views/overlay_mode_bar.h"
#include "capture/session/model/canvas_test_fakes.h"
#include "capture/session/model/capture_options.h"
#include "capture/session/model/session_settings_fixture.h"
#include "capture/session/view/overlay_size_menu.h"
#include "capture/overlay/editor/overlay_text_editor.h"
#include "capture/session/view/screenshot_canvas_view.h"
#include "platform/testing/event_loop.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

constexpr QSize desktopSize(1280, 800);
const QRectF editorWindow(160, 140, 620, 420);  // widget coordinates, y down

QImage desktop(bool dark) {
  QImage image(desktopSize, QImage::Format_ARGB32);
  QPainter painter(&image);
  QLinearGradient ground(0, 0, 1280, 800);
  ground.setColorAt(0, dark ? QColor(28, 32, 44) : QColor(214, 226, 240));
  ground.setColorAt(1, dark ? QColor(52, 38, 66) : QColor(244, 236, 222));
  painter.fillRect(image.rect(), ground);
  const auto window = [&](const QRectF& frame, const QString& title) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(dark ? QColor(44, 46, 52) : QColor(252, 252, 252));
    painter.drawRoundedRect(frame, 8, 8);
    painter.setBrush(dark ? QColor(60, 62, 70) : QColor(232, 232, 236));
    painter.drawRect(QRectF(frame.x(), frame.y(), frame.width(), 30));
    painter.setPen(dark ? QColor(220, 220, 224) : QColor(40, 40, 44));
    painter.drawText(frame.adjusted(12, 6, 0, 0), title);
    for (int line = 0; line < 8; ++line) {
      painter.fillRect(QRectF(frame.x() + 20, frame.y() + 50 + line * 26, frame.width() * (0.4 + 0.07 * (line % 5)), 10),
                       dark ? QColor(110, 114, 124) : QColor(170, 174, 184));
    }
  };
  window(editorWindow, QStringLiteral("notes.txt — Editor"));
  window(QRectF(860, 220, 340, 300), QStringLiteral("Files"));
  return image;
}

class OverlayPictures : public SessionSettingsFixture {
 protected:
  std::unique_ptr<ScreenshotCanvasView> makeView(bool dark, CaptureMode mode) {
    const double h = desktopSize.height();
    std::vector<DetectedWindow> windows{
        DetectedWindow{11, "Editor", "notes.txt", QRectF(editorWindow.x(), h - editorWindow.bottom(),
                                                         editorWindow.width(), editorWindow.height())},
        DetectedWindow{12, "Files", "Files", QRectF(860, h - 520, 340, 300)}};
    auto view = std::make_unique<ScreenshotCanvasView>(desktop(dark), windows, mode, settings_, QSizeF(desktopSize));
    view->model().setDelegate(&delegate_);
    view->show();
    return view;
  }

  static void mouse(QWidget& view, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    // Enter events that arrive later read the pointer from here.
    QCursor::setPos(view.mapToGlobal(at));
    QMouseEvent event(type, QPointF(at), view.mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
  }
  static void drag(QWidget& view, QPoint from, QPoint to, bool release = true) {
    mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(view, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    mouse(view, QEvent::MouseMove, to, Qt::LeftButton);
    if (release) mouse(view, QEvent::MouseButtonRelease, to, Qt::NoButton);
  }

  // Lets the appear animations finish, then grabs the canvas with every view above it.
  static void typeKey(QWidget& view, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&view, &press);
  }

  static QImage shot(QWidget& view) {
    processEventsUntil([] { return false; }, std::chrono::milliseconds(900));
    return view.grab().toImage();
  }

  void save(const char* state, const std::function<void(ScreenshotCanvasView&)>& setUp,
            CaptureMode mode = CaptureMode::area) {
    std::vector<QImage> shots;
    for (bool dark : {false, true}) {
      auto view = makeView(dark, mode);
      setUp(*view);
      shots.push_back(shot(*view));
    }
    const QString path = testing::picturePath(QStringLiteral("overlay-%1.png").arg(QString::fromUtf8(state)));
    ASSERT_TRUE(testing::sideBySide(shots).save(path)) << path.toStdString();
  }

  RecordingCanvasDelegate delegate_;
};

TEST_F(OverlayPictures, WindowHover) {
  CaptureOptions(settings_).setShowCrosshair(true);
  save("window-hover", [](ScreenshotCanvasView& view) {
    mouse(view, QEvent::MouseMove, QPoint(420, 380), Qt::NoButton);
    EXPECT_TRUE(view.model().hoveredWindow().has_value());
  });
}

TEST_F(OverlayPictures, DraggingWithTheSizeChip) {
  save("dragging", [](ScreenshotCanvasView& view) {
    drag(view, QPoint(300, 240), QPoint(720, 520), false);
    EXPECT_TRUE(std::holds_alternative<CanvasDrag::CreatingSelection>(view.model().dragMode()));
  });
}

TEST_F(OverlayPictures, LockedWithToolBarAndAnnotations) {
  save("locked", [](ScreenshotCanvasView& view) {
    drag(view, QPoint(200, 180), QPoint(760, 540));
    typeKey(view, Qt::Key_R, "r");
    drag(view, QPoint(240, 230), QPoint(520, 330));
    typeKey(view, Qt::Key_A, "a");
    drag(view, QPoint(700, 480), QPoint(540, 340));
    EXPECT_EQ(view.model().annotations().values().size(), 2u);
  });
}

TEST_F(OverlayPictures, TextBeingTyped) {
  save("text-editing", [](ScreenshotCanvasView& view) {
    drag(view, QPoint(200, 180), QPoint(760, 540));
    typeKey(view, Qt::Key_T, "t");
    mouse(view, QEvent::MouseButtonPress, QPoint(260, 260), Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, QPoint(260, 260), Qt::NoButton);
    ASSERT_NE(view.textEditor(), nullptr);
    for (const QChar c : QStringLiteral("Hello")) typeKey(*view.textEditor(), Qt::Key_A + (c.toUpper().unicode() - 'A'), c);
    EXPECT_TRUE(view.model().isEditingText());
  });
}

TEST_F(OverlayPictures, ColorPickerWithLoupe) {
  save(
      "color-picker",
      [](ScreenshotCanvasView& view) {
        mouse(view, QEvent::MouseMove, QPoint(250, 200), Qt::NoButton);
        EXPECT_TRUE(view.loupe()->isVisible());
      },
      CaptureMode::colorPicker);
}

TEST_F(OverlayPictures, SizeMenu) {
  save("size-menu", [](ScreenshotCanvasView& view) {
    view.toggleSizeMenu(view.modeBar()->sizeButton());
    ASSERT_NE(view.sizeMenu(), nullptr);
    EXPECT_TRUE(view.sizeMenu()->isVisible());
  });
}

}  // namespace
}  // namespace pictavo
