// Keys and colour picking on ScreenshotCanvasModel.
#include "capture/session/model/overlay_color_text.h"
#include "capture/session/model/screenshot_canvas_model.h"
#include "foundation/clipboard/clipboard_hand_over.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"

#include <QClipboard>
#include <QGuiApplication>

#include <array>
#include <chrono>

namespace pictavo {

namespace {

constexpr std::chrono::milliseconds copiedTextDuration{1400};
constexpr double nudgeStep = 1;
constexpr double shiftedNudgeStep = 10;

// X key codes of the letter keys on a US layout (evdev), a to z.
constexpr std::array<std::uint32_t, 26> usLetterKeyCodes{38, 56, 54, 40, 26, 41, 42, 43, 31, 44, 45, 46, 58,
                                                         57, 32, 33, 24, 27, 39, 28, 30, 55, 25, 53, 29, 52};

}  // namespace

std::optional<QChar> shortcutCharacter(const KeyEvent& event) {
  const QString lower = event.characters.toLower();
  if (lower.size() == 1 && lower[0].unicode() < 128) return lower[0];
  for (std::size_t i = 0; i < usLetterKeyCodes.size(); ++i) {
    if (usLetterKeyCodes[i] == event.nativeKeyCode) return QChar(char16_t(u'a' + i));
  }
  return std::nullopt;
}

void ScreenshotCanvasModel::keyDown(const KeyEvent& event) {
  const bool shift = event.modifierFlags & CanvasModifier::shift;
  if (event.key == CanvasKey::escape && chrome_.menus) {
    if (chrome_.menus->delayMenuFrame()) {
      chrome_.menus->closeDelayMenu();
      if (chrome_.refresh) chrome_.refresh->updateOverlay(false);
      return;
    }
    if (chrome_.menus->sizeMenuFrame()) {
      chrome_.menus->closeSizeMenu();
      return;
    }
  }
  if (isEditingText()) {
    if (event.key == CanvasKey::escape) commitTextEditing();
    return;
  }
  const double step = shift ? shiftedNudgeStep : nudgeStep;
  switch (event.key) {
    case CanvasKey::returnKey:
    case CanvasKey::enter:
      finishesWithoutBeautify_ = shift;
      confirmByReturn();
      return;
    case CanvasKey::tab:
      if (!isSelectionLocked_) cycleMode(shift);
      return;
    case CanvasKey::space:
      if (std::holds_alternative<CanvasDrag::CreatingSelection>(dragMode_)) spaceHeld_ = true;
      return;
    case CanvasKey::delete_:
    case CanvasKey::forwardDelete:
      if (isSelectionLocked_) deleteSelectedAnnotation();
      return;
    case CanvasKey::escape:
      if (delegate_) delegate_->canvasDidCancel();
      return;
    case CanvasKey::left: nudge(-step, 0); return;
    case CanvasKey::right: nudge(step, 0); return;
    case CanvasKey::down: nudge(0, -step); return;
    case CanvasKey::up: nudge(0, step); return;
    default:
      break;
  }
  if (!handleCharacter(event) && chrome_.refresh) chrome_.refresh->passKeyOn();
}

void ScreenshotCanvasModel::confirmByReturn() {
  if (isSelectionLocked_) {
    confirmSelection();
    return;
  }
  switch (mode_) {
    case CaptureMode::window: {
      const auto target = hoveredWindow_ ? hoveredWindow_ : window(mouseLocation_);
      if (target && delegate_) delegate_->canvasDidPickWindow(*target);
      return;
    }
    case CaptureMode::colorPicker:
      pickColor(mouseLocation_, true);
      return;
    case CaptureMode::fullscreen:
      selectionRect_ = bounds();
      isSelectionLocked_ = true;
      confirmSelection();
      return;
    default:
      break;
  }
  if (const auto preview = presetPreviewRect()) {
    selectionRect_ = *preview;
    selectedWindow_.reset();
    isSelectionLocked_ = true;
    confirmSelection();
    return;
  }
  if (!hoveredWindow_) return;
  selectionRect_ = hoveredWindow_->frame;
  selectedWindow_ = hoveredWindow_->windowID != 0 ? hoveredWindow_ : std::nullopt;
  isSelectionLocked_ = true;
  if (mode_ == CaptureMode::text) {
    recognizeText();
  } else {
    confirmSelection();
  }
}

// True when the canvas took the key.
bool ScreenshotCanvasModel::handleCharacter(const KeyEvent& event) {
  const std::uint64_t flags = event.modifierFlags;
  if ((flags & CanvasModifier::command) && handleCommandKey(event)) return true;
  const auto c = shortcutCharacter(event);
  if ((flags & (CanvasModifier::command | CanvasModifier::option | CanvasModifier::control)) || !c) return false;
  if (*c == u'c' && !isSelectionLocked_ && (showsLoupe() || mode_ == CaptureMode::colorPicker)) {
    pickColor(mouseLocation_, mode_ == CaptureMode::colorPicker);
    return true;
  }
  if (!isSelectionLocked_ || mode_ == CaptureMode::scrolling || mode_ == CaptureMode::text || !isDragNone()) {
    return false;
  }
  if (*c == u'[' || *c == u']') {
    stepStyle(*c == u']');
    return true;
  }
  if (c->isDigit()) {
    const int digit = c->digitValue();
    if (digit >= 1 && digit <= int(Theme::annotationPalette().size())) return applyPaletteDigit(digit);
  }
  for (AnnotationTool tool : allCases<AnnotationTool>()) {
    if (AnnotationTools::keyLetter(tool) == QString(*c)) {
      if (chrome_.toolbar) chrome_.toolbar->setSelectedTool(tool);
      return true;
    }
  }
  return false;
}

bool ScreenshotCanvasModel::applyPaletteDigit(int digit) {
  const auto styleTool = chrome_.toolbar ? chrome_.toolbar->styleTool() : std::nullopt;
  if (!AnnotationTools::usesColor(styleTool)) {
    if (chrome_.refresh) chrome_.refresh->beep();
    return true;
  }
  const Theme::PaletteEntry& entry = Theme::annotationPalette()[digit - 1];
  if (chrome_.toolbar) chrome_.toolbar->setSelectedColor(entry.color);
  applyColor(RgbaColor::fromQColor(entry.color));
  if (chrome_.refresh) {
    chrome_.refresh->redraw();
    chrome_.refresh->announce(entry.name);
  }
  return true;
}

bool ScreenshotCanvasModel::handleCommandKey(const KeyEvent& event) {
  const std::uint64_t flags = event.modifierFlags;
  if (isEditingText() ||
      (flags & (CanvasModifier::control | CanvasModifier::option))) {
    return false;
  }
  const auto c = shortcutCharacter(event);
  if (!c) return false;
  const bool shift = flags & CanvasModifier::shift;
  if (*c == u'z') {
    if (shift) {
      redo();
    } else {
      undo();
    }
    return true;
  }
  if (!isSelectionLocked_) return false;
  if (*c == u's') {
    saveSelection();
    return true;
  }
  if (*c == u'c') {
    confirmSelection();
    return true;
  }
  if (*c == u'd' && !shift) {
    duplicateSelectedAnnotation();
    return true;
  }
  return false;
}

void ScreenshotCanvasModel::keyUp(const KeyEvent& event) {
  if (event.key == CanvasKey::space) {
    spaceHeld_ = false;
    return;
  }
  if (chrome_.refresh) chrome_.refresh->passKeyOn();
}

void ScreenshotCanvasModel::flagsChanged(const KeyEvent& event) {
  const bool shiftKey = event.key == CanvasKey::leftShift || event.key == CanvasKey::rightShift;
  if (shiftKey && (event.modifierFlags & CanvasModifier::shift) && isDragNone() && !isSelectionLocked_ &&
      showsLoupe()) {
    colorFormat_ = (colorFormat_ + 1) % OverlayColorText::formatCount;
    settings_.setColorFormat(colorFormat_);
    if (chrome_.refresh) chrome_.refresh->updateOverlay(false);
  }
  if (chrome_.refresh) chrome_.refresh->passKeyOn();
}

void ScreenshotCanvasModel::stepStyle(bool up) {
  if (!chrome_.toolbar) return;
  const auto index = !selectedTool() ? selectedIndex() : std::nullopt;
  const int d = up ? 1 : -1;
  if (chrome_.toolbar->showsSizes()) {
    const StrokeSize current = index ? annotations_.at(*index).size : chrome_.toolbar->selectedSize();
    if (const auto next = enumFromRaw<StrokeSize>(rawValue(current) + d)) {
      chrome_.toolbar->setSelectedSize(*next);
      applySize(*next);
      if (chrome_.refresh) chrome_.refresh->announce(title(*next));
      return;
    }
  } else if (chrome_.toolbar->showsStrength()) {
    const RedactionStrength current = index ? annotations_.at(*index).strength : chrome_.toolbar->strength();
    if (const auto next = enumFromRaw<RedactionStrength>(rawValue(current) + d)) {
      chrome_.toolbar->setStrength(*next);
      applyStrength(*next);
      if (chrome_.refresh) chrome_.refresh->announce(title(*next));
      return;
    }
  }
  if (chrome_.refresh) chrome_.refresh->beep();
}

bool ScreenshotCanvasModel::showsLoupe() const {
  if (!mouseInside_ || screenImage_.isNull() || isAwaitingScreenImage_) return false;
  if (chrome_.menus && (chrome_.menus->delayMenuFrame() || chrome_.menus->sizeMenuFrame())) return false;
  if (mode_ != CaptureMode::area && mode_ != CaptureMode::text && mode_ != CaptureMode::scrolling &&
      mode_ != CaptureMode::colorPicker) {
    return false;
  }
  if (std::holds_alternative<CanvasDrag::MovingSelection>(dragMode_)) return false;
  if (isIdle() && chrome_.menus && chrome_.menus->chromeContains(mouseLocation_)) return false;
  return !isSelectionLocked_ || isCreatingOrResizing();
}

void ScreenshotCanvasModel::pickColor(QPointF point, bool finish) {
  if (isAwaitingScreenImage_) {
    actionAwaitingImage_ = [this, point, finish] { pickColor(point, finish); };
    if (isLive_ && delegate_) delegate_->canvasNeedsLiveImage(*this, true);
    return;
  }
  const QPoint at = pixel(point);
  const auto read = OverlayColorText::pixel(screenImage_, at.x(), at.y());
  if (!read) return;
  const QString text = OverlayColorText::text(read->red, read->green, read->blue, colorFormat_);
  ClipboardHandOver::putText(text);
  settings_.addRecentColor(OverlayColorText::text(read->red, read->green, read->blue, 0));
  if (finish) {
    if (delegate_) delegate_->canvasDidCancel();
    if (chrome_.refresh) {
      chrome_.refresh->showToast(L10n::localized(QStringLiteral("Copied %@"), {text}), QStringLiteral("eyedropper"));
    }
    return;
  }
  copiedText_ = text;
  if (cancelCopiedTimer_) cancelCopiedTimer_();
  if (chrome_.timers) {
    cancelCopiedTimer_ = chrome_.timers->schedule(copiedTextDuration, [this] {
      copiedText_.reset();
      if (chrome_.refresh) chrome_.refresh->updateOverlay(false);
    });
  }
  if (chrome_.refresh) chrome_.refresh->updateOverlay(false);
}

}  // namespace pictavo
