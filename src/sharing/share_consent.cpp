#include "sharing/share_consent.h"

#include "foundation/l10n/l10n.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace pictavo::ShareConsent {

QString message() { return L10n::localized(QStringLiteral("Share with a link?")); }

QString informativeText(const QString& service) {
  return L10n::localized(QStringLiteral(
                             "Pictavo uploads the image or video to %@ and copies a link to it. Anyone with the link "
                             "can open it for 1 day. Then the file is deleted, or sooner if you delete the link in "
                             "Settings › Sharing."),
                         {service}) +
         QStringLiteral("\n\n") +
         L10n::localized(QStringLiteral(
             "Only the file is sent, with a still for link previews and a random ID for this computer that limits "
             "how much can be shared. No account, name or file name. Your network address is used only to limit "
             "uploads."));
}

std::unique_ptr<QMessageBox> makeAlert(const QString& service) {
  auto alert = std::make_unique<QMessageBox>();
  alert->setObjectName(QStringLiteral("share.consent"));
  alert->setWindowTitle(message());
  alert->setText(message());
  alert->setInformativeText(informativeText(service));
  QPushButton* upload = alert->addButton(L10n::localized(QStringLiteral("Upload and Copy Link")), QMessageBox::AcceptRole);
  upload->setObjectName(QStringLiteral("share.consent.upload"));
  alert->addButton(L10n::localized(QStringLiteral("Cancel")), QMessageBox::RejectRole);
  alert->setDefaultButton(upload);
  return alert;
}

bool ask(const QString& service) {
  const auto alert = makeAlert(service);
  alert->activateWindow();
  alert->exec();
  return alert->clickedButton() == alert->defaultButton();
}

}  // namespace pictavo::ShareConsent
