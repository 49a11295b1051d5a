#pragma once

#include <QString>

namespace pictavo {

// Failures of the annotation model and renderers. The capture store maps them onto its own errors
// (`imageUnavailable`, `invalidProject`, a decoding error).
struct AnnotateError {
  enum class Kind {
    decoding,          // a required key is missing or has the wrong JSON type
    invalidProject,    // a value outside its bounds, a bad colour or picture
    budgetExceeded,    // the annotations of one project together hold too much data
    imageUnavailable,  // a render had no size, was too large or could not be drawn
  };

  Kind kind = Kind::decoding;
  QString detail;  // what the decoder tripped over; not shown to the user

  static AnnotateError decoding(QString detail) { return {Kind::decoding, std::move(detail)}; }
  static AnnotateError invalid(QString detail) { return {Kind::invalidProject, std::move(detail)}; }
  static AnnotateError budget(QString detail) { return {Kind::budgetExceeded, std::move(detail)}; }
  static AnnotateError imageUnavailable() { return {Kind::imageUnavailable, {}}; }

  QString message() const;
  bool operator==(const AnnotateError& other) const { return kind == other.kind; }
};

}  // namespace pictavo
