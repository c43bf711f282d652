// The system's ANSI code page (CP_ACP) for the text of SWF 5 and older
// movies: Shift_JIS on a Japanese Windows.
#pragma once
#include "swf/text/code_page.h"

namespace player {

class AnsiCodePage : public swf::text::CodePage {
public:
    std::string to_utf8(const std::string& bytes) const override;
};

}  // namespace player
