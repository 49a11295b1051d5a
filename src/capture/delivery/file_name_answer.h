#pragma once

#include <QString>

namespace pictavo {

// The user's answer to the file-name question.
struct FileNameAnswer {
  enum class Kind { name, keep, discard };
  Kind kind = Kind::keep;
  QString text;  // name only

  static FileNameAnswer name(QString text) { return {Kind::name, std::move(text)}; }
  static FileNameAnswer keep() { return {Kind::keep, {}}; }
  static FileNameAnswer discard() { return {Kind::discard, {}}; }
  friend bool operator==(const FileNameAnswer&, const FileNameAnswer&) = default;
};

}  // namespace pictavo
