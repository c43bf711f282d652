#include "player/wall_clock.h"

#include <windows.h>

#include <cmath>

namespace player {
namespace {

// FILETIME counts 100 ns steps from 1601; Date counts milliseconds from 1970.
const double kEpochDifferenceMs = 11644473600000.0;

double MsOf(const FILETIME& ft) {
    ULARGE_INTEGER u;
    u.LowPart = ft.dwLowDateTime;
    u.HighPart = ft.dwHighDateTime;
    return static_cast<double>(u.QuadPart / 10000) - kEpochDifferenceMs;
}

bool FileTimeOf(double ms, FILETIME* ft) {
    const double ticks = (std::floor(ms) + kEpochDifferenceMs) * 10000;
    if (!(ticks >= 0 && ticks < 9.2e18)) return false;  // before 1601 or past what Windows counts
    ULARGE_INTEGER u;
    u.QuadPart = static_cast<ULONGLONG>(ticks);
    ft->dwLowDateTime = u.LowPart;
    ft->dwHighDateTime = u.HighPart;
    return true;
}

// FileTimeToLocalFileTime (every Windows version has it) applies the
// zone's offset of today, daylight saving included, to any date.
bool OffsetAt(double utc_ms, double* offset) {
    FILETIME utc_ft, local_ft;
    if (!FileTimeOf(utc_ms, &utc_ft) || !::FileTimeToLocalFileTime(&utc_ft, &local_ft)) return false;
    *offset = MsOf(local_ft) - MsOf(utc_ft);
    return true;
}

}  // namespace

double WallClock::now_ms() {
    FILETIME ft;
    ::GetSystemTimeAsFileTime(&ft);
    return MsOf(ft);
}

double WallClock::local_offset_ms(double utc_ms) {
    double offset = 0;
    if (!OffsetAt(utc_ms, &offset)) OffsetAt(now_ms(), &offset);
    return offset;
}

}  // namespace player
