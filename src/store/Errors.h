#pragma once

#include <QString>

#include <exception>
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

} // namespace sheaf
