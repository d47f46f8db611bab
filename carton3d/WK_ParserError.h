// The exceptions the bag-model reader throws while it parses: one message,
// kept in a shared reference-counted character array so that copying the
// exception while it propagates never allocates. ReadBagModelFile catches
// them and turns them into error reports; none leaves the reader.
#pragma once

#include <exception>

class WK_ParserError : public std::exception {
public:
    explicit WK_ParserError(const char* message);
    WK_ParserError(const WK_ParserError& other) noexcept;
    WK_ParserError& operator=(const WK_ParserError& other) noexcept;
    ~WK_ParserError() override;

    const char* what() const noexcept override;

private:
    // One block: the reference count, then the NUL-terminated message.
    struct Shared;
    Shared* shared;
    void Release() noexcept;
};

// The bag-model file cannot be opened.
class WK_ParserFileOpenError : public WK_ParserError {
public:
    explicit WK_ParserFileOpenError(const char* message) : WK_ParserError(message) {}
};
