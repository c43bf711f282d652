/*
 * Builds the settings file's path from the Windows folder and the program's own path, by string
 * work alone.
 */
#include "app/settings_path.h"

namespace startup {

namespace {
// Byte index of the last character c, or npos.
size_t LastChar(const std::string& s, char c, LeadBytePredicate isLeadByte) {
    size_t found = std::string::npos;
    // Steps over both bytes of a double-byte character, so its trail byte is never compared.
    for (size_t i = 0; i < s.size(); i += (isLeadByte(static_cast<unsigned char>(s[i])) ? 2 : 1))
        if (s[i] == c) found = i;
    return found;
}
}  // namespace

std::string SettingsFolder(const std::string& windowsDir) { return windowsDir + "\\Moviedeck"; }

std::string SettingsPath(const std::string& windowsDir, const std::string& programPath, LeadBytePredicate isLeadByte) {
    size_t slash = LastChar(programPath, '\\', isLeadByte);
    // The name keeps its leading backslash, which later joins it to the folder.
    std::string name = slash == std::string::npos ? "\\" + programPath : programPath.substr(slash);
    size_t dot = LastChar(name, '.', isLeadByte);
    // "\deck.v2.scr" becomes "\deck.v2"; dots in folder names were cut off before.
    if (dot != std::string::npos) name.erase(dot);
    return SettingsFolder(windowsDir) + name + ".ini";
}

}  // namespace startup
