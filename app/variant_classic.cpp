// reelscreen-classic.
#include "app/variant.h"

// External linkage comes from the extern declaration in the header.
const bool g_bClassic = true;
const volatile PayloadMarker g_payloadMarker = {"reelscreen:pay!", 0x3E000};
