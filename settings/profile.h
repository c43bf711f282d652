// Reading and writing the settings file's keys (settings.h) through the
// application's four profile operations, the only way the program touches
// the file. Windows trees only.
#pragma once
#include "framework/framework.h"
#include "settings/settings.h"

namespace settings {

// The value as a signed integer; nDefault when the key is missing.
inline int Read(const IntKey& key, int nDefault) {
    return static_cast<int>(AfxGetApp()->GetProfileInt(key.section, key.key, nDefault));
}
// Switches: any non-zero value is on.
inline BOOL ReadSwitch(const IntKey& key, int nDefault) { return Read(key, nDefault) != 0; }
inline CString Read(const StringKey& key, const char* lpszDefault) {
    return AfxGetApp()->GetProfileString(key.section, key.key, lpszDefault);
}
inline void Write(const IntKey& key, int nValue) { AfxGetApp()->WriteProfileInt(key.section, key.key, nValue); }
inline void Write(const StringKey& key, const char* lpszValue) {
    AfxGetApp()->WriteProfileString(key.section, key.key, lpszValue);
}

}  // namespace settings
