// The controller's heads-up panel: built once, placed at start, and refreshed after every change.
#include "capture/overlay/hud/rec_hud_surface.h"
#include "capture/overlay/hud/rec_pill_button.h"
#include "capture/overlay/style/recording_motion.h"
#include "capture/engine/screen_geometry.h"
#include "capture/scrolling/scroll_capture_controller.h"
#include "capture/scrolling/scroll_hud_views.h"
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/color_code.h"
#include "foundation/widgets/accessibility/accessible_element.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/progress/progress_line.h"
#include "foundation/widgets/status/status_views.h"
#include "foundation/widgets/surfaces/themed_scroll_bars.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace pictavo {

namespace {

using Row = ScrollFrameListView::Row;

RecPillButton* hudButton(const QString& title, RecPillButton::Kind kind, double height, const char* identifier,
                         std::function<void()> action) {
  auto* button = new RecPillButton(title, kind, std::nullopt, height);
  button->setPill(false);
  setIdentifier(button, QString::fromLatin1(identifier));
  QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] { action(); });
  return button;
}

QString frameTitle(int n) { return L10n::localized(QStringLiteral("Frame %d"), {n}); }

int percentOf(double fraction) { return int(std::lround(fraction * 100)); }

}  // namespace

QRectF ScrollCaptureController::hudFrame(const QRectF& visible, const QRectF& area) {
  const double h = std::min(std::max(visible.height() - 40, 420.0), 620.0);
  double x = area.right() + 24;
  if (x + 340 > visible.right() - 12) x = area.left() - 24 - 340;
  if (x < visible.left() + 12) x = visible.right() - 340 - 12;
  const double top = std::max(std::min(visible.bottom() - 12 - h, area.top()), visible.top() + 12);
  return {x, top, 340, h};
}

