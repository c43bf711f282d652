/*
 * Converts text in a legacy code page to UTF-8 with iconv, or as Windows-1252 when iconv does not
 * know the page's name.
 */
#include "native/code_page.h"

#include <cerrno>

namespace native {

CodePage::CodePage(const std::string& name) : cd_(iconv_open("UTF-8", name.c_str())) {}

CodePage::~CodePage() {
    if (ok()) iconv_close(cd_);
}

std::string CodePage::to_utf8(const std::string& bytes) const {
    if (!ok()) return swf::text::windows1252_to_utf8(bytes);
    // Resets the descriptor, so no shift state from an earlier call leaks into this one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    char buf[1024];
    char* in = const_cast<char*>(bytes.data());
    size_t left = bytes.size();
    while (left > 0) {
        char* o = buf;
        size_t room = sizeof buf;
        size_t r = iconv(cd_, &in, &left, &o, &room);
        out.append(buf, size_t(o - buf));
        // E2BIG only means buf is full; its contents are already saved.
        if (r != size_t(-1) || errno == E2BIG) continue;
        // A byte that does not decode (or a character cut off at the end).
        swf::text::append_utf8(&out, 0xFFFD);
        ++in;
        --left;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

}  // namespace native
