// Failures and refusals: the two ways a run ends short of its goal.
//
// Contract:
// - A Failure is an exception carrying the message the user sees; every
//   failure the tool itself raises is one, so a caller catches them all with
//   one catch. KindName() is the name the failure report prints: "Exception",
//   or "EInOutError" for an I/O failure. Report readers and scripts match these
//   names, so they are part of the interface.
// - An I/O failure is an InOutError. Its message comes from one table of code
//   to message (IoMessage); an OS error outside that table keeps its own
//   number ("I/O error N"). It also carries the name of the file it was about.
//   OS error numbers become InOutErrors in one place: ErrorFromOs in os.h.
// - A Refusal is the answer, not an exception, of a step that declines its
//   input (an option's value, a file that is no table, an output name): the
//   run prints it as one line and ends with exit code 99. Guarded turns a
//   step's Failure into the Refusal about the argument the step was given.
#pragma once

#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

#include "base/messages.h"

class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message) : std::runtime_error(message) {}
  virtual const char* KindName() const { return "Exception"; }
  std::string Message() const { return what(); }
};

// The conditions that have messages of their own, by the numbers that name
// them in the messages' table; any other code reads "I/O error N".
enum class IoCode : int {
  kFileNotFound = 2,
  kInvalidFilename = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kDiskFull = 101,
  kLinkLoop = 1921,  // the number Windows gives the condition (ERROR_CANT_RESOLVE_FILENAME)
};

// The message of a listed code, or "I/O error N" for any other number, in
// English in every run (the file modes print it so).
std::string IoMessage(int code);

// A failure's message in the run's language: an I/O failure's (IoMessage's
// English) in the tool's words of the run's language; any other as it is.
std::string InRunLanguage(const std::string& message);

class InOutError : public Failure {
 public:
  // A listed condition, with its message.
  InOutError(IoCode code, std::string file) : Failure(IoMessage(static_cast<int>(code))), file_(std::move(file)) {}
  // A failure with a message of its own (a missing output name).
  InOutError(const std::string& message, std::string file) : Failure(message), file_(std::move(file)) {}
  // An OS error outside the table: "I/O error N" with the system's own number,
  // even where N is also a listed code (EIO is 5 on Linux).
  static InOutError Unlisted(int os_error, std::string file);

  const char* KindName() const override { return "EInOutError"; }
  const std::string& File() const { return file_; }

 private:
  std::string file_;
};

// A step's refusal: printed as ? "<argument>" - <message> when it is about an
// argument, otherwise as the message alone (a line of its own).
struct Refusal {
  std::optional<std::string> argument;
  std::string message;
};

// Runs one step that may fail: its result, or its Failure (or a lack of
// memory) as a refusal about `argument`.
template <class Action>
auto Guarded(const std::string& argument, Action step) -> std::variant<decltype(step()), Refusal> {
  try {
    return step();
  } catch (const Failure& e) {
    return Refusal{argument, e.Message()};
  } catch (const std::bad_alloc&) {
    return Refusal{argument, msg::Text(msg::kOutOfMemory)};
  }
}
