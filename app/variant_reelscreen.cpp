// reelscreen.
#include "app/variant.h"

// Here only ScreenSaver mode takes the mutex, so settings open regardless.
const bool g_bClassic = false;
const volatile PayloadMarker g_payloadMarker = {"reelscreen:pay!", 0x42000};
