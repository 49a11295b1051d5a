#include "capture/overlay/toolbar/overlay_toolbar_view.h"

#include "capture/overlay/hud/overlay_hud_bar.h"
#include "capture/overlay/style/overlay_style.h"
#include "capture/overlay/style/overlay_surface_effect.h"
#include "capture/overlay/style/recording_bar_style.h"
#include "capture/overlay/style/recording_motion.h"
#include "capture/overlay/toolbar/overlay_toolbar_delegate.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/accessibility/accessible_element.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace pictavo {

namespace {

using Kind = OverlayHUDButton::Kind;

// The attention dot on the spoken-labels button.
class AttentionDot : public QWidget {
 public:
  explicit AttentionDot(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath oval;
    oval.addEllipse(QRectF(rect()));
    painter.fillPath(oval, Theme::warning().resolve(Appearance{.dark = true}));
  }
};

// Blur and spotlight have no symbol of their own in the bundled set.
QString toolSymbol(AnnotationTool tool) {
  if (tool == AnnotationTool::blur) return QStringLiteral("drop.fill");
  if (tool == AnnotationTool::spotlight) return QStringLiteral("target");
  return AnnotationTools::symbolName(tool);
}

// The case name of a tool, for its button's identifier.
QString toolCaseName(AnnotationTool tool) {
  static const char* const names[] = {"rectangle", "ellipse", "arrow", "brush", "mosaic", "text",
                                      "step", "highlighter", "blur", "spotlight", "line", "image"};
  return QString::fromLatin1(names[rawValue(tool)]);
}

// The pre-built bar and the interface language it was built under. Kept until handed out.
struct ReusableSlot {
  QPointer<OverlayToolbarView> bar;
  QString language;
};

ReusableSlot& reusableSlot() {
  static ReusableSlot slot;
  return slot;
}

}  // namespace

OverlayToolbarView::OverlayToolbarView(QWidget* parent)
    : QWidget(parent),
      selectedColor_(Theme::annotationPalette().front().color),
      colorSettings_(&AppSettings::shared()),
      mainBar_(new OverlayHUDBar(this)),
      styleBar_(new OverlayHUDBar(this)) {
  forceAppearance(this, Appearance{.dark = true});
  setAccessibleRole(this, QAccessible::ToolBar);
  setAccessibleName(L10n::localized(QStringLiteral("Annotation Tools")));
  setIdentifier(this, QStringLiteral("overlay.toolbar"));
  mainBar_->resize(0, mainBarHeight);
  styleBar_->resize(0, styleBarHeight);
  mainBar_->applyFloatingStyle(20);
  styleBar_->applyFloatingStyle(18);
  // The view casts the shadow of both strips: theirs would be cut off at the view's edges.
  for (OverlayHUDBar* strip : {mainBar_, styleBar_}) OverlaySurfaceEffect::of(strip)->setShadow(std::nullopt);
  RecordingBarStyle::applyHUDShadow(this, 20);
  setIdentifier(styleBar_, QStringLiteral("overlay.styleBar"));
  setAccessibleRole(styleBar_, QAccessible::Grouping);
  styleBar_->setAccessibleName(L10n::localized(QStringLiteral("Style")));
  buildMainButtons();
  buildStyleButtons();
  spokenLabelsDot_ = new AttentionDot(spokenLabelsButton_);
  spokenLabelsDot_->hide();
  layoutBars();
}

std::unique_ptr<OverlayToolbarView> OverlayToolbarView::reusable() {
  ReusableSlot& slot = reusableSlot();
  std::unique_ptr<OverlayToolbarView> held(slot.bar.data());
  slot.bar = nullptr;
  if (held && slot.language == L10n::appLanguage()) return held;
  return std::make_unique<OverlayToolbarView>();
}

void OverlayToolbarView::prewarm() {
  ReusableSlot& slot = reusableSlot();
  if (slot.bar && slot.language == L10n::appLanguage()) return;
  delete slot.bar.data();
  slot.bar = new OverlayToolbarView;
  slot.language = L10n::appLanguage();
}

bool OverlayToolbarView::isPrewarmed() {
  const ReusableSlot& slot = reusableSlot();
  return slot.bar && slot.language == L10n::appLanguage();
}

OverlayHUDButton* OverlayToolbarView::makeButton(Kind kind, const std::optional<QString>& symbol, const QString& label,
                                                 const QString& identifier, const std::optional<QString>& shortcut) {
  auto* button = new OverlayHUDButton(kind, symbol, QString(), label, identifier, this);
  button->hide();
  button->setShortcut(shortcut);
  button->setToolTip(QString());
  button->setAnimatesStates(true);
  QPointer<OverlayToolbarView> bar(this);
  button->setOnHover([bar](OverlayHUDButton* b, bool hovering) {
    if (bar) bar->hover(b, hovering);
  });
  return button;
}

