#pragma once

#include "capture/delivery/file_name_answer.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <filesystem>
#include <functional>

class QLineEdit;
class QWidget;

namespace pictavo {

class OBButton;

// "Name This Screenshot": asks for a file name in a small panel on every workspace. Questions asked while one
// is open wait and are shown one at a time, first in, first out; each answer callback runs exactly once.
// Main thread only.
class FileNamePrompt final : public QObject {
 public:
  using Answer = std::function<void(FileNameAnswer)>;

  static FileNamePrompt& shared();

  void ask(const QString& suggested, const std::filesystem::path& folder, bool discardable, Answer answer);
  void showNext();
  void finish(const FileNameAnswer& answer);

  // The panel's actions.
  void save();
  void cancel();
  void discard();

  // The open panel and its parts, for the application's window checks and tests.
  QWidget* panel() const { return panel_; }
  QLineEdit* field() const { return field_; }
  OBButton* discardButton() const;
  std::size_t waitingCount() const { return waiting_.size(); }

  // The panel's message for a folder.
  static QString message(const std::filesystem::path& folder, bool discardable);

 private:
  struct Question {
    QString suggested;
    std::filesystem::path folder;
    bool discardable = false;
    Answer answer;
  };

  std::deque<Question> waiting_;
  Answer answer_;
  QPointer<QWidget> panel_;
  QPointer<QLineEdit> field_;
  QPointer<QWidget> discardButton_;
};

}  // namespace pictavo
