// Shared between the framework's own sources only.
#pragma once
#include "framework/framework.h"

// Runs create(context), a call that creates one window, so that wnd is
// attached to that window (and routes its messages) before its first
// message. TRUE when the window exists and is wnd's.
BOOL AfxCreateHooked(CWnd* wnd, HWND (*create)(void*), void* context);

// Takes one message from the queue and routes it through the filters to its
// window. FALSE on WM_QUIT, which is posted again for any outer loop.
BOOL AfxPumpMessage();