void OverlayToolbarView::buildMainButtons() {
  for (AnnotationTool tool : AnnotationTools::toolbarOrder()) {
    auto* button = makeButton(Kind::icon, toolSymbol(tool), title(tool),
                              QStringLiteral("overlay.tool.") + toolCaseName(tool),
                              AnnotationTools::keyLetter(tool));
    button->setTag(rawValue(tool));
    connect(button, &QAbstractButton::clicked, this, [this, button] {
      const auto tool = enumFromRaw<AnnotationTool>(button->tag());
      if (!tool) return;
      setSelectedTool(selectedTool_ == tool ? std::nullopt : tool);
    });
    toolButtons_[tool] = button;
  }
  const auto action = [this](const char* symbol, const char* label, const char* identifier,
                             std::optional<QString> shortcut, std::function<void(OverlayToolbarDelegate&)> onClick) {
    auto* button = makeButton(Kind::icon, QString::fromLatin1(symbol), L10n::localized(QString::fromUtf8(label)),
                              QString::fromLatin1(identifier), shortcut);
    connect(button, &QAbstractButton::clicked, this, [this, onClick] { report(onClick); });
    return button;
  };
  using D = OverlayToolbarDelegate;
  undoButton_ = action("arrow.uturn.backward", "Undo", "overlay.undo", QStringLiteral("Ctrl+Z"), [](D& d) { d.toolbarDidUndo(); });
  redoButton_ = action("arrow.uturn.forward", "Redo", "overlay.redo", QStringLiteral("Ctrl+Shift+Z"), [](D& d) { d.toolbarDidRedo(); });
  actionButtons_ = {
      action("text.viewfinder", "Recognize Text & QR Codes", "overlay.recognizeText", std::nullopt,
             [](D& d) { d.toolbarDidRecognizeText(); }),
      action("pin", "Pin to Screen", "overlay.pin", std::nullopt, [](D& d) { d.toolbarDidPin(); }),
      action("wand.and.stars", "Beautify", "overlay.beautify", std::nullopt, [](D& d) { d.toolbarDidBeautify(); }),
      action("square.and.arrow.down", "Save", "overlay.save", QStringLiteral("Ctrl+S"), [](D& d) { d.toolbarDidSave(); }),
  };
  cancelButton_ = action("xmark", "Exit", "overlay.cancel", QStringLiteral("ESC"), [](D& d) { d.toolbarDidCancel(); });
  cancelButton_->setIconTint(OverlayStyle::cancelTint());
  doneButton_ = makeButton(Kind::done, QStringLiteral("checkmark"), L10n::localized(QStringLiteral("Done and Copy")),
                           QStringLiteral("overlay.done"), QStringLiteral("Enter"));
  connect(doneButton_, &QAbstractButton::clicked, this, [this] { reportFinish(doneButton_); });
  undoButton_->setEnabled(false);
  redoButton_->setEnabled(false);

  const QString start = L10n::localized(QStringLiteral("Start Scrolling Capture"));
  startScrollButton_ = new OverlayHUDButton(Kind::primaryText, QStringLiteral("arrow.down.to.line.compact"), start,
                                            start, QStringLiteral("overlay.scroll.start"), this);
  startScrollButton_->hide();
  startScrollButton_->setShortcut(QStringLiteral("Enter"));
  startScrollButton_->setAnimatesStates(true);
  startScrollButton_->setFillRadius(15);
  connect(startScrollButton_, &QAbstractButton::clicked, this, [this] { reportFinish(startScrollButton_); });
}

void OverlayToolbarView::report(const std::function<void(OverlayToolbarDelegate&)>& call) {
  if (delegate_) call(*delegate_);
}

void OverlayToolbarView::reportFinish(const OverlayHUDButton* button) {
  const bool shift = button->clickModifiers().testFlag(Qt::ShiftModifier);
  report([shift](OverlayToolbarDelegate& d) { d.toolbarDidFinish(shift); });
}

OverlayHUDButton* OverlayToolbarView::toolButton(AnnotationTool tool) const {
  const auto found = toolButtons_.find(tool);
  return found == toolButtons_.end() ? nullptr : found->second;
}

void OverlayToolbarView::setInsertsImage(bool inserts) {
  insertsImage_ = inserts;
  layoutBars();
}

void OverlayToolbarView::setLayout(Layout layout) {
  if (layout == layout_) return;
  layout_ = layout;
  layoutBars();
}

void OverlayToolbarView::setStyleTool(const std::optional<AnnotationTool>& tool) {
  if (tool == styleTool_) return;
  styleTool_ = tool;
  layoutBars();
}

