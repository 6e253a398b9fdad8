// The framework's error classes. An error carries its message; the application's default error
// report shows that message to the user.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace quenbrel {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A picture that cannot be read ("Bitmap image is not valid"), with what was wrong with it where
// that is known (for a log; the message is what a user is shown).
class EInvalidGraphic : public Exception {
 public:
  explicit EInvalidGraphic(const std::string& message, std::string detail = {})
      : Exception(message), detail_(std::move(detail)) {}
  const std::string& Detail() const { return detail_; }

 private:
  std::string detail_;
};

// A file that cannot be opened or read.
class EFOpenError : public Exception {
 public:
  using Exception::Exception;
};

// A settings file that cannot be written ("Unable to write to %s").
class EIniFileException : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace quenbrel