void ScrollCaptureController::buildHUD() {
  root_ = new ScrollHUDRootView;
  titleLabel_ = makeLabel(L10n::localized(QStringLiteral("Scrolling Capture")), 14, Theme::hudText(), 1, false,
                          Theme::FontWeight::bold);
  statusChip_ = new ScrollStatusChip;
  preview_ = new ScrollPreviewView;
  strip_ = new ScrollPreviewView;
  strip_->setFixedHeight(0);
  strip_->hide();
  preview_->setFixedWidth(96);
  setAccessibleRole(preview_, QAccessible::Graphic);
  setAccessibleRole(strip_, QAccessible::Graphic);
  frames_ = new ScrollFrameListView;
  frameScroll_ = new QScrollArea;
  useThemedScrollBars(frameScroll_);
  frameScroll_->setFrameShape(QFrame::NoFrame);
  frameScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  frameScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  frameScroll_->setWidget(frames_);
  // The scroll area fills what it holds; the rows paint their own cards on the panel.
  frames_->setAutoFillBackground(false);
  frameScroll_->setWidgetResizable(false);
  frameScroll_->viewport()->setAutoFillBackground(false);
  frameScroll_->setAutoFillBackground(false);
  frameScroll_->setMinimumHeight(30);

  warning_ = new RecHUDSurface(10, [] { return Theme::hudCautionFill().resolve(); });
  warning_->setAccessibleName(L10n::localized(QStringLiteral("Warning")));
  warningText_ = makeLabel({}, 12, ThemeColor::fixed(ColorCode::fromRgb(0xFFE1BA)), 8);
  warningText_->setPreferredMaxLayoutWidth(178);
  warningText_->setObjectName(QStringLiteral("scroll.warning.text"));
  retakeButton_ = hudButton({}, RecPillButton::Kind::warningOutline, 26, "scroll.retake", [this] { retake(); });
  overlapButton_ = hudButton(L10n::localized(QStringLiteral("Enter Overlap…")), RecPillButton::Kind::warningOutline,
                             26, "scroll.overlap", [this] { showOverlapField(); });
  overlapApply_ = hudButton(L10n::localized(QStringLiteral("Apply")), RecPillButton::Kind::warningOutline, 26,
                            "scroll.overlap.apply", [this] { applyOverlap(); });
  overlapField_ = new ThemedLineEdit;
  overlapField_->setFont(Theme::monoFont(12));
  overlapField_->setFixedWidth(96);
  setIdentifier(overlapField_, QStringLiteral("scroll.overlap.field"));
  overlapField_->setAccessibleName(L10n::localized(QStringLiteral("Overlap in pixels")));
  QObject::connect(overlapField_, &QLineEdit::returnPressed, overlapField_, [this] { applyOverlap(); });

  warningButtons_ = new QWidget;
  warningButtonsLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, warningButtons_);
  warningButtonsLayout_->setContentsMargins(0, 0, 0, 0);
  warningButtonsLayout_->setSpacing(6);
  warningButtonsLayout_->addWidget(retakeButton_);
  warningButtonsLayout_->addWidget(overlapButton_);
  warningButtonsLayout_->addStretch();
  overlapRow_ = new QWidget;
  auto* overlapLayout = new QHBoxLayout(overlapRow_);
  overlapLayout->setContentsMargins(0, 0, 0, 0);
  overlapLayout->setSpacing(6);
  overlapLayout->addWidget(overlapField_);
  overlapLayout->addWidget(overlapApply_);
  overlapLayout->addStretch();
  auto* warningStack = new QVBoxLayout(warning_);
  warningStack->setContentsMargins(10, 10, 10, 10);
  warningStack->setSpacing(8);
  warningStack->addWidget(warningText_);
  warningStack->addWidget(warningButtons_);
  warningStack->addWidget(overlapRow_);

  noteLabel_ = makeLabel({}, 12, Theme::hudTextSecondary(), 4);
  noteLabel_->setPreferredMaxLayoutWidth(308);
  sizeLabel_ = makeLabel({}, 12, Theme::hudText());
  sizeLabel_->setFont(Theme::monoFont(12));
  limitLabel_ = makeLabel(L10n::localized(QStringLiteral("Limit 60,000 px")), 12, Theme::hudTextSecondary());
  progress_ = new ProgressLine;
  progress_->setFixedHeight(6);

  autoButton_ = hudButton({}, RecPillButton::Kind::outline, 32, "scroll.auto", [this] { toggleAuto(); });
  autoButton_->setSymbolName(QStringLiteral("arrow.down"));
  addButton_ = hudButton({}, RecPillButton::Kind::outline, 32, "scroll.add", [this] { addFrame(); });
  cancelButton_ = hudButton(L10n::localized(QStringLiteral("Cancel")), RecPillButton::Kind::plain, 34, "scroll.cancel",
                            [this] { cancel(); });
  finishButton_ = hudButton(L10n::localized(QStringLiteral("Done · Enter")), RecPillButton::Kind::primary, 34,
                            "scroll.finish", [this] { finish(); });
  for (RecPillButton* button : {autoButton_, addButton_, cancelButton_, finishButton_}) button->setFixedWidth(150);

  // Layout: header, strip, preview beside the frames and the warning, the size, the commands.
  auto* panelStack = new QVBoxLayout(root_);
  panelStack->setContentsMargins(16, 16, 16, 16);
  panelStack->setSpacing(14);
  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  header->addWidget(titleLabel_);
  header->addStretch();
  header->addWidget(statusChip_);
  panelStack->addLayout(header);
  panelStack->addWidget(strip_);
  middleRow_ = new QHBoxLayout;
  middleRow_->setSpacing(14);
  middleRow_->addWidget(preview_);
  column_ = new QWidget;
  column_->setFixedWidth(198);
  auto* columnStack = new QVBoxLayout(column_);
  columnStack->setContentsMargins(0, 0, 0, 0);
  columnStack->setSpacing(10);
  columnStack->addWidget(frameScroll_, 10);
  columnStack->addWidget(warning_);
  columnStack->addStretch(1);
  middleRow_->addWidget(column_);
  panelStack->addLayout(middleRow_, 1);
  auto* sizeRow = new QHBoxLayout;
  sizeRow->setSpacing(8);
  sizeRow->addWidget(sizeLabel_);
  sizeRow->addStretch();
  sizeRow->addWidget(limitLabel_);
  auto* info = new QVBoxLayout;
  info->setSpacing(6);
  info->addWidget(noteLabel_);
  info->addLayout(sizeRow);
  info->addWidget(progress_);
  panelStack->addLayout(info);
  auto* grid = new QGridLayout;
  grid->setSpacing(8);
  grid->addWidget(autoButton_, 0, 0);
  grid->addWidget(addButton_, 0, 1);
  grid->addWidget(cancelButton_, 1, 0);
  grid->addWidget(finishButton_, 1, 1);
  panelStack->addLayout(grid);

  panel_ = new ScrollHUDPanel(QSize(340, 560), HUDPanel::statusBarLevel);
  panel_->setObjectName(QStringLiteral("scroll.hud"));
  panel_->setContentView(root_);
  panel_->onKey = [this](QKeyEvent* event) {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        finish();
        return true;
      case Qt::Key_Space:
        if (automatic_) toggleAuto();
        else addFrame();
        return true;
      case Qt::Key_Escape:
        cancel();
        return true;
      default:
        return false;
    }
  };
  maskView_ = new ScrollMaskView;
}

