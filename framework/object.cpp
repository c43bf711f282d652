// Run-time class records and CString.
#include <cstdarg>
#include <cstdio>

#include "framework/framework.h"

const CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

namespace {

// Byte index of the character after the one at i, in the ANSI code page.
int NextChar(const std::string& s, int i) {
    int n = static_cast<int>(s.size());
    // A lead byte that ends the string counts as one byte, so the index never passes the length.
    return (IsDBCSLeadByte(static_cast<BYTE>(s[i])) && i + 1 < n) ? i + 2 : i + 1;
}

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

void CString::Format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list copy;
    // Measuring uses up one argument list, so the writing pass needs its own.
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    // The arguments must not point into this string, which is overwritten before they are printed.
    // A failed measurement leaves it empty.
    s_.assign(n > 0 ? n : 0, '\0');
    if (n > 0) std::vsnprintf(&s_[0], n + 1, fmt, ap);
    va_end(ap);
}

// Walks forward because a trail byte can equal ch: in Shift_JIS the pair 83 5C ends in the code of
// a backslash.
int CString::ReverseFind(char ch) const {
    int found = -1;
    for (int i = 0; i < GetLength(); i = NextChar(s_, i))
        if (s_[i] == ch) found = i;
    return found;
}

CString CString::Left(int n) const { return CString(s_.substr(0, n < 0 ? 0 : n)); }

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int n) const {
    if (first < 0) first = 0;
    // Also keeps substr from throwing when first lies past the end.
    if (first >= GetLength() || n <= 0) return CString();
    return CString(s_.substr(first, n));
}

CString& CString::TrimLeft() {
    size_t i = 0;
    while (i < s_.size() && IsBlank(s_[i])) ++i;
    s_.erase(0, i);
    return *this;
}

CString& CString::TrimRight() {
    while (!s_.empty() && IsBlank(s_.back())) s_.pop_back();
    return *this;
}

char* CString::GetBuffer(int min_length) {
    if (min_length > GetLength()) s_.resize(min_length);
    return &s_[0];
}

// A negative length cuts at the first null, so the caller must have written one.
void CString::ReleaseBuffer(int new_length) {
    s_.resize(new_length < 0 ? std::char_traits<char>::length(s_.c_str()) : new_length);
}
