#pragma once

#include <stdexcept>
#include <string>

namespace korvex {

// Every error the program raises. The message is for the user and names what failed and
// why; the kind tells callers what to do with it.
class Error : public std::runtime_error {
 public:
  enum class Kind {
    File,        // a file that cannot be read or written, or whose content is damaged
    Refusal,     // a command refused before it changed anything
    Simulation,  // a step that cannot go on
    Table,       // a component table that cannot be opened, read or written
  };
  Error(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

template <Error::Kind K>
class ErrorOf : public Error {
 public:
  explicit ErrorOf(const std::string& message) : Error(K, message) {}
};

using FileError = ErrorOf<Error::Kind::File>;
using Refusal = ErrorOf<Error::Kind::Refusal>;
using SimError = ErrorOf<Error::Kind::Simulation>;
using DatabaseError = ErrorOf<Error::Kind::Table>;

// Bytes that are not a picture the program can read.
class PictureError : public FileError {
 public:
  using FileError::FileError;
};

}  // namespace korvex