void ScrollCaptureController::placeHUD() {
  const QRectF area = ScreenGeometry::flipped(globalRegion(), ScreenGeometry::mainScreenHeight());
  QScreen* screen = QGuiApplication::screenAt(area.center().toPoint());
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRectF visible = screen ? QRectF(screen->availableGeometry()) : ScreenGeometry::flipped(screen_->frame, ScreenGeometry::mainScreenHeight());
  panel_->setGeometry(hudFrame(visible, area).toRect());
  if (mask_) {
    maskView_->panelFrame = QRectF(panel_->geometry().translated(-mask_->geometry().topLeft()));
    maskView_->update();
  }
}

void ScrollCaptureController::setShowsStrip(bool shows) {
  if (shows == showsStrip_) return;
  showsStrip_ = shows;
  // The hidden preview leaves the layout, with the spacing after the header, and the accessibility tree.
  strip_->setFixedHeight(shows ? 80 : 0);
  strip_->setVisible(shows);
  preview_->setFixedWidth(shows ? 0 : 96);
  preview_->setVisible(!shows);
  middleRow_->setSpacing(shows ? 0 : 14);
  column_->setFixedWidth(shows ? 308 : 198);
  warningText_->setPreferredMaxLayoutWidth(shows ? 288 : 178);
}

