// Values: number text, string to number, truth, and the shared strings.
#include "swf/avm1/value.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "swf/avm1/avm1.h"

namespace swf {
namespace avm1 {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The longest decimal number at the start of s (after spaces); its length
// in *used, 0 when there is none.
double scan_decimal(const std::string& s, size_t start, size_t* used) {
    size_t i = start;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) { ++i; ++digits; }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) { ++i; ++digits; }
    }
    if (digits == 0) {
        *used = 0;
        return NAN;
    }
    // An exponent mark and its sign count without digits ("2e" and "2e-" are
    // 2; strtod reads the number before them).
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    }
    *used = i - start;
    return std::strtod(s.substr(start, i - start).c_str(), nullptr);
}

}  // namespace

// Strings of every version are UTF-8 here: those of SWF 5 and older movies
// were decoded from the system's code page as they were read.
std::vector<uint32_t> chars_of(const std::string& s, int /*version*/) {
    std::vector<uint32_t> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        int n = 0;
        uint32_t cp = c;
        if (c >= 0xC0) {
            n = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
            cp = c & (0x3F >> n);
            if (i + n >= s.size()) n = int(s.size() - 1 - i);
            for (int k = 1; k <= n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        if (cp >= 0x10000 && cp <= 0x10FFFF) {  // a surrogate pair, as the player's UTF-16 holds it
            out.push_back(0xD800 | ((cp - 0x10000) >> 10));
            out.push_back(0xDC00 | ((cp - 0x10000) & 0x3FF));
        } else {
            out.push_back(cp);
        }
        i += n + 1;
    }
    return out;
}

std::string text_of(const std::vector<uint32_t>& cs, size_t from, size_t to, int /*version*/) {
    std::string out;
    for (size_t i = from; i < to && i < cs.size(); ++i) {
        uint32_t c = cs[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < to && i + 1 < cs.size() && cs[i + 1] >= 0xDC00 && cs[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (cs[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;  // half a pair has no UTF-8 of its own
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string number_text(double n) {
    if (std::isnan(n)) return "NaN";
    if (std::isinf(n)) return n > 0 ? "Infinity" : "-Infinity";
    char buf[40];
    if (n == std::trunc(n) && std::fabs(n) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.0f", n);
        return std::string(buf) == "-0" ? "0" : buf;
    }
    std::snprintf(buf, sizeof buf, "%.15g", n);
    std::string s = buf;
    if (s.find("e-05") != std::string::npos) {
        // The player writes out 0.00001 and on; only smaller numbers get an exponent.
        std::snprintf(buf, sizeof buf, "%.19f", n);
        s = buf;
        s.erase(s.find_last_not_of('0') + 1);
        return s;
    }
    size_t e = s.find('e');
    if (e != std::string::npos) {
        size_t digits = e + 2;
        while (digits + 1 < s.size() && s[digits] == '0') s.erase(digits, 1);
    }
    return s;
}

double parse_number(const std::string& s, int version) {
    size_t i = 0;
    while (i < s.size() && is_space(s[i])) ++i;
    if (i == s.size()) return version >= 5 ? NAN : 0;
    // Hexadecimal from SWF 6 on, unless spaces come first.
    if (version >= 6 && i == 0 && s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        int64_t v = 0;
        size_t k = i + 2;
        bool negative = s[k] == '-';  // the player takes a sign after the 0x
        if (negative || s[k] == '+') ++k;
        if (k == s.size()) return NAN;
        for (; k < s.size(); ++k) {
            int d = std::isdigit(static_cast<unsigned char>(s[k])) ? s[k] - '0'
                    : std::isxdigit(static_cast<unsigned char>(s[k])) ? std::tolower(s[k]) - 'a' + 10 : -1;
            if (d < 0) return NAN;
            v = (v * 16 + d) & 0xFFFFFFFF;
        }
        return double(int32_t(uint32_t(negative ? -v : v)));
    }
    if (version >= 6) {
        // A leading zero and octal digits only: an octal number, as in SWF 6
        // on, unless spaces come first.
        size_t k = i + (s[i] == '-' || s[i] == '+');
        if (i == 0 && s.size() > k + 1 && s[k] == '0' &&
            s.find_first_not_of("01234567", k) == std::string::npos) {
            int64_t v = 0;
            for (size_t j = k + 1; j < s.size(); ++j) v = (v * 8 + (s[j] - '0')) & 0xFFFFFFFF;
            return double(int32_t(uint32_t(s[i] == '-' ? -v : v)));
        }
    }
    size_t used = 0;
    double d = scan_decimal(s, i, &used);
    if (version < 5) return used ? d : 0;  // SWF 4 takes the number the text starts with
    if (used == 0 || i + used != s.size()) return NAN;
    return d;
}

double to_number(const Value& v, int version) {
    switch (v.type) {
        case Value::Undefined:
        case Value::Null: return version >= 7 ? NAN : 0;
        case Value::Bool:
        case Value::Number: return v.num;
        case Value::String: return parse_number(v.str(), version);
        case Value::Obj: return v.obj->prim.type != Value::Undefined ? to_number(v.obj->prim, version) : NAN;
    }
    return NAN;
}

bool to_boolean(const Value& v, int version) {
    switch (v.type) {
        case Value::Undefined:
        case Value::Null: return false;
        case Value::Bool: return v.num != 0;
        case Value::Number: return v.num != 0 && !std::isnan(v.num);
        case Value::String:
            if (version >= 7) return !v.str().empty();
            return to_boolean(Value::number(parse_number(v.str(), version)), version);
        case Value::Obj: return true;
    }
    return false;
}

int32_t to_int32(double d) {
    if (!std::isfinite(d)) return 0;
    double m = std::fmod(std::trunc(d), 4294967296.0);
    if (m < 0) m += 4294967296.0;
    return int32_t(uint32_t(m));
}

int32_t to_int32_x86(double d) {
    return d >= -2147483648.0 && d < 2147483648.0 ? int32_t(d) : INT32_MIN;
}

namespace {
thread_local const std::shared_ptr<ScriptMemory>* current_memory = nullptr;
// What a string costs beyond its characters: the string, its count and the block.
constexpr size_t kStringOverhead = 64;
}  // namespace

MemoryScope::MemoryScope(const std::shared_ptr<ScriptMemory>& memory) : previous_(current_memory) {
    current_memory = &memory;
}

MemoryScope::~MemoryScope() { current_memory = previous_; }

SharedText::SharedText(std::string s) {
    if (s.empty()) return;
    if (!current_memory || !*current_memory) {
        p_ = new Rep{std::move(s), 1, 0, nullptr};
        return;
    }
    const std::shared_ptr<ScriptMemory>& memory = *current_memory;
    size_t n = s.size() + kStringOverhead;
    if (!memory->fits(n)) {
        memory->refused = true;
        return;
    }
    memory->strings += n;
    p_ = new Rep{std::move(s), 1, n, memory};
}

void SharedText::destroy(Rep* r) {
    if (r->memory) r->memory->strings -= r->charged;
    delete r;
}

const std::string& SharedText::empty() {
    static const std::string none;
    return none;
}

}  // namespace avm1
}  // namespace swf
