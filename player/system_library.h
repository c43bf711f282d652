// Loads a library of the system by its full path in the system directory,
// so that a file of the same name planted in the program's folder or the
// current directory is never picked up.
#pragma once
#include "framework/framework.h"

HMODULE LoadSystemLibrary(LPCSTR lpszName);

// Major version of the Windows the program runs on.
DWORD WindowsMajorVersion();
