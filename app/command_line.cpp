/*
 * Turns the raw command line into a mode and a window handle. The caller splits the text, drops
 * the program name and passes the rest to ParseCommandLine beside the unsplit text. The mode comes
 * from the unsplit text; ReadNumber takes the handle from whichever form suits the mode.
 */
#include "app/command_line.h"

#include <climits>

namespace startup {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> args;
    size_t i = 0, n = line.size();

    // The program name: no backslash rules, quotes only group.
    std::string program;
    bool quoted = false;
    for (; i < n && (quoted || !IsBlank(line[i])); ++i) {
        if (line[i] == '"') quoted = !quoted;
        else program += line[i];
    }
    // Pushed even when empty, so the caller can erase the first element unconditionally.
    args.push_back(program);

    for (;;) {
        while (i < n && IsBlank(line[i])) ++i;
        if (i >= n) break;
        std::string arg;
        quoted = false;
        while (i < n && (quoted || !IsBlank(line[i]))) {
            size_t slashes = 0;
            while (i < n && line[i] == '\\') ++slashes, ++i;
            if (i < n && line[i] == '"') {
                arg.append(slashes / 2, '\\');
                // Three backslashes and a quote give one backslash and a literal quote.
                if (slashes % 2) {
                    arg += '"';
                } else if (quoted && i + 1 < n && line[i + 1] == '"') {
                    arg += '"';
                    // Steps over the first quote of the pair, the shared increment over the
                    // second; quoted stays on.
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                arg.append(slashes, '\\');
                // Tested again because the backslash run may have ended at a blank or the end of
                // the line.
                if (i < n && (quoted || !IsBlank(line[i]))) arg += line[i++];
            }
        }
        args.push_back(arg);
    }
    return args;
}

long ReadNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamping at every digit keeps the next multiplication from overflowing. The limit is
        // 2147483648, one above INT_MAX, so that a negative number can still reach INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<long>(value);
}

Request ParseCommandLine(const std::string& argumentText, const std::vector<std::string>& arguments, bool classic) {
    Request r;
    if (argumentText.size() < 2) return r;
    switch (argumentText[1]) {
    case 'c':
        if (!arguments.empty() && arguments[0].size() >= 3 && arguments[0][2] == ':')
            r.handle = ReadNumber(arguments[0].substr(3));
        break;
    case 'p':
        r.mode = Mode::Preview;
        // "/p 1234" leaves " 1234", whose blank ReadNumber skips; "/p:1234" gives 0.
        r.handle = ReadNumber(argumentText.substr(2));
        break;
    case 's':
    case 'S':
        r.mode = Mode::ScreenSaver;
        break;
    case 'a':
        // Leaves the defaults: Configure with handle 0.
        if (classic) break;
        r.mode = Mode::ChangePassword;
        if (arguments.size() == 2) r.handle = ReadNumber(arguments[1]);
        else r.foregroundOwner = true;
        break;
    }
    return r;
}

}  // namespace startup
