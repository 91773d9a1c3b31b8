// The access library's error record: a status code, its formatted message and the
// argument texts the message was filled with. Also the exception object that the
// library and the implementation layer throw (by value; catch by reference).
#pragma once

#include <cstdint>
#include <string>

#include "access/error_arguments.h"

class QORBException {
 public:
  QORBException() = default;
  QORBException(std::int32_t code, std::string message);
  QORBException(std::int32_t code, std::string message, ErrorArguments args);
  QORBException(const QORBException& other) = default;
  QORBException& operator=(const QORBException& other) = default;
  ~QORBException() = default;

  // Defined here so that a Windows header's GetMessage macro, when a file includes one,
  // renames declaration and use alike and no out-of-line symbol depends on it.
  std::int32_t GetCode() const { return code; }
  std::string GetMessage() const { return message; }

  std::int32_t code = 0;
  std::string message;
  ErrorArguments args;
};
