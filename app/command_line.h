// The screen saver switches: which mode a command line asks for, and the
// window handle that comes with it. Pure, so that both trees build it.
#pragma once
#include <string>
#include <vector>

namespace startup {

enum class Mode {
    Configure,       // the settings dialog, owned by `handle` when not 0
    Preview,         // inside the preview pane `handle`
    ScreenSaver,
    ChangePassword,  // owned by `handle`, or by the foreground window
};

struct Request {
    Mode mode = Mode::Configure;
    long handle = 0;                // window handle, read as a number
    bool foregroundOwner = false;   // ChangePassword: use GetForegroundWindow
};

// The command line split into arguments by the standard Windows rules
// (CommandLineToArgv): blanks separate arguments, double quotes group them,
// 2n backslashes before a quote give n backslashes and a grouping quote,
// 2n+1 give n backslashes and a literal quote, "" inside quotes a literal
// quote. The first argument, the program name, ends at its closing quote or
// first blank and keeps its backslashes.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// A number as atoi reads it: leading white space, an optional sign, decimal
// digits up to the first other character; 0 without digits. Saturates at the
// limits of a 32-bit int.
long ReadNumber(const std::string& text);

// argumentText: the command line after the program name with leading blanks
// removed; arguments: the split command line without the program name.
// The second character of argumentText picks the mode: "c" configure (owner
// after a colon in the first argument: /c:1234), "p" preview (number from the
// third character on), "s" or "S" screen saver, "a" password change (owner:
// the second of exactly two arguments, else the foreground window; classic
// has no such mode), anything else configure without owner.
Request ParseCommandLine(const std::string& argumentText, const std::vector<std::string>& arguments, bool classic);

}  // namespace startup