void OverlayToolbarView::setStyleBarAbove(bool above) {
  if (above == styleBarAbove_) return;
  styleBarAbove_ = above;
  layoutBars();
}

void OverlayToolbarView::setSelectedTool(const std::optional<AnnotationTool>& tool) {
  selectedTool_ = tool;
  setStyleTool(tool);
  refreshSelection();
  report([&](OverlayToolbarDelegate& d) { d.toolbarDidSelectTool(tool); });
}

void OverlayToolbarView::setCanUndo(bool can) {
  canUndo_ = can;
  undoButton_->setEnabled(can);
}

void OverlayToolbarView::setCanRedo(bool can) {
  canRedo_ = can;
  redoButton_->setEnabled(can);
}

void OverlayToolbarView::hover(OverlayHUDButton* button, bool hovering) {
  if (!delegate_) return;
  std::optional<QRectF> rect;
  if (hovering) rect = QRectF(button->mapTo(this, QPoint(0, 0)), button->size());
  delegate_->toolbarDidHover(rect, button->label(), button->shortcut());
}

void OverlayToolbarView::place(OverlayHUDButton* button, OverlayHUDBar* strip, int& x, QSize iconSize, int spacing) {
  const QSize size = button->kind() == Kind::icon ? iconSize : button->naturalSize();
  if (button->kind() != Kind::swatch) button->setFillRadius(size.height() / 2.0);
  button->setParent(strip);
  button->setGeometry(x, (strip->height() - size.height()) / 2, size.width(), size.height());
  button->show();
  x += size.width() + spacing;
}

int OverlayToolbarView::layoutMainBar() {
  int x = 5;
  std::vector<double> dividers;
  const auto place = [&](OverlayHUDButton* button) { this->place(button, mainBar_, x, QSize(32, 30), 2); };
  const auto close = [&](int before, int after) {
    x += before;
    dividers.push_back(x);
    x += after;
  };
  if (layout_ == Layout::annotate) {
    for (AnnotationTool tool : AnnotationTools::toolbarOrder()) place(toolButtons_.at(tool));
    if (spokenLabels_) {
      place(spokenLabelsButton_);
      spokenLabelsDot_->setGeometry(spokenLabelsButton_->width() - 11, 4, 6, 6);
    }
    close(5, 8);
    place(undoButton_);
    place(redoButton_);
    close(5, 8);
    if (!insertsImage_) {
      for (auto* button : actionButtons_) place(button);
      close(5, 8);
    }
    place(cancelButton_);
    doneButton_->setLabel(L10n::localized(insertsImage_ ? QStringLiteral("Insert Screenshot") : QStringLiteral("Done and Copy")));
    place(doneButton_);
  } else {
    place(cancelButton_);
    close(4, 7);
    place(startScrollButton_);
  }
  mainBar_->setDividers(std::move(dividers));
  const int width = x - 2 + 5;
  mainBarSize_ = QSize(width, mainBarHeight);
  return width;
}

void OverlayToolbarView::layoutBars() {
  const bool styleWasShown = !styleBar_->isHidden() && isVisible();
  const auto previousStyleTool = shownStyleTool_;
  for (QObject* child : mainBar_->children())
    if (auto* button = qobject_cast<OverlayHUDButton*>(child)) button->hide();
  for (QObject* child : styleBar_->children())
    if (auto* button = qobject_cast<OverlayHUDButton*>(child)) button->hide();

  const int mainWidth = layoutMainBar();
  const int styleWidth = layout_ == Layout::scrolling || !styleTool_ ? 0 : fillStyleBar();
  styleBar_->setVisible(styleWidth > 0);
  shownStyleTool_ = styleWidth > 0 ? styleTool_ : std::nullopt;
  if (styleWidth > 0 && shownStyleTool_ != previousStyleTool) {
    if (styleWasShown) RecordingMotion::crossFade(styleBar_);
    else if (isVisible()) RecordingMotion::appear(styleBar_, std::nullopt, 0, 1, 0.16);
  }
  const int height = styleWidth > 0 ? mainBarHeight + barGap + styleBarHeight : mainBarHeight;
  resize(std::max(mainWidth, styleWidth), height);
  if (styleBarAbove_) {
    styleBar_->setGeometry(0, 0, styleWidth, styleBarHeight);
    mainBar_->setGeometry(0, height - mainBarHeight, mainWidth, mainBarHeight);
  } else {
    mainBar_->setGeometry(0, 0, mainWidth, mainBarHeight);
    styleBar_->setGeometry(0, mainBarHeight + barGap, styleWidth, styleBarHeight);
  }
  refreshSelection();
  update();
}

}  // namespace pictavo
