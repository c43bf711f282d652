// The legacy code page through iconv: Shift_JIS (CP932) unless told
// otherwise, the code page of our users' Windows.
#pragma once
#include <iconv.h>

#include <string>

#include "swf/text/code_page.h"

namespace native {

class CodePage : public swf::text::CodePage {
public:
    // An iconv name such as "CP932" or "CP1252"; ok() tells whether iconv knows it.
    explicit CodePage(const std::string& name = "CP932");
    ~CodePage() override;
    CodePage(const CodePage&) = delete;
    CodePage& operator=(const CodePage&) = delete;
    bool ok() const { return cd_ != iconv_t(-1); }
    std::string to_utf8(const std::string& bytes) const override;

private:
    iconv_t cd_;
};

}  // namespace native
