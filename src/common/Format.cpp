#include "common/Format.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <vector>

namespace Lume {

namespace {

// Most texts fit here without touching the heap.
constexpr size_t LocalCapacity = 160;

} // namespace

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = VFormatString(format, args);
    va_end(args);
    return result;
}

std::string VFormatString(const char* format, va_list args)
{
    char local[LocalCapacity + 1];
    va_list attempt;
    va_copy(attempt, args);
    const int length = std::vsnprintf(local, sizeof local, format, attempt);
    va_end(attempt);
    if (length < 0)
        return "";
    if (size_t(length) <= LocalCapacity)
        return std::string(local, size_t(length));

    // The narrow formatter reports the full length, so one more pass with a
    // buffer of that size (or of the supported maximum) is enough.
    const size_t capacity = std::min(size_t(length), MaxFormattedLength);
    std::vector<char> heap(capacity + 1);
    va_copy(attempt, args);
    std::vsnprintf(heap.data(), heap.size(), format, attempt);
    va_end(attempt);
    return std::string(heap.data(), capacity);
}

std::wstring WFormatString(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::wstring result = WVFormatString(format, args);
    va_end(args);
    return result;
}

std::wstring WVFormatString(const wchar_t* format, va_list args)
{
    wchar_t local[LocalCapacity + 1];
    va_list attempt;
    va_copy(attempt, args);
    int length = std::vswprintf(local, LocalCapacity + 1, format, attempt);
    va_end(attempt);
    if (length >= 0)
        return std::wstring(local, size_t(length));

    // The wide formatter only says "did not fit", so the buffer doubles until the
    // text fits or the supported maximum has been tried.
    std::vector<wchar_t> heap;
    for (size_t capacity = LocalCapacity * 2; capacity <= MaxFormattedLength; capacity *= 2) {
        heap.resize(capacity + 1);
        va_copy(attempt, args);
        length = std::vswprintf(heap.data(), heap.size(), format, attempt);
        va_end(attempt);
        if (length >= 0)
            return std::wstring(heap.data(), size_t(length));
    }
    return L"";
}

} // namespace Lume
