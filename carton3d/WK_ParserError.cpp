// Shared message storage of the bag-model reader's exceptions.
#include "carton3d/WK_ParserError.h"

#include <atomic>
#include <cstring>
#include <new>

struct WK_ParserError::Shared {
    std::atomic<long> references;
    char* text;
};

WK_ParserError::WK_ParserError(const char* message) : shared(nullptr)
{
    const char* source = message ? message : "";
    const size_t length = std::strlen(source);
    // A message that cannot be stored leaves what() on an empty text rather
    // than throwing from inside a throw.
    char* text = new (std::nothrow) char[length + 1];
    if (!text)
        return;
    std::memcpy(text, source, length + 1);
    shared = new (std::nothrow) Shared{{1}, text};
    if (!shared)
        delete[] text;
}

WK_ParserError::WK_ParserError(const WK_ParserError& other) noexcept
    : std::exception(other), shared(other.shared)
{
    if (shared)
        shared->references.fetch_add(1);
}

WK_ParserError& WK_ParserError::operator=(const WK_ParserError& other) noexcept
{
    if (this != &other) {
        if (other.shared)
            other.shared->references.fetch_add(1);
        Release();
        shared = other.shared;
    }
    return *this;
}

WK_ParserError::~WK_ParserError()
{
    Release();
}

void WK_ParserError::Release() noexcept
{
    if (shared && shared->references.fetch_sub(1) == 1) {
        delete[] shared->text;
        delete shared;
    }
    shared = nullptr;
}

const char* WK_ParserError::what() const noexcept
{
    return shared ? shared->text : "";
}