void ScrollCaptureController::refresh() {
  if (!stitched_) return;
  const ScrollStitchState& s = *stitched_;
  ActivityMonitor::shared().update(CaptureActivity{CaptureActivity::Scrolling{s.frameCount}});
  setShowsStrip(s.axis == ScrollAxis::horizontal);

  using Chip = ScrollStatusChip::Kind;
  if (problem_) statusChip_->set(L10n::localized(QStringLiteral("Needs attention")), Chip::warning);
  else if (automatic_) statusChip_->set(L10n::localized(QStringLiteral("Auto-scrolling")), Chip::active);
  else if (busy_) statusChip_->set(L10n::localized(QStringLiteral("Stitching…")), Chip::active);
  else if (reachedEnd_) statusChip_->set(L10n::localized(QStringLiteral("Reached the end")), Chip::neutral);
  else if (paused_) statusChip_->set(L10n::localized(QStringLiteral("Paused")), Chip::neutral);
  else statusChip_->set(L10n::localized(QStringLiteral("Manual")), Chip::neutral);

  std::vector<Row> rows{{frameTitle(1), L10n::localized(QStringLiteral("Start")), Row::Style::normal, false}};
  for (std::size_t i = 0; i < s.overlaps.size(); ++i) {
    const int n = int(i) + 2;
    if (busy_ && busyFrame_ && n >= *busyFrame_) break;
    rows.push_back({frameTitle(n), L10n::localized(QStringLiteral("Overlap %d%%"), {percentOf(s.overlaps[i])}),
                    s.overlaps[i] < 1.0 / 3 ? Row::Style::warning : Row::Style::normal, true});
  }
  if (busy_ && busyFrame_) {
    rows.push_back({frameTitle(*busyFrame_), L10n::localized(QStringLiteral("Stitching…")), Row::Style::active, false});
  }
  if (problem_ && problem_->kind == ProblemKind::noMatch) {
    rows.push_back({frameTitle(problem_->frame), L10n::localized(QStringLiteral("No match")), Row::Style::warning, false});
  }

  ScrollPreviewView* shown = s.axis == ScrollAxis::horizontal ? strip_ : preview_;
  shown->thumbnail = thumbnail_;
  shown->imageHeight = std::max(1, s.axis == ScrollAxis::horizontal ? s.image.width() : s.image.height());
  shown->bottoms = s.frameBottoms;
  shown->warningFrame = problem_ && problem_->kind == ProblemKind::lowOverlap ? std::optional(problem_->frame) : std::nullopt;
  shown->axis = s.axis;
  shown->setAccessibleName(L10n::localized(QStringLiteral("Live preview: %d frames stitched"), {s.frameCount}));
  shown->update();

  refreshWarning();
  refreshButtons();
  noteLabel_->setText(note_.value_or(QString()));
  noteLabel_->setVisible(note_.has_value());
  sizeLabel_->setText(Format::pixelSize(s.image.width(), s.image.height()) + QStringLiteral(" px"));
  progress_->setFraction(s.usage);
  progress_->barColor = s.usage > 0.9 ? Theme::hudCaution() : Theme::hudAccent();
  progress_->setAccessibleDescription(
      L10n::localized(QStringLiteral("%d%% of the size limit"), {percentOf(s.usage)}));
  progress_->update();
  refreshMask();

  frameScroll_->setMaximumHeight(ScrollFrameListView::contentHeight(rows.size()));
  frames_->setRows(std::move(rows));
}

QString ScrollCaptureController::problemText() const { return problem_ ? warningText_->text() : QString(); }

