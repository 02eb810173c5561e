#pragma once

#include <stdexcept>
#include <string>

// Failures of the hash library. Each kind has its own class so that callers can
// tell a bad text format from a broken protection chain or a cipher misuse.

class EStringFormat : public std::runtime_error {
public:
    explicit EStringFormat(const std::string& Message) : std::runtime_error(Message) {}
};

class EProtection : public std::runtime_error {
public:
    explicit EProtection(const std::string& Message) : std::runtime_error(Message) {}
};

class ECipherException : public std::runtime_error {
public:
    ECipherException(const std::string& Message, int ErrorCode)
        : std::runtime_error(Message), errorCode(ErrorCode) {}
    // 2: key of invalid length; 3: used before initialisation.
    int ErrorCode() const noexcept { return errorCode; }

private:
    int errorCode;
};
