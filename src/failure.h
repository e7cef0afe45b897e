// Failure kinds: every failure the tool reports is an exception derived from
// Exception, carrying the message the user sees.
//
// Contract:
// - An I/O failure is an InOutError. Its message comes from one table of code
//   to message (IoMessage); an OS error outside that table keeps its own
//   number ("I/O error N"). It also carries the name of the file it was about,
//   for reports and debugging, even where the message must not show it.
// - OS error numbers become InOutErrors in one place, ErrorFromOs, defined by
//   the platform layer (os_posix.cpp, os_windows.cpp).
// - KindName() is the name the failure report prints: "Exception" and
//   "EInOutError", kept because callers and stored logs compare these bytes.
#pragma once

#include <string>

class Exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  virtual ~Exception() = default;
  virtual const char* KindName() const { return "Exception"; }
  const std::string& Message() const { return message_; }

 private:
  std::string message_;
};

// The conditions that have messages of their own, by the numbers that the
// messages have been known by; any other code reads "I/O error N".
enum class IoCode : int {
  kFileNotFound = 2,
  kInvalidFilename = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kDiskFull = 101,
};

// The message of a listed code, or "I/O error N" for any other number.
std::string IoMessage(int code);

class InOutError : public Exception {
 public:
  // A listed condition, with its message.
  InOutError(IoCode code, std::string file)
      : Exception(IoMessage(static_cast<int>(code))), file_(std::move(file)) {}
  // A failure with a message of its own (a missing output name).
  InOutError(std::string message, std::string file) : Exception(std::move(message)), file_(std::move(file)) {}
  // An OS error outside the table: "I/O error N" with the system's own number,
  // even where N is also a listed code (EIO is 5 on Linux).
  static InOutError Unlisted(int os_error, std::string file);

  const char* KindName() const override { return "EInOutError"; }
  const std::string& File() const { return file_; }

 private:
  std::string file_;
};

// What an OS error number means to the user. `path` is the file the call was
// about (to tell a missing file from a missing folder); `writing` is set for
// failures of a write, where a full disk is "Disk full".
InOutError ErrorFromOs(int os_error, const std::string& path, bool writing);
