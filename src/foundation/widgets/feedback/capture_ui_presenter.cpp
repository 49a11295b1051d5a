#include "foundation/widgets/feedback/capture_ui_presenter.h"

#include "foundation/widgets/feedback/notice_center.h"

#include <QPushButton>
#include <QMessageBox>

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

bool runDestructiveConfirmation(const QString& title, const QString& message, const QString& confirmTitle,
                                const QString& cancelTitle) {
  QMessageBox box(QMessageBox::Warning, title, title);
  box.setInformativeText(message);
  QPushButton* confirm = box.addButton(confirmTitle, QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(cancelTitle, QMessageBox::RejectRole);
  box.setDefaultButton(cancel);
  box.setEscapeButton(cancel);
  box.setWindowModality(Qt::ApplicationModal);
  box.show();
  box.raise();
  box.activateWindow();
  box.exec();
  return box.clickedButton() == confirm;
}

CaptureUI::Presenter widgetPresenter(std::function<void(const PermissionPromptRequest&)> permissionPrompt,
                                     std::function<void(const PlatformError&)> report) {
  CaptureUI::Presenter presenter;
  presenter.showNotice = [](const CaptureNotice& notice) { NoticeCenter::shared().show(noticeFor(notice)); };
  presenter.confirm = runDestructiveConfirmation;
  presenter.presentPermissionPrompt = std::move(permissionPrompt);
  presenter.report = std::move(report);
  return presenter;
}

}  // namespace pictavo
