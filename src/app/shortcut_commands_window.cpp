#include "app/shortcut_commands_window.h"

#include "app/app_windows.h"
#include "app/shell_services.h"
#include "app/shell_text.h"
#include "foundation/clipboard/clipboard_hand_over.h"
#include "foundation/widgets/surfaces/themed_scroll_bars.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace pictavo {
namespace {

QPointer<ShortcutCommandsWindow>& shown() {
  static QPointer<ShortcutCommandsWindow> window;
  return window;
}

}  // namespace

ShortcutCommandsWindow::ShortcutCommandsWindow() : QWidget(nullptr, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(shellText("Keyboard Shortcuts"));
  setObjectName(QStringLiteral("shortcutCommands"));
  auto* layout = new QVBoxLayout(this);
  explanation_ = new QLabel(this);
  explanation_->setWordWrap(true);
  layout->addWidget(explanation_);
  text_ = new QPlainTextEdit(this);
  useThemedScrollBars(text_);
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  text_->setObjectName(QStringLiteral("shortcutCommands.text"));
  layout->addWidget(text_, 1);
  auto* buttons = new QDialogButtonBox(this);
  copy_ = buttons->addButton(shellText("Copy Commands"), QDialogButtonBox::AcceptRole);
  QPushButton* done = buttons->addButton(shellText("Done"), QDialogButtonBox::RejectRole);
  connect(copy_, &QPushButton::clicked, this, [this] {
    ClipboardHandOver::putText(commands());
    showToast({shellText("Copied"), shellText("Shortcut commands"), QStringLiteral("doc.on.doc")});
  });
  connect(done, &QPushButton::clicked, this, &QWidget::close);
  layout->addWidget(buttons);
  resize(720, 380);
}

ShortcutCommandsWindow* ShortcutCommandsWindow::present(const QString& explanation, const QString& commands) {
  if (!shown()) {
    shown() = new ShortcutCommandsWindow;
    AppWindows::shared().registerWindow(shown());
  }
  shown()->show(explanation, commands);
  return shown();
}

ShortcutCommandsWindow* ShortcutCommandsWindow::current() { return shown(); }

QString ShortcutCommandsWindow::commands() const { return text_->toPlainText(); }

void ShortcutCommandsWindow::show(const QString& explanation, const QString& commands) {
  explanation_->setText(explanation);
  text_->setPlainText(commands);
  QWidget::show();
  raise();
  activateWindow();
}

}  // namespace pictavo
