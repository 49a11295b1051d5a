#include "editor/window/editor_info_pane.h"

#include "capture/delivery/capture_actions.h"
#include "capture/store/capture_store.h"
#include "editor/window/editor_canvas.h"
#include "editor/window/pane_scroll.h"
#include "foundation/clipboard/clipboard_hand_over.h"
#include "foundation/format/format.h"
#include "editor/window/editor_text.h"
#include "foundation/l10n/l10n.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/fields/themed_fields.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/surfaces/card_view.h"
#include "foundation/widgets/surfaces/themed_scroll_bars.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pictavo {
namespace {

QString pixels(double width, double height) {
  return Format::pixelSize(static_cast<std::int64_t>(std::llround(width)), static_cast<std::int64_t>(std::llround(height))) +
         QStringLiteral(" px");
}

}  // namespace

EditorInfoPane::EditorInfoPane(EditorCanvas& canvas, QWidget* parent) : QWidget(parent), canvas_(canvas) {
  auto* titleField = new ThemedLineEdit;
  titleField->setFill(Theme::controlSurface());
  titleField_ = titleField;
  titleField_->setFont(Theme::font(13));
  titleField_->setAccessibleName(editorText("Title"));
  titleField_->setObjectName(QStringLiteral("editor.info.title"));
  connect(titleField_, &QLineEdit::editingFinished, this, [this] { commitTitle(); });

  auto* gridHolder = new QWidget;
  grid_ = new QGridLayout(gridHolder);
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setVerticalSpacing(8);
  grid_->setHorizontalSpacing(12);

  textView_ = new QPlainTextEdit;
  useThemedScrollBars(textView_);
  textView_->setReadOnly(true);
  textView_->setFont(Theme::font(12));
  textView_->setFrameShape(QFrame::NoFrame);
  textView_->setAccessibleName(editorText("Recognized Text"));
  textView_->setObjectName(QStringLiteral("editor.info.text"));
  textView_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
  textCard_ = new CardView(Theme::fillSecondary(), std::nullopt, 8);
  textCard_->setObjectName(QStringLiteral("editor.info.textCard"));
  textCard_->setFixedHeight(180);
  auto* cardFill = new QVBoxLayout(textCard_);
  cardFill->setContentsMargins(6, 6, 6, 6);
  cardFill->addWidget(textView_);
  textLine_ = new CardView(Theme::separator(), std::nullopt, 0);
  textLine_->setFixedHeight(1);

  noText_ = makeLabel(editorText("No text has been recognized yet. Pictavo reads text in the background after each save."), 12,
                      Theme::textSecondary(), 4);
  noText_->setPreferredMaxLayoutWidth(260);
  copyText_ = new OBButton(editorText("Copy Text"), OBButton::Style::secondary, OBButton::Size::small, QStringLiteral("doc.on.doc"));
  copyText_->setObjectName(QStringLiteral("editor.info.copyText"));
  connect(copyText_, &QAbstractButton::clicked, this, [this] { copyRecognizedText(); });
  reveal_ = new OBButton(editorText("Show in Folder"), OBButton::Style::link, OBButton::Size::small, QStringLiteral("folder"));
  reveal_->setObjectName(QStringLiteral("editor.info.reveal"));
  connect(reveal_, &QAbstractButton::clicked, this, [this] { revealInFolder(); });

  textHeader_ = new QWidget;
  auto* header = new QHBoxLayout(textHeader_);
  header->setContentsMargins(0, 0, 0, 0);
  header->setSpacing(8);
  header->addWidget(makeLabel(editorText("Recognized Text"), 13, Theme::textPrimary(), 1, false, Theme::FontWeight::bold));
  header->addStretch(1);
  header->addWidget(copyText_);

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(10);
  column->addWidget(makeLabel(editorText("Title"), 12, Theme::textSecondary()));
  column->addWidget(titleField_);
  column->addSpacing(6);
  column->addWidget(gridHolder);
  column->addSpacing(6);
  column->addWidget(textLine_);
  column->addSpacing(6);
  column->addWidget(textHeader_);
  column->addWidget(textCard_);
  column->addWidget(noText_);
  column->addWidget(reveal_, 0, Qt::AlignLeft);
  column->addStretch(1);

  fillPaneWithScrollingBody(this, body);
  refresh();
}

