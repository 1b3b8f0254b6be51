#pragma once

#include "store/UserMessages.h"

#include <exception>
#include <string>
#include <system_error>

namespace sheaf {

// Every failure the store throws derives from this.
class StoreError : public std::exception {
public:
    const char* what() const noexcept override { return "store error"; }
};

// A failure that carries no domain, code or message.
class PlainError : public StoreError {
public:
    const char* what() const noexcept override { return "plain error"; }
};

// A failure of the file system, passed through with its error code.
class FileSystemError : public StoreError {
public:
    explicit FileSystemError(std::error_code code) : m_code(code), m_what(code.message()) {}
    std::error_code code() const { return m_code; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    std::error_code m_code;
    std::string m_what;
};

// Throws a FileSystemError with ec (an input/output error when ec carries none).
[[noreturn]] inline void throwFileSystemError(std::error_code ec)
{
    if (!ec)
        ec = std::make_error_code(std::errc::io_error);
    throw FileSystemError(ec);
}

// Whether a failed operation of the store is about the item's name (messages::isNameFailure): a
// name refused or taken before the file system was asked (PlainError), or a file system failure
// about the name. Anything else is not.
inline bool isNameFailure(const std::exception& error)
{
    if (dynamic_cast<const PlainError*>(&error))
        return true;
    if (const auto* fileSystem = dynamic_cast<const FileSystemError*>(&error))
        return messages::isNameFailure(fileSystem->code());
    return false;
}

// The message that tells a failed operation of the store: messages::sameName or messages::generic.
inline const char* failureMessage(const std::exception& error)
{
    return isNameFailure(error) ? messages::sameName : messages::generic;
}

} // namespace sheaf
