#include "capture/delivery/file_name_prompt.h"

#include "foundation/format/rounding.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "platform/dispatch/dispatch_queue.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace pictavo {
namespace {

// The question's window: Escape and the close button answer "keep" through `onCancel`.
class FileNamePanel final : public QWidget {
 public:
  std::function<void()> onCancel;

  FileNamePanel() : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(L10n::localized(QStringLiteral("Name This Screenshot")));
    setIdentifier(this, QStringLiteral("capture.fileName.panel"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::windowBackground().resolve(effectiveAppearance(this)));
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) {
      if (onCancel) onCancel();
      return;
    }
    QWidget::keyPressEvent(event);
  }
  void closeEvent(QCloseEvent* event) override {
    if (auto cancel = std::exchange(onCancel, {})) cancel();
    event->accept();
  }
};

void styleField(QLineEdit* field, const Appearance& appearance) {
  QPalette palette = field->palette();
  palette.setColor(QPalette::Base, Theme::controlSurface().resolve(appearance));
  palette.setColor(QPalette::Text, Theme::textPrimary().resolve(appearance));
  palette.setColor(QPalette::PlaceholderText, Theme::textSecondary().resolve(appearance));
  field->setPalette(palette);
}

void placeUnderPointer(QWidget* panel) {
  QScreen* screen = screenUnderPointer();
  if (!screen) return;
  const QRect visible = screen->availableGeometry();
  const QSize size = panel->size();
  // The bottom edge at 62 % of the visible height, counted from the bottom.
  const int x = roundAway(visible.center().x() + 0.5 - 0.5 * size.width());
  const int bottom = roundAway(visible.y() + visible.height() * (1 - 0.62));
  panel->move(x, bottom - size.height());
}

}  // namespace

FileNamePrompt& FileNamePrompt::shared() {
  static FileNamePrompt* prompt = new FileNamePrompt;
  return *prompt;
}

QString FileNamePrompt::message(const std::filesystem::path& folder, bool discardable) {
  QString name = QString::fromStdString(folder.filename().string());
  if (name.isEmpty()) name = QString::fromStdString(folder.string());
  return discardable ? L10n::localized(QStringLiteral("It's saved in “%@”. Cancel keeps it in History without saving "
                                                      "a file, and Discard deletes it."),
                                       {name})
                     : L10n::localized(QStringLiteral("It's saved in “%@”. Cancel keeps it in History without saving "
                                                      "a file."),
                                       {name});
}

void FileNamePrompt::ask(const QString& suggested, const std::filesystem::path& folder, bool discardable,
                         Answer answer) {
  waiting_.push_back({suggested, folder, discardable, std::move(answer)});
  showNext();
}

void FileNamePrompt::showNext() {
  if (answer_ || waiting_.empty()) return;
  Question question = std::move(waiting_.front());
  waiting_.pop_front();
  answer_ = std::move(question.answer);

  auto* panel = new FileNamePanel;
  panel->onCancel = [this] { finish(FileNameAnswer::keep()); };
  const Appearance appearance = effectiveAppearance(panel);

  Label* label = makeLabel(message(question.folder, question.discardable), 12, Theme::textSecondary(), 3);
  auto* field = new QLineEdit(question.suggested);
  field->setPlaceholderText(question.suggested);
  setIdentifier(field, QStringLiteral("capture.fileName"));
  field->setAccessibleName(L10n::localized(QStringLiteral("File name")));
  field->setFixedWidth(340);
  styleField(field, appearance);
  QObject::connect(field, &QLineEdit::returnPressed, this, [this] { save(); });

  auto* cancelButton = new OBButton(L10n::localized(QStringLiteral("Cancel")), OBButton::Style::secondary);
  setIdentifier(cancelButton, QStringLiteral("capture.fileName.cancel"));
  QObject::connect(cancelButton, &QAbstractButton::clicked, this, [this] { cancel(); });
  auto* saveButton = new OBButton(L10n::localized(QStringLiteral("Save")), OBButton::Style::primary);
  setIdentifier(saveButton, QStringLiteral("capture.fileName.save"));
  QObject::connect(saveButton, &QAbstractButton::clicked, this, [this] { save(); });

  QList<QWidget*> row;
  OBButton* discardButton = nullptr;
  if (question.discardable) {
    discardButton = new OBButton(L10n::localized(QStringLiteral("Discard")), OBButton::Style::dangerText);
    setIdentifier(discardButton, QStringLiteral("capture.fileName.discard"));
    discardButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    QObject::connect(discardButton, &QAbstractButton::clicked, this, [this] { discard(); });
    row << discardButton;
  }
  row << new Spacer << cancelButton << saveButton;
  StackView* buttons = hStack(row, 8);
  label->setPreferredMaxLayoutWidth(340);
  label->setFixedSize(340, label->heightForWidth(340));
  buttons->setFixedWidth(340);
  StackView* content = vStack({label, field, buttons}, 12, StackView::Alignment::trailing);
  pinEdges(content, panel, QMargins(20, 16, 20, 18));
  panel->resize(panel->sizeHint().expandedTo(content->sizeHint() + QSize(40, 34)));
  placeUnderPointer(panel);

  panel_ = panel;
  field_ = field;
  discardButton_ = discardButton;
  panel->show();
  showOnAllWorkspaces(panel);
  MainQueue::async([this, panel = QPointer<QWidget>(panel)] {
    if (!panel || panel_ != panel) return;
    panel->raise();
    panel->activateWindow();
    if (field_) {
      field_->setFocus();
      field_->selectAll();
    }
  });
}

void FileNamePrompt::finish(const FileNameAnswer& answer) {
  if (!answer_) return;
  Answer callback = std::exchange(answer_, {});
  if (panel_) {
    static_cast<FileNamePanel*>(panel_.data())->onCancel = {};
    panel_->close();
  }
  panel_ = nullptr;
  field_ = nullptr;
  discardButton_ = nullptr;
  callback(answer);
  showNext();
}

OBButton* FileNamePrompt::discardButton() const { return static_cast<OBButton*>(discardButton_.data()); }

void FileNamePrompt::save() {
  if (!field_) return;
  const QString trimmed = field_->text().trimmed();
  finish(FileNameAnswer::name(trimmed.isEmpty() ? field_->placeholderText() : trimmed));
}

void FileNamePrompt::cancel() { finish(FileNameAnswer::keep()); }

void FileNamePrompt::discard() { finish(FileNameAnswer::discard()); }

}  // namespace pictavo