void EditorInfoPane::setHistoryCapture(bool historyCapture) {
  historyCapture_ = historyCapture;
  if (!historyCapture_) entry_.reset();
  refresh();
}

void EditorInfoPane::reloadEntry() {
  const QUuid id = canvas_.document().id;
  entry_.reset();
  if (historyCapture_) entry_ = readEntry ? readEntry(id) : CaptureStore::shared().entry(id);
  refresh();
}

void EditorInfoPane::refresh() {
  const CaptureDocument& document = canvas_.document();
  if (!titleField_->hasFocus()) titleField_->setText(document.title);

  facts_.clear();
  facts_.emplace_back(editorText("Type"), document.kind ? title(*document.kind) : editorText("Screenshot"));
  facts_.emplace_back(editorText("Source"), document.sourceApp.value_or(QStringLiteral("—")));
  const QSize output = document.outputPixelSize();
  facts_.emplace_back(editorText("Export Size"), pixels(output.width(), output.height()));
  const double scale = document.pixelScale();
  facts_.emplace_back(editorText("Original"), pixels(document.logicalSize.width() * scale, document.logicalSize.height() * scale));
  facts_.emplace_back(editorText("Created"), Format::dateTime(document.createdAt));
  facts_.emplace_back(editorText("Annotations"), QString::number(document.annotations.size()));
  if (document.frameCount) facts_.emplace_back(editorText("Frames"), QString::number(*document.frameCount));
  showFacts();

  titleField_->setReadOnly(!historyCapture_);
  titleField_->setFrame(historyCapture_);
  const bool found = entry_ && entry_->id == document.id;
  const QString text = found ? entry_->recognizedText.trimmed() : QString();
  // Setting the same text again would scroll the reader back to the top and drop the selection.
  if (textView_->toPlainText() != text) textView_->setPlainText(text);
  textLine_->setVisible(historyCapture_);
  textHeader_->setVisible(historyCapture_);
  textCard_->setVisible(!text.isEmpty());
  noText_->setVisible(historyCapture_ && text.isEmpty());
  copyText_->setEnabled(!text.isEmpty());
  reveal_->setVisible(found);
}

void EditorInfoPane::showFacts() {
  const bool sameRows = std::ranges::equal(facts_, factNames_, {}, &std::pair<QString, QString>::first);
  if (sameRows) {
    for (std::size_t row = 0; row < facts_.size(); ++row) factValues_[row]->setText(facts_[row].second);
    return;
  }
  while (QLayoutItem* item = grid_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  factNames_.clear();
  factValues_.clear();
  int row = 0;
  for (const auto& [name, value] : facts_) {
    grid_->addWidget(makeLabel(name, 12, Theme::textSecondary()), row, 0, Qt::AlignLeft);
    Label* shown = makeLabel(value, 12, Theme::textPrimary(), 1, true);
    grid_->addWidget(shown, row++, 1);
    factNames_.push_back(name);
    factValues_.push_back(shown);
  }
}

void EditorInfoPane::commitTitle() {
  if (!historyCapture_) return;
  const QString title = titleField_->text().trimmed();
  const QString current = canvas_.document().title;
  if (title.isEmpty()) return titleField_->setText(current);
  if (title != current && onRename) onRename(title);
}

void EditorInfoPane::copyRecognizedText() {
  const QString text = textView_->toPlainText();
  if (text.isEmpty()) return;
  ClipboardHandOver::putText(text);
  Toast::show(editorText("Text copied"), std::nullopt, QStringLiteral("checkmark"));
}

void EditorInfoPane::revealInFolder() { CaptureActions::reveal(canvas_.document().id, CaptureStore::shared()); }

}  // namespace pictavo
