// What differs between the two programs built from these sources. Each
// program links exactly one variant source that defines these.
#pragma once
#include "player/payload_marker.h"

// reelscreen-classic: the single-instance mutex guards every mode, there is
// no password change mode and no password check on close, and the payload
// starts at 0x3E000 instead of 0x42000.
extern const bool g_bClassic;
