// Where a program file keeps its settings: %WINDIR%\Moviedeck\<base>.ini.
// Pure, so that both trees build it.
#pragma once
#include <string>

namespace startup {

// True for the first byte of a double-byte character of the ANSI code page.
using LeadBytePredicate = bool (*)(unsigned char);

// windowsDir + "\Moviedeck".
std::string SettingsFolder(const std::string& windowsDir);

// The settings folder, a backslash, the program file's name without its
// extension (from its last dot; none without a dot), ".ini". The last
// backslash and the last dot are found on characters, so the trail byte of
// a double-byte character is never taken for either.
std::string SettingsPath(const std::string& windowsDir, const std::string& programPath, LeadBytePredicate isLeadByte);

}  // namespace startup
