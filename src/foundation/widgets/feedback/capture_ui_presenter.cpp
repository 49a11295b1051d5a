#include "foundation/widgets/feedback/capture_ui_presenter.h"

#include "foundation/widgets/feedback/notice_center.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include <memory>

namespace pictavo {

Notice noticeFor(const CaptureNotice& notice) {
  Notice card;
  card.style = notice.style == CaptureNotice::Style::permission ? Notice::Style::permission : Notice::Style::error;
  card.title = notice.title;
  card.message = notice.message;
  for (const auto& action : notice.actions) card.actions.push_back({action.title, action.isPrimary, action.handler});
  card.autoDismiss = notice.autoDismiss;
  card.key = notice.key;
  return card;
}

namespace {
// A title bar's buttons and margins beside its text.
constexpr int titleBarAllowance = 140;

// The warning alert both forms show; its first button is the destructive one.
std::unique_ptr<QMessageBox> destructiveConfirmation(const QString& title, const QString& message,
                                                     const QString& confirmTitle, const QString& cancelTitle) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Warning, title, title);
  box->setInformativeText(message);
  box->addButton(confirmTitle, QMessageBox::DestructiveRole);
  QPushButton* cancel = box->addButton(cancelTitle, QMessageBox::RejectRole);
  box->setDefaultButton(cancel);
  box->setEscapeButton(cancel);
  // The stock box sizes itself by its wrapped texts alone and can come out too narrow for its own title, which
  // the window manager then cuts ("Delete… ictavo"): room for the title as the title bar shows it, and its buttons.
  if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
    const QString shown = title + QStringLiteral(" \u2014 ") + QGuiApplication::applicationDisplayName();
    QFont bold = box->font();
    bold.setBold(true);
    const int width = QFontMetrics(bold).horizontalAdvance(shown) + titleBarAllowance;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
  box->setWindowModality(Qt::ApplicationModal);
  return box;
}

bool chosen(const QMessageBox& box) {
  return box.clickedButton() && box.buttonRole(box.clickedButton()) == QMessageBox::DestructiveRole;
}

}  // namespace

bool runDestructiveConfirmation(const QString& title, const QString& message, const QString& confirmTitle,
                                const QString& cancelTitle) {
  const std::unique_ptr<QMessageBox> box = destructiveConfirmation(title, message, confirmTitle, cancelTitle);
  box->show();
  box->raise();
  box->activateWindow();
  box->exec();
  return chosen(*box);
}

void openDestructiveConfirmation(const QString& title, const QString& message, const QString& confirmTitle,
                                 const QString& cancelTitle, std::function<void(bool)> answered) {
  QMessageBox* box = destructiveConfirmation(title, message, confirmTitle, cancelTitle).release();
  box->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(box, &QMessageBox::finished, box, [box, answered = std::move(answered)](int) {
    if (answered) answered(chosen(*box));
  });
  // Application-modal as the blocking form, but shown: the answer comes from the main loop.
  box->show();
  box->raise();
  box->activateWindow();
}

CaptureUI::Presenter widgetPresenter(std::function<void(const PermissionPromptRequest&)> permissionPrompt,
                                     std::function<void(const PlatformError&)> report) {
  CaptureUI::Presenter presenter;
  presenter.showNotice = [](const CaptureNotice& notice) { NoticeCenter::shared().show(noticeFor(notice)); };
  presenter.confirm = runDestructiveConfirmation;
  presenter.ask = openDestructiveConfirmation;
  presenter.presentPermissionPrompt = std::move(permissionPrompt);
  presenter.report = std::move(report);
  return presenter;
}

}  // namespace pictavo
