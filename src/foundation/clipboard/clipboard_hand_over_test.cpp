#include "foundation/clipboard/clipboard_hand_over.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace pictavo {
namespace {

// Qt deletes the copy it was given as soon as it hears that another client took the clipboard, and it can hear
// that while the copy is being set (its wait for another owner's answer handles such news). The refused copy
// still goes to the hand-over, whole.
TEST(ClipboardHandOverTest, ACopyQtDropsWhileSettingItIsStillHandedOver) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  ASSERT_NE(clipboard, nullptr);
  std::optional<QByteArray> offered;
  ClipboardHandOver::setHandOver([&](const QMimeData& data) {
    offered = data.data(QStringLiteral("image/png"));
    return true;
  });
  bool taken = false;
  const QMetaObject::Connection otherClient = QObject::connect(clipboard, &QClipboard::changed, [&] {
    if (!std::exchange(taken, true)) clipboard->setMimeData(new QMimeData);
  });

  auto* data = new QMimeData;
  data->setData(QStringLiteral("image/png"), QByteArrayLiteral("the capture's PNG"));
  EXPECT_TRUE(ClipboardHandOver::put(data));
  EXPECT_EQ(offered, QByteArrayLiteral("the capture's PNG"));

  QObject::disconnect(otherClient);
  ClipboardHandOver::setHandOver({});
}

}  // namespace
}  // namespace pictavo
