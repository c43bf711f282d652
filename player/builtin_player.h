// The built-in player control: a child window that owns one swf::Player,
// runs it at the movie's frame rate, draws it with GDI and answers the
// player control's late-bound calls. Registered under the player's class
// identifier so that CShockwaveflash1::Create finds it.
#pragma once
#include "framework/framework.h"

// Registers the built-in player for CShockwaveflash1::clsid. Programs that
// link the `player` target get this call from a static object at start-up;
// tests that host another control link `player_windows` without it.
void RegisterBuiltinPlayer();

// Diagnostics hook: sent to the control's window, this registered message
// returns the frame the player shows (what CurrentFrame would report), so a
// test in another process can watch the movie.
UINT BuiltinPlayerFrameMessage();
