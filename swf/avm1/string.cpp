// String: its constructor and methods, counting characters (UTF-8 from SWF 6).
#include <algorithm>
#include <cmath>

#include "swf/avm1/builtins.h"

namespace swf {
namespace avm1 {
namespace {

// Builds the script String class: install_string hangs the native functions here on the
// constructor and its prototype. Most methods turn `self` into a string, break it with chars()
// into a vector of character codes, work on indices into that vector and rebuild the result with
// join(), so positions count characters and not bytes. The separator search in split and the
// appending in concat work on the bytes directly. The movie's version changes what charCodeAt and
// split answer. No state is kept between calls; the two case tables are constant and read through
// one shared template.
Value ctor_string(Vm& vm, const Value&, Args& a) { return Value::string(a.empty() ? "" : vm.to_string(a[0])); }

// Indices are 32-bit integers (4294967297 is 1). A method called without
// arguments gives undefined.
Value str_char_at(Vm& vm, const Value& self, Args& a) {
    auto cs = chars(vm, vm.to_string(self));
    int32_t i = arg_int(vm, a, 0);
    // The range is half open, so i to i + 1 is one character. In "abc" index 2 gives "c", while 3
    // and -1 give an empty string.
    return Value::string(i >= 0 && size_t(i) < cs.size() ? join(vm, cs, size_t(i), size_t(i) + 1) : "");
}

// Past the end SWF 5 reads the 0 that ends the string, later movies NaN.
Value str_char_code_at(Vm& vm, const Value& self, Args& a) {
    auto cs = chars(vm, vm.to_string(self));
    int32_t i = arg_int(vm, a, 0);
    // Only indices at or past the end get the 0; a negative index falls through to the NaN below
    // in SWF 5 too.
    if (i >= 0 && size_t(i) >= cs.size() && vm.version() < 6) return Value::number(0);
    if (!(i >= 0 && size_t(i) < cs.size())) return Value::number(NAN);
    return Value::number(cs[size_t(i)]);
}

// fromCharCode(codes...): each a 16-bit unit; a zero ends the string.
Value str_from_char_code(Vm& vm, const Value&, Args& a) {
    std::vector<uint32_t> cs;
    for (size_t i = 0; i < a.size(); ++i) {
        // The mask keeps the low 16 bits: 65601 (0x10041) becomes 0x41, "A", and 65536 becomes 0,
        // which ends the string just as a plain zero does.
        uint32_t c = uint32_t(arg_int(vm, a, i)) & 0xFFFF;
        if (c == 0) break;
        cs.push_back(c);
    }
    return Value::string(join(vm, cs, 0, cs.size()));
}

// substr(start, count): a negative count ends that far before the end.
Value str_substr(Vm& vm, const Value& self, Args& a) {
    if (a.empty()) return Value();
    auto cs = chars(vm, vm.to_string(self));
    size_t from = clamp_index(arg_num(vm, a, 0), cs.size());
    // Without a count the whole length is used, which overshoots whenever `from` is above 0; the
    // clamp of the end brings it back. From 2 in six characters the sum is 8, cut to 6.
    int32_t n = arg(a, 1).type == Value::Undefined ? int32_t(cs.size()) : arg_int(vm, a, 1);
    // Added in 64 bits, because `from` plus a count near the 32-bit maximum would overflow an
    // int32_t. For "abcdef", start 1 and count 3 give the end 4 and so "bcd".
    size_t to = clamp_index(double(int64_t(from) + n), cs.size());
    return Value::string(from < to ? join(vm, cs, from, to) : "");
}

Value str_substring(Vm& vm, const Value& self, Args& a) {
    if (a.empty()) return Value();
    auto cs = chars(vm, vm.to_string(self));
    // Negative indices become 0 and large ones the length, so both ends are valid positions for
    // join. This differs from substr and slice, which pass their indices to clamp_index.
    auto idx = [&](size_t i) { return size_t(std::min<int64_t>(std::max(arg_int(vm, a, i), 0), int64_t(cs.size()))); };
    size_t from = idx(0), to = arg(a, 1).type != Value::Undefined ? idx(1) : cs.size();
    // Swapped only after both ends are clamped: on "abcdef", (4, 1) gives "bcd" like (1, 4), and
    // (3, -1) becomes 0 to 3, "abc".
    if (from > to) std::swap(from, to);
    return Value::string(join(vm, cs, from, to));
}

// Takes two positions like substring, but does not swap them: a start at or after the end gives an
// empty string.
Value str_slice(Vm& vm, const Value& self, Args& a) {
    if (a.empty()) return Value();
    auto cs = chars(vm, vm.to_string(self));
    size_t from = clamp_index(arg_num(vm, a, 0), cs.size());
    size_t to = arg(a, 1).type != Value::Undefined ? clamp_index(arg_num(vm, a, 1), cs.size()) : cs.size();
    return Value::string(from < to ? join(vm, cs, from, to) : "");
}

// indexOf(text, start): a negative start is 0, one past the end finds nothing.
Value str_index_of(Vm& vm, const Value& self, Args& a) {
    if (a.empty()) return Value();
    auto cs = chars(vm, vm.to_string(self));
    auto needle = chars(vm, vm.to_string(a[0]));
    int64_t from = std::max(arg_int(vm, a, 1), 0);
    // The needle's length is added on the left because subtracting it from cs.size() would wrap
    // around when the needle is the longer one. The test also keeps std::equal inside `cs`. An
    // empty needle matches at the start itself, up to and including the length: in "abc" a start
    // of 3 gives 3, a start of 4 gives -1.
    for (size_t i = size_t(from); i + needle.size() <= cs.size(); ++i)
        if (std::equal(needle.begin(), needle.end(), cs.begin() + long(i))) return Value::number(double(i));
    return Value::number(-1);
}

// lastIndexOf(text, start): an undefined start is the end, a negative one finds nothing.
Value str_last_index_of(Vm& vm, const Value& self, Args& a) {
    if (a.empty()) return Value();
    auto cs = chars(vm, vm.to_string(self));
    auto needle = chars(vm, vm.to_string(a[0]));
    // Must come before the unsigned subtraction below, which would wrap for a needle longer than
    // the text.
    if (needle.size() > cs.size()) return Value::number(-1);
    int64_t start = arg(a, 1).type == Value::Undefined ? int64_t(cs.size()) : arg_int(vm, a, 1);
    if (start < 0) return Value::number(-1);
    // No match can begin later than where the needle still fits: with six characters and a needle
    // of two, that is index 4.
    size_t from = size_t(std::min(start, int64_t(cs.size() - needle.size())));
    // Tests i and then lowers it, so the body sees `from` down to 0 and the unsigned index needs
    // no test for being negative. With `from` 2 it tries 2, 1 and 0.
    for (size_t i = from + 1; i-- > 0;)
        if (std::equal(needle.begin(), needle.end(), cs.begin() + long(i))) return Value::number(double(i));
    return Value::number(-1);
}

// The player's own case tables (not the current Unicode ones): runs of
// characters from `first` to `last`, every `step`th, that change by `delta`.
// They map Georgian capitals to the modern letters and read U+03A2 and
// U+03C2 as a pair, as the player does.
struct CaseRun {
    // Both ends belong to the run. At 16 bits they cannot name characters above 0xFFFF, which
    // therefore keep their case.
    uint16_t first, last;
    // Signed, since the other case can lie on either side: 0x0130 with -199 gives 0x69, "i".
    int16_t delta;
    // 2 where capitals and small letters alternate. It must not be 0, as change_case divides by
    // it.
    uint8_t step;
};

// 0x03A2 has no entry of its own: it lies inside the run 0x0391 to 0x03AB, so adding 32 makes it
// 0x03C2.
const CaseRun kToLower[] = {
    {0x0041, 0x005A, 32, 1}, {0x00C0, 0x00D6, 32, 1}, {0x00D8, 0x00DE, 32, 1}, {0x0100, 0x012E, 1, 2},
    {0x0130, 0x0130, -199, 1}, {0x0132, 0x0136, 1, 2}, {0x0139, 0x0147, 1, 2}, {0x014A, 0x0176, 1, 2},
    {0x0178, 0x0178, -121, 1}, {0x0179, 0x017D, 1, 2}, {0x0181, 0x0181, 210, 1}, {0x0182, 0x0184, 1, 2},
    {0x0186, 0x0186, 206, 1}, {0x0187, 0x0187, 1, 1}, {0x0189, 0x018A, 205, 1}, {0x018B, 0x018B, 1, 1},
    {0x018E, 0x018E, 79, 1}, {0x018F, 0x018F, 202, 1}, {0x0190, 0x0190, 203, 1}, {0x0191, 0x0191, 1, 1},
    {0x0193, 0x0193, 205, 1}, {0x0194, 0x0194, 207, 1}, {0x0196, 0x0196, 211, 1}, {0x0197, 0x0197, 209, 1},
    {0x0198, 0x0198, 1, 1}, {0x019C, 0x019C, 211, 1}, {0x019D, 0x019D, 213, 1}, {0x019F, 0x019F, 214, 1},
    {0x01A0, 0x01A4, 1, 2}, {0x01A6, 0x01A6, 218, 1}, {0x01A7, 0x01A7, 1, 1}, {0x01A9, 0x01A9, 218, 1},
    {0x01AC, 0x01AC, 1, 1}, {0x01AE, 0x01AE, 218, 1}, {0x01AF, 0x01AF, 1, 1}, {0x01B1, 0x01B2, 217, 1},
    {0x01B3, 0x01B5, 1, 2}, {0x01B7, 0x01B7, 219, 1}, {0x01B8, 0x01B8, 1, 1}, {0x01BC, 0x01BC, 1, 1},
    {0x01C4, 0x01C4, 2, 1}, {0x01C5, 0x01C5, 1, 1}, {0x01C7, 0x01C7, 2, 1}, {0x01C8, 0x01C8, 1, 1},
    {0x01CA, 0x01CA, 2, 1}, {0x01CB, 0x01DB, 1, 2}, {0x01DE, 0x01EE, 1, 2}, {0x01F1, 0x01F1, 2, 1},
    {0x01F2, 0x01F4, 1, 2}, {0x01F6, 0x01F6, -97, 1}, {0x01F7, 0x01F7, -56, 1}, {0x01F8, 0x021E, 1, 2},
    {0x0222, 0x0232, 1, 2}, {0x0386, 0x0386, 38, 1}, {0x0388, 0x038A, 37, 1}, {0x038C, 0x038C, 64, 1},
    {0x038E, 0x038F, 63, 1}, {0x0391, 0x03AB, 32, 1}, {0x03D8, 0x03EE, 1, 2}, {0x03F4, 0x03F4, -60, 1},
    {0x0400, 0x040F, 80, 1}, {0x0410, 0x042F, 32, 1}, {0x0460, 0x0480, 1, 2}, {0x048A, 0x04BE, 1, 2},
    {0x04C1, 0x04C3, 1, 2}, {0x04C7, 0x04C7, 1, 1}, {0x04CB, 0x04CB, 1, 1}, {0x04D0, 0x04F8, 1, 2},
    {0x0531, 0x0556, 48, 1}, {0x10A0, 0x10C5, 48, 1}, {0x1E00, 0x1E94, 1, 2}, {0x1EA0, 0x1EF8, 1, 2},
    {0x1F08, 0x1F0F, -8, 1}, {0x1F18, 0x1F1D, -8, 1}, {0x1F28, 0x1F2F, -8, 1}, {0x1F38, 0x1F3F, -8, 1},
    {0x1F48, 0x1F4D, -8, 1}, {0x1F59, 0x1F5F, -8, 2}, {0x1F68, 0x1F6F, -8, 1}, {0x1F88, 0x1F8F, -8, 1},
    {0x1F98, 0x1F9F, -8, 1}, {0x1FA8, 0x1FAF, -8, 1}, {0x1FB8, 0x1FB9, -8, 1}, {0x1FBA, 0x1FBB, -74, 1},
    {0x1FBC, 0x1FBC, -9, 1}, {0x1FC8, 0x1FCB, -86, 1}, {0x1FCC, 0x1FCC, -9, 1}, {0x1FD8, 0x1FD9, -8, 1},
    {0x1FDA, 0x1FDB, -100, 1}, {0x1FE8, 0x1FE9, -8, 1}, {0x1FEA, 0x1FEB, -112, 1}, {0x1FEC, 0x1FEC, -7, 1},
    {0x1FF8, 0x1FF9, -128, 1}, {0x1FFA, 0x1FFB, -126, 1}, {0x1FFC, 0x1FFC, -9, 1}, {0x2126, 0x2126, -7517, 1},
    {0x212A, 0x212A, -8383, 1}, {0x212B, 0x212B, -8262, 1}, {0x2160, 0x216F, 16, 1}, {0x24B6, 0x24CF, 26, 1},
    {0xFF21, 0xFF3A, 32, 1},
};
// Not the exact reverse of kToLower: 0x0131 goes to 0x49, "I", which lowers to "i". 0x01C5 stands
// in both tables, going up to 0x01C4 and down to 0x01C6. A character in no run, such as 0x00DF,
// stays as it is.
const CaseRun kToUpper[] = {
    {0x0061, 0x007A, -32, 1}, {0x00E0, 0x00F6, -32, 1}, {0x00F8, 0x00FE, -32, 1}, {0x00FF, 0x00FF, 121, 1},
    {0x0101, 0x012F, -1, 2}, {0x0131, 0x0131, -232, 1}, {0x0133, 0x0137, -1, 2}, {0x013A, 0x0148, -1, 2},
    {0x014B, 0x0177, -1, 2}, {0x017A, 0x017E, -1, 2}, {0x017F, 0x017F, -300, 1}, {0x0183, 0x0185, -1, 2},
    {0x0188, 0x0188, -1, 1}, {0x018C, 0x018C, -1, 1}, {0x0192, 0x0192, -1, 1}, {0x0195, 0x0195, 97, 1},
    {0x0199, 0x0199, -1, 1}, {0x01A1, 0x01A5, -1, 2}, {0x01A8, 0x01A8, -1, 1}, {0x01AD, 0x01AD, -1, 1},
    {0x01B0, 0x01B0, -1, 1}, {0x01B4, 0x01B6, -1, 2}, {0x01B9, 0x01B9, -1, 1}, {0x01BD, 0x01BD, -1, 1},
    {0x01BF, 0x01BF, 56, 1}, {0x01C5, 0x01C5, -1, 1}, {0x01C6, 0x01C6, -2, 1}, {0x01C8, 0x01C8, -1, 1},
    {0x01C9, 0x01C9, -2, 1}, {0x01CB, 0x01CB, -1, 1}, {0x01CC, 0x01CC, -2, 1}, {0x01CE, 0x01DC, -1, 2},
    {0x01DD, 0x01DD, -79, 1}, {0x01DF, 0x01EF, -1, 2}, {0x01F2, 0x01F2, -1, 1}, {0x01F3, 0x01F3, -2, 1},
    {0x01F5, 0x01F5, -1, 1}, {0x01F9, 0x021F, -1, 2}, {0x0223, 0x0233, -1, 2}, {0x0253, 0x0253, -210, 1},
    {0x0254, 0x0254, -206, 1}, {0x0256, 0x0257, -205, 1}, {0x0259, 0x0259, -202, 1}, {0x025B, 0x025B, -203, 1},
    {0x0260, 0x0260, -205, 1}, {0x0263, 0x0263, -207, 1}, {0x0268, 0x0268, -209, 1}, {0x0269, 0x0269, -211, 1},
    {0x026F, 0x026F, -211, 1}, {0x0272, 0x0272, -213, 1}, {0x0275, 0x0275, -214, 1}, {0x0280, 0x0280, -218, 1},
    {0x0283, 0x0283, -218, 1}, {0x0288, 0x0288, -218, 1}, {0x028A, 0x028B, -217, 1}, {0x0292, 0x0292, -219, 1},
    {0x0345, 0x0345, 84, 1}, {0x03AC, 0x03AC, -38, 1}, {0x03AD, 0x03AF, -37, 1}, {0x03B1, 0x03CB, -32, 1},
    {0x03CC, 0x03CC, -64, 1}, {0x03CD, 0x03CE, -63, 1}, {0x03D0, 0x03D0, -62, 1}, {0x03D1, 0x03D1, -57, 1},
    {0x03D5, 0x03D5, -47, 1}, {0x03D6, 0x03D6, -54, 1}, {0x03D9, 0x03EF, -1, 2}, {0x03F0, 0x03F0, -86, 1},
    {0x03F1, 0x03F1, -80, 1}, {0x03F2, 0x03F2, -79, 1}, {0x03F5, 0x03F5, -96, 1}, {0x0430, 0x044F, -32, 1},
    {0x0450, 0x045F, -80, 1}, {0x0461, 0x0481, -1, 2}, {0x048B, 0x04BF, -1, 2}, {0x04C2, 0x04C4, -1, 2},
    {0x04C8, 0x04C8, -1, 1}, {0x04CC, 0x04CC, -1, 1}, {0x04D1, 0x04F9, -1, 2}, {0x0561, 0x0586, -48, 1},
    {0x1E01, 0x1E95, -1, 2}, {0x1E9B, 0x1E9B, -59, 1}, {0x1EA1, 0x1EF9, -1, 2}, {0x1F00, 0x1F07, 8, 1},
    {0x1F10, 0x1F15, 8, 1}, {0x1F20, 0x1F27, 8, 1}, {0x1F30, 0x1F37, 8, 1}, {0x1F40, 0x1F45, 8, 1},
    {0x1F51, 0x1F57, 8, 2}, {0x1F60, 0x1F67, 8, 1}, {0x1F70, 0x1F71, 74, 1}, {0x1F72, 0x1F75, 86, 1},
    {0x1F76, 0x1F77, 100, 1}, {0x1F78, 0x1F79, 128, 1}, {0x1F7A, 0x1F7B, 112, 1}, {0x1F7C, 0x1F7D, 126, 1},
    {0x1F80, 0x1F87, 8, 1}, {0x1F90, 0x1F97, 8, 1}, {0x1FA0, 0x1FA7, 8, 1}, {0x1FB0, 0x1FB1, 8, 1},
    {0x1FB3, 0x1FB3, 9, 1}, {0x1FBE, 0x1FBE, -7205, 1}, {0x1FC3, 0x1FC3, 9, 1}, {0x1FD0, 0x1FD1, 8, 1},
    {0x1FE0, 0x1FE1, 8, 1}, {0x1FE5, 0x1FE5, 7, 1}, {0x1FF3, 0x1FF3, 9, 1}, {0x2170, 0x217F, -16, 1},
    {0x24D0, 0x24E9, -26, 1}, {0xFF41, 0xFF5A, -32, 1},
};

// N is deduced from the table passed, so runs can be added without keeping a count. Each character
// maps to exactly one, so the number of characters does not change.
template <size_t N>
Value change_case(Vm& vm, const Value& self, const CaseRun (&runs)[N]) {
    auto cs = chars(vm, vm.to_string(self));
    // Changes `cs` in place. The range is tested before the remainder, so c - r.first cannot wrap.
    // In the run from 0x0100 with step 2, 0x0102 is 2 away and changes, while 0x0103 is 3 away and
    // is left alone.
    for (uint32_t& c : cs)
        for (const CaseRun& r : runs)
            if (c >= r.first && c <= r.last && (c - r.first) % r.step == 0) {
                // Added as signed numbers for the negative deltas. The break then keeps the
                // changed value from being tested against later runs.
                c = uint32_t(int32_t(c) + r.delta);
                break;
            }
    return Value::string(join(vm, cs, 0, cs.size()));
}

Value str_upper(Vm& vm, const Value& self, Args&) { return change_case(vm, self, kToUpper); }
Value str_lower(Vm& vm, const Value& self, Args&) { return change_case(vm, self, kToLower); }

// split(separator, limit). SWF 5 splits at commas when no separator is
// given and keeps the string whole at an empty one; later movies keep it
// whole without a separator and split an empty one into characters.
Value str_split(Vm& vm, const Value& self, Args& a) {
    std::string s = vm.to_string(self);
    std::vector<Value> parts;
    bool swf5 = vm.version() < 6;
    // This branch does not look at the limit, so the result is one part whatever the second
    // argument says.
    if (arg(a, 0).type == Value::Undefined && !swf5) {
        parts.push_back(Value::string(s));
    } else {
        std::string sep = arg(a, 0).type == Value::Undefined ? "," : vm.to_string(arg(a, 0));
        if (sep.empty() && swf5) {
            parts.push_back(Value::string(s));
        } else if (sep.empty()) {
            // An empty separator needs its own branch: find would match it at `at` each time
            // without moving on, and the loop below would not end.
            auto cs = chars(vm, s);
            for (size_t i = 0; i < cs.size(); ++i) parts.push_back(Value::string(join(vm, cs, i, i + 1)));
        } else {
            size_t at = 0;
            // Resumes after each separator, so neighbouring ones give empty parts: "a,b,,c" is cut
            // from 0, 2, 4 and 5 into "a", "b", "" and "c".
            for (size_t next; (next = s.find(sep, at)) != std::string::npos; at = next + sep.size())
                parts.push_back(Value::string(s.substr(at, next - at)));
            // The tail is added even when empty: text without the separator gives one part, and
            // text ending in it gives a last empty part. `at` may equal the length here, which
            // substr accepts.
            parts.push_back(Value::string(s.substr(at)));
        }
        // A limit keeps that many parts at most (none when it is not positive).
        if (arg(a, 1).type != Value::Undefined)
            parts.resize(std::min(parts.size(), size_t(std::max(arg_int(vm, a, 1), 0))));
    }
    return Value::object(vm.new_array(std::move(parts)));
}

Value str_concat(Vm& vm, const Value& self, Args& a) {
    std::string s = vm.to_string(self);
    // Converts the arguments from left to right, after `self`; with none the result is the string
    // itself.
    for (auto& v : a) s += vm.to_string(v);
    return Value::string(s);
}

}  // namespace

void install_string(Vm& vm) {
    Object* proto = vm.new_object(vm.proto(Proto::Object));
    Object* ctor = vm.define_class("String", ctor_string, proto, Proto::String);
    // Set on the constructor, not the prototype, because it builds a string from codes and ignores
    // `self`.
    vm.method(ctor, "fromCharCode", str_from_char_code);
    vm.methods(proto, {{"charAt", str_char_at}, {"charCodeAt", str_char_code_at}, {"substr", str_substr},
                       {"substring", str_substring}, {"slice", str_slice}, {"indexOf", str_index_of},
                       {"lastIndexOf", str_last_index_of}, {"toUpperCase", str_upper},
                       {"toLowerCase", str_lower}, {"split", str_split}, {"concat", str_concat},
                       {"toString", to_string_of_self}, {"valueOf", value_of}});
}

}  // namespace avm1
}  // namespace swf
