#include "foundation/presentation/capture_ui.h"
#include "foundation/widgets/feedback/capture_ui_presenter.h"
#include "foundation/widgets/feedback/capture_ui_presenter_test_support.h"
#include "foundation/widgets/feedback/notice_center.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/layout/layout_audit.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/status/status_views.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "foundation/widgets/timing/main_timers.h"

#include "foundation/widgets/label/label.h"
#include "foundation/widgets/surfaces/card_view.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QCheckBox>

#include <gtest/gtest.h>

// Every surface of the kit laid out at its real width with its longest real texts: each label gets the
// height of its wrapped lines and no two views cover each other.
namespace pictavo {
namespace {

std::string joined(const QStringList& problems) { return problems.join(QLatin1Char('\n')).toStdString(); }

class SurfaceFitTest : public testsupport::WidgetPresenterTest {};

TEST_F(SurfaceFitTest, ErrorNoticesShowTheirWholeMessage) {
  const std::vector<std::function<void()>> shows = {
      [] { CaptureUI::showCaptureFailed([] {}); },
      [] { CaptureUI::showScreenRecordingNotice(); },
      [] { CaptureUI::present(PlatformError::other("X", 1, "Write failed").causedBy(PlatformError::posix(28))); },
      [] {
        CaptureUI::present(PlatformError::other(
            "X", 2,
            "The file “Screenshot 2026-12-16 at 10.42.31 with a long window title.png” couldn't be saved in the "
            "folder “Screenshots” because a file with the same name already exists there and can't be replaced."));
      },
  };
  for (const auto& show : shows) {
    show();
    HUDPanel* panel = NoticeCenter::shared().cards().back().panel;
    SCOPED_TRACE(panel->windowTitle().toStdString());
    EXPECT_EQ(joined(layoutProblems(panel)), "");
  }
}

TEST_F(SurfaceFitTest, ANoticeGrowsToItsLineLimits) {
  NoticeCenter center;
  Notice notice;
  notice.title = "A title long enough to need a second line on the card, and then some more words";
  notice.message = QString("Every word of this message matters to the person reading it. ").repeated(4);
  notice.actions.push_back({"Allow", true, nullptr});
  notice.actions.push_back({"Cancel", false, nullptr});
  HUDPanel* panel = center.show(notice);
  EXPECT_EQ(joined(layoutProblems(panel)), "");
}

TEST_F(SurfaceFitTest, ToastsWithAndWithoutButtons) {
  Toast::show("Saved", QString("Screenshot 2026-12-16 at 10.42.31 with a long window title of another app.png"));
  EXPECT_EQ(joined(layoutProblems(Toast::panel())), "");
  Toast::show("Video Copied", QString("4.2 MB"), "doc.on.doc", 2, {{"Undo", false, nullptr}, {"Open", true, nullptr}});
  EXPECT_EQ(joined(layoutProblems(Toast::panel())), "");
}

TEST_F(SurfaceFitTest, EmptyStatesKeepTileTitleAndMessageApart) {
  struct Case {
    bool framed;
    QSize size;
    QString message;
    std::optional<QString> action;
  } cases[] = {
      {true, {340, 210}, "Pin a capture to keep it above every window.", std::nullopt},
      {false, {300, 210}, "Take a screenshot and it shows up here.", QString("Capture Area")},
      {true, {520, 360}, QString("Captures you pin stay above every window until you close them. ").repeated(3),
       QString("Capture Area")},
      {false, {260, 300}, QString("Nothing matches the filters you chose. ").repeated(3), std::nullopt},
  };
  for (const Case& c : cases) {
    // Inside a row beside another view, as pages hold them.
    auto* view = new EmptyStateView("pin", "Nothing pinned", c.message, c.action, c.framed);
    view->setFixedSize(c.size);
    auto* neighbour = new QWidget;
    neighbour->setFixedSize(100, 100);
    QWidget page;
    pinEdges(hStack({neighbour, view}, 14, StackView::Alignment::leading), &page, QMargins(20, 16, 20, 16));
    page.show();
    QApplication::processEvents();
    SCOPED_TRACE(c.message.toStdString());
    EXPECT_EQ(joined(layoutProblems(view)), "");
  }
}

// Text is readable only at 4.5:1 against what is drawn behind it, whatever draws it, in either appearance.
TEST_F(SurfaceFitTest, TextUnderFourAndAHalfToOneAgainstItsBackgroundIsAProblem) {
  const ThemeColor nearBlack = ThemeColor::fixed(QColor(40, 40, 40));
  const struct Case {
    const char* name;
    bool dark;
    ThemeColor fill;
    ThemeColor ink;
    bool checkBox;
    bool faint;
  } cases[] = {
      {"primary on surface, light", false, Theme::surface(), Theme::textPrimary(), false, false},
      {"primary on surface, dark", true, Theme::surface(), Theme::textPrimary(), false, false},
      {"tertiary on secondary surface, dark", true, Theme::surfaceSecondary(), Theme::textTertiary(), false, false},
      {"near-black on an always-dark fill", true, ThemeColor::fixed(QColor(29, 29, 29)), nearBlack, false, true},
      {"light text in a light window", false, Theme::surface(), ThemeColor::fixed(QColor(200, 200, 200)), false, true},
      {"check box drawn near-black on dark", true, ThemeColor::fixed(QColor(29, 29, 29)), nearBlack, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CardView surface(c.fill, std::nullopt, 0);
    forceAppearance(&surface, Appearance{c.dark, false});
    QWidget* text = nullptr;
    if (c.checkBox) {
      auto* box = new QCheckBox(QStringLiteral("Include the sound"));
      QPalette palette = box->palette();
      palette.setColor(QPalette::WindowText, c.ink.resolve(Appearance{c.dark, false}));
      box->setPalette(palette);
      text = box;
    } else {
      text = makeLabel(QStringLiteral("Plays in 0:12 instead of 0:24"), 13, c.ink);
    }
    pinEdges(hStack({text}, 0), &surface, QMargins(12, 12, 12, 12));
    surface.resize(320, 60);
    surface.show();
    QApplication::processEvents();
    EXPECT_EQ(contrastProblems(&surface).size(), c.faint ? 1 : 0) << joined(contrastProblems(&surface));
  }
}

// A glow behind a bold line: no background shade is as common as the line's one colour, yet the line reads.
TEST_F(SurfaceFitTest, ABoldLineOnAGradientIsReadAgainstTheGradient) {
  class Glow : public QWidget {
    void paintEvent(QPaintEvent*) override {
      QPainter painter(this);
      QLinearGradient glow(0, 0, width(), height());
      glow.setColorAt(0, QColor(18, 19, 22));
      glow.setColorAt(1, QColor(46, 48, 54));
      painter.fillRect(rect(), glow);
    }
  } surface;
  forceAppearance(&surface, Appearance{true, false});
  Label* line = makeLabel(QStringLiteral("Allow USB debugging on the phone"), 17, ThemeColor::fixed(QColor(244, 245, 248)),
                          1, false, Theme::FontWeight::bold);
  pinEdges(hStack({line}, 0), &surface, QMargins(12, 12, 12, 12));
  surface.resize(400, 48);
  surface.show();
  QApplication::processEvents();
  EXPECT_TRUE(contrastProblems(&surface).isEmpty()) << joined(contrastProblems(&surface));
}

}  // namespace
}  // namespace pictavo
