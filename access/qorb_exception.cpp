/*
 * Both constructors take their arguments by value and move them into the record, avoiding a second
 * copy.
 */
#include "access/qorb_exception.h"

#include <utility>

QORBException::QORBException(std::int32_t code, std::string message)
    : code(code), message(std::move(message)) {}

QORBException::QORBException(std::int32_t code, std::string message, ErrorArguments args)
    : code(code), message(std::move(message)), args(std::move(args)) {}