void ScrollCaptureController::refreshWarning() {
  const bool horizontal = stitched_->axis == ScrollAxis::horizontal;
  QString text;
  if (problem_) {
    switch (problem_->kind) {
      case ProblemKind::noMatch:
        text = coveredBy_ ? L10n::localized(QStringLiteral("A window from %@ is over the capture area. Move it, then Try Again."), {*coveredBy_})
                          : L10n::localized(QStringLiteral("Frame %d couldn't be matched reliably. Scroll less between frames, or enter the overlap."), {problem_->frame});
        retakeButton_->setTitle(L10n::localized(QStringLiteral("Try Again")));
        break;
      case ProblemKind::lowOverlap:
        // Scrolling on by hand adds nothing while the warning stands, so it names what does.
        text = L10n::localized(QStringLiteral("Frame %d overlaps less than a third and may be misaligned. Retake this "
                                              "frame or add the next one with Add Frame, or enter the overlap."),
                               {problem_->frame});
        retakeButton_->setTitle(L10n::localized(QStringLiteral("Retake This Frame")));
        break;
      case ProblemKind::limit:
        text = horizontal ? L10n::localized(QStringLiteral("The capture reached the 60,000 px width or 100-megapixel limit. Finish to keep it."))
                          : StitchError{StitchError::Kind::limitReached}.message();
        break;
      case ProblemKind::sizeChanged:
        text = StitchError{StitchError::Kind::sizeMismatch}.message();
        break;
      case ProblemKind::captureFailed:
        // The screen needs no permission on X11: the sentence names no setting.
        text = L10n::localized(QStringLiteral("The screen couldn't be captured. Try again."));
        retakeButton_->setTitle(L10n::localized(QStringLiteral("Try Again")));
        break;
    }
  }
  warningText_->setText(text);
  const bool wasHidden = warning_->isHidden();
  warning_->setVisible(problem_.has_value());
  if (problem_ && wasHidden && warning_->window()->isVisible()) RecordingMotion::appear(warning_, std::nullopt, 4, 1, 0.24);

  const bool fixable = problem_ && (problem_->kind == ProblemKind::noMatch || problem_->kind == ProblemKind::lowOverlap);
  const bool retakeShown = fixable || (problem_ && problem_->kind == ProblemKind::captureFailed);
  const bool overlapShown = fixable && !editingOverlap_;
  retakeButton_->setVisible(retakeShown);
  overlapButton_->setVisible(overlapShown);
  warningButtons_->setVisible(retakeShown || overlapShown);
  const int limit = showsStrip_ ? 288 : 178;
  const int needed = (retakeShown ? retakeButton_->sizeHint().width() : 0) +
                     (overlapShown ? overlapButton_->sizeHint().width() : 0) + (retakeShown && overlapShown ? 6 : 0);
  warningButtonsLayout_->setDirection(needed > limit ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  overlapRow_->setVisible(editingOverlap_);
  for (RecPillButton* button : {retakeButton_, overlapButton_, overlapApply_}) button->setEnabled(!busy_);
  overlapField_->setPlaceholderText(L10n::localized(QStringLiteral("1–%d px"), {frameLength() - 1}));
}

void ScrollCaptureController::refreshButtons() {
  const bool final = problem_ && (problem_->kind == ProblemKind::limit || problem_->kind == ProblemKind::sizeChanged);
  if (automatic_) {
    autoButton_->setTitle(L10n::localized(QStringLiteral("Pause Auto-Scroll")));
    if (autoButton_->sizeHint().width() > 162) autoButton_->setTitle(L10n::localized(QStringLiteral("Pause")));
    autoButton_->setSymbolName(QStringLiteral("pause.fill"));
  } else {
    autoButton_->setTitle(L10n::localized(QStringLiteral("Auto-Scroll")));
    autoButton_->setSymbolName(motionAxis() == ScrollAxis::horizontal ? QStringLiteral("arrow.right")
                                                                      : QStringLiteral("arrow.down"));
  }
  autoButton_->setEnabled(!final && !finishWhenIdle_);
  addButton_->setTitle(L10n::localized(QStringLiteral("Add Frame · Space")));
  if (addButton_->sizeHint().width() > 162) addButton_->setTitle(L10n::localized(QStringLiteral("Add Frame")));
  addButton_->setEnabled(!busy_ && !automatic_ && !final && !finishWhenIdle_);
  finishButton_->setEnabled(!finishWhenIdle_);
}

void ScrollCaptureController::refreshMask() {
  const ScrollStitchState& s = *stitched_;
  std::optional<ScrollMaskView::Hint> hint;
  if (automatic_) hint = ScrollMaskView::Hint::scrolling;
  else if (!problem_ && !reachedEnd_) hint = ScrollMaskView::Hint::addFrame;
  const bool vertical = s.axis == ScrollAxis::vertical;
  const double perPoint = std::max(1.0, vertical ? s.image.width() / std::max(region_.width(), 1.0)
                                                 : s.image.height() / std::max(region_.height(), 1.0));
  const double header = s.frameCount > 1 ? s.header / perPoint : 0;
  const double footer = s.frameCount > 1 ? s.footer / perPoint : 0;
  const ScrollAxis axis = displayAxis().value_or(ScrollAxis::vertical);
  ScrollMaskView& m = *maskView_;
  if (m.hint == hint && m.problem == problem_.has_value() && m.headerHeight == header && m.footerHeight == footer &&
      m.axis == axis) {
    return;
  }
  if (m.hint != hint || m.axis != axis) RecordingMotion::crossFade(&m, 0.18);
  m.hint = hint;
  m.problem = problem_.has_value();
  m.headerHeight = header;
  m.footerHeight = footer;
  m.axis = axis;
  m.update();
  if (mask_) mask_->refreshShape();
}

}  // namespace pictavo
