// The framework's exceptions.
#pragma once

#include <stdexcept>
#include <string>

namespace Pelmar {

// A standard runtime error with a message.
struct CException : public std::runtime_error {
    explicit CException(const std::string& p_Message) : std::runtime_error(p_Message) {}
};

} // namespace Pelmar
