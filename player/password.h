// The system's screen saver password change (Windows 9x "MPR.DLL").
#pragma once
#include "framework/framework.h"

void ChangeSaverPassword(HWND hOwner);
