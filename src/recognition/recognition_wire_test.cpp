#include "recognition/recognition_wire.h"

#include <QRegularExpression>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace pictavo {
namespace {

struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    closeWrite();
    if (read >= 0) ::close(read);
  }
  void closeWrite() {
    if (write >= 0) ::close(write);
    write = -1;
  }
};

QByteArray header(std::uint64_t value, int bytes) {
  QByteArray out;
  for (int i = bytes - 1; i >= 0; --i) out.append(char((value >> (8 * i)) & 0xFF));
  return out;
}

QByteArray frame(const QByteArray& json, const QByteArray& pixels = {}) {
  return header(std::uint64_t(json.size()), 4) + json + header(std::uint64_t(pixels.size()), 8) + pixels;
}

// Writes `bytes` on a thread (a pipe holds less than a frame) and reads one frame.
std::optional<RecognitionWire::Frame> readBack(const QByteArray& bytes) {
  Pipe pipe;
  std::thread writer([&] {
    RecognitionWire::writeAll(RecognitionWire::bytes(bytes), pipe.write, std::nullopt);
    pipe.closeWrite();
  });
  auto frame = RecognitionWire::read(pipe.read);
  // A reader that stopped early leaves the writer blocked until its pipe closes.
  ::signal(SIGPIPE, SIG_IGN);
  ::close(pipe.read);
  pipe.read = -1;
  writer.join();
  return frame;
}

TEST(RecognitionWire, MessagesRoundTrip) {
  RecognitionMessage read = RecognitionMessage::make(RecognitionMessage::Kind::read, 7);
  read.image = RecognitionPixels{1200, 800, 8, 32, 4800, 8194, QStringLiteral("kCGColorSpaceSRGB"), std::nullopt};
  read.languages = QStringList{QStringLiteral("en-US")};
  read.detectsLanguage = false;
  read.qos = 25;
  read.warm = true;
  Pipe pipe;
  const QByteArray pixels(100, 'x');
  ASSERT_TRUE(RecognitionWire::write(read, RecognitionWire::bytes(pixels), pipe.write, std::nullopt));
  const auto back = RecognitionWire::read(pipe.read);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->message.encoded(), read.encoded());
  EXPECT_EQ(back->pixels, pixels);
}

TEST(RecognitionWire, DecodingRules) {
  const struct {
    const char* json;
    bool decodes;
  } rows[] = {
      {R"({"kind":"hello","id":0,"build":"1 x"})", true},
      {R"({"kind":"hello","id":0})", true},
      {R"({"kind":"progress","id":3,"extra":{"a":1}})", true},
      {R"({"kind":"Hello","id":0})", false},
      {R"({"kind":"failure","id":1,"failure":"Stalled"})", false},
      {R"({"kind":"result","id":1,"result":{"blocks":[]}})", false},
      {R"({"id":1})", false},
      {R"({"kind":"cancel"})", false},
      {R"({"kind":"cancel","id":-1})", false},
      {R"({"kind":"read","id":1,"warm":"yes"})", false},
      {R"({"kind":"read","id":1,"image":{"width":1,"height":1,"bitsPerComponent":8,"bitsPerPixel":32,"bytesPerRow":4,"bitmapInfo":1,"file":"/x"}})", true},
      {"", false},
      {"[]", false},
  };
  for (const auto& row : rows)
    EXPECT_EQ(bool(readBack(frame(QByteArray(row.json)))), row.decodes) << row.json;
}

TEST(RecognitionWire, Limits) {
  const QByteArray progress(R"({"kind":"progress","id":1})");
  const QByteArray most(16'777'216, '\1');
  const auto largest = readBack(frame(progress, most));
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->pixels.size(), most.size());
  EXPECT_FALSE(readBack(frame(progress, most + "x")));

  // A length over 2^28 ends the stream without reading its text (the writer keeps the pipe open).
  Pipe open;
  ASSERT_TRUE(RecognitionWire::writeAll(RecognitionWire::bytes(header(268'435'457, 4)), open.write, std::nullopt));
  EXPECT_FALSE(RecognitionWire::read(open.read));
  // 2^28 itself is accepted: the reader waits for the text until the writer goes.
  Pipe waiting;
  ASSERT_TRUE(RecognitionWire::writeAll(RecognitionWire::bytes(header(268'435'456, 4)), waiting.write, std::nullopt));
  auto pending = std::async(std::launch::async, [&] { return RecognitionWire::read(waiting.read); });
  EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  waiting.closeWrite();
  EXPECT_FALSE(pending.get());
}

TEST(RecognitionWire, ShortReadsYieldNothing) {
  const QByteArray whole = frame(QByteArray(R"({"kind":"progress","id":1})"), QByteArray(10, 'p'));
  for (qsizetype cut = 0; cut < whole.size(); ++cut) EXPECT_FALSE(readBack(whole.left(cut))) << cut;
  EXPECT_TRUE(readBack(whole));
}

TEST(RecognitionWire, AFullPipeFailsAtItsDeadline) {
  Pipe pipe;
  ::fcntl(pipe.write, F_SETFL, O_NONBLOCK);
  const QByteArray chunk(65536, 'f');
  while (::write(pipe.write, chunk.constData(), std::size_t(chunk.size())) > 0) {
  }
  const QByteArray more(10, 'm');
  EXPECT_FALSE(RecognitionWire::writeAll(RecognitionWire::bytes(more), pipe.write, std::nullopt));
  EXPECT_FALSE(RecognitionWire::writeAll(RecognitionWire::bytes(more), pipe.write, std::chrono::system_clock::now()));
  EXPECT_FALSE(RecognitionWire::writeAll(RecognitionWire::bytes(more), pipe.write,
                                         std::chrono::system_clock::now() + std::chrono::milliseconds(100)));
}

TEST(RecognitionHelper, BuildNamesTheExecutable) {
  const QString build = RecognitionHelper::build();
  EXPECT_TRUE(build.startsWith(QStringLiteral("1 "))) << build.toStdString();
  const QRegularExpression uuid(QStringLiteral(R"(\) [0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$)"));
  EXPECT_TRUE(uuid.match(build).hasMatch()) << build.toStdString();
}

}  // namespace
}  // namespace pictavo
