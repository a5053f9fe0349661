// The one error type of the graphics stand-in: a refused label description, image or record,
// or a failed write of the record stream. The message says what was wrong and where.
#pragma once

#include <stdexcept>
#include <string>

namespace grx {

class CGrxError : public std::runtime_error {
 public:
  explicit CGrxError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace grx
