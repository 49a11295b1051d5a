#include "capture/session/model/instant_text.h"

#include "platform/testing/event_loop.h"
#include "recognition/vision_text_recognizer.h"

#include <QFont>
#include <QPainter>
#include <QProcess>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

QImage twoLinePicture() {
  QImage image(900, 260, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(56);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QPointF(40, 100), QStringLiteral("Invoice 2024"));
  painter.drawText(QPointF(40, 200), QStringLiteral("Total paid"));
  return image;
}

// Another program reading the clipboard: our process serves the selection meanwhile.
QString clipboardAsAnotherProgramSees() {
  QProcess xclip;
  xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
  processEventsUntil([&] { return xclip.state() == QProcess::NotRunning; });
  return QString::fromUtf8(xclip.readAllStandardOutput());
}

TEST(InstantTextX11Test, RecognisedTextReachesOtherPrograms) {
  // The recogniser the application installs at start-up.
  TextRecognizer::setShared(std::make_shared<VisionTextRecognizer>());
  std::optional<QString> copied;
  bool done = false;
  QString toastDetail;
  InstantText::Feedback feedback;
  feedback.showToast = [&](const QString&, const QString& detail, const QString&, std::vector<InstantText::ToastAction>) {
    toastDetail = detail;
  };
  InstantText::copyText(twoLinePicture(), {{QStringLiteral("eng")}, true}, ClipboardRequest::begin(), std::nullopt,
                        feedback, [&](std::optional<QString> text) {
                          copied = text;
                          done = true;
                        });
  ASSERT_TRUE(processEventsUntil([&] { return done; }, std::chrono::seconds(120)));
  ASSERT_TRUE(copied);
  EXPECT_EQ(*copied, QStringLiteral("Invoice 2024\nTotal paid"));
  EXPECT_EQ(toastDetail, QStringLiteral("2 lines"));
  EXPECT_EQ(clipboardAsAnotherProgramSees(), *copied);
}

}  // namespace
}  // namespace pictavo
