// The built-in player control: a child window that owns one swf::Player,
// runs it at the movie's frame rate, draws it with GDI and answers the
// player control's late-bound calls. Registered under the player's class
// identifier so that CShockwaveflash1::Create finds it.
#pragma once
#include "framework/framework.h"

// Registers the built-in player for CShockwaveflash1::clsid, in the table
// of controls that CWnd::CreateControl creates from. The program calls it
// at start-up, before any window is made.
void RegisterBuiltinPlayer();

// Diagnostics hook: sent to the control's window, this registered message
// returns the frame the player shows (what CurrentFrame would report), so a
// test in another process can watch the movie.
UINT BuiltinPlayerFrameMessage();
