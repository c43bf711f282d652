// Date: a time in milliseconds since 1970 UTC, read and changed in local
// time (through the host's clock and time zone) or in UTC, with the
// calendar arithmetic of ECMAScript that the player follows.
#include <cmath>
#include <cstdio>

#include "swf/avm1/builtins.h"
#include "swf/avm1/wall_clock.h"

namespace swf {
namespace avm1 {
namespace {

// Keeps each date as one number, UTC milliseconds in the object's primitive value, with NaN for an
// invalid date. Getters shift that number to local time if asked, split it into calendar fields
// and return one. Setters split it the same way, overwrite some fields, join them again and shift
// back to UTC before storing. Fields out of range are not rejected but carry into the larger ones
// when joined.
constexpr double kMsPerDay = 86400000;

// The fields a Date is read and set by, in this order.
enum Field { kYear, kMonth, kDay, kHours, kMinutes, kSeconds, kMs, kFieldCount };

// Days since 1970-01-01 of a proleptic Gregorian date; month 0..11 may
// overflow into other years.
double days_from_civil(double y, double m, double d) {
    // Whole years are moved out of the month first: month 14 of 2020 becomes month 2 of 2021, and
    // month -1 becomes December of the year before.
    y += std::floor(m / 12);
    m = m - 12 * std::floor(m / 12);
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the end.
    double yy = m < 2 ? y - 1 : y;
    double era = std::floor(yy / 400);
    double yoe = yy - era * 400;
    double mp = m < 2 ? m + 10 : m - 2;
    // Gives the days before month mp counted from March: 0 for March, 31 for April, 61 for May.
    double doy = std::floor((153 * mp + 2) / 5);
    double doe = yoe * 365 + std::floor(yoe / 4) - std::floor(yoe / 100) + doy;
    // 146097 is the number of days in 400 years, and 719468 the days from 1 March of year 0 to
    // 1970-01-01, so that date comes out as 0.
    return era * 146097 + doe - 719468 + d - 1;
}

// The inverse of days_from_civil for a whole day number; the month comes back as 0..11 and the day
// from 1.
void civil_from_days(double z, double* y, double* m, double* d) {
    z += 719468;
    double era = std::floor(z / 146097);
    double doe = z - era * 146097;
    // The subtracted and added terms take out the leap days, so that dividing by 365 does not run
    // into the next year early.
    double yoe = std::floor((doe - std::floor(doe / 1460) + std::floor(doe / 36524) - std::floor(doe / 146096)) / 365);
    double doy = doe - (365 * yoe + std::floor(yoe / 4) - std::floor(yoe / 100));
    double mp = std::floor((5 * doy + 2) / 153);
    *d = doy - std::floor((153 * mp + 2) / 5) + 1;
    *m = mp < 10 ? mp + 2 : mp - 10;
    *y = yoe + era * 400 + (*m < 2 ? 1 : 0);
}

// Limits a time to 8.64e15 ms, or 100 million days, either side of 1970; beyond that it is NaN.
// Adding 0.0 turns a negative zero into plain zero.
double time_clip(double t) { return std::isfinite(t) && std::fabs(t) <= 8.64e15 ? std::trunc(t) + 0.0 : NAN; }

// One field that is not finite makes the whole time NaN, which is how a bad argument invalidates a
// date.
double make_time(const double f[kFieldCount]) {
    for (int i = 0; i < kFieldCount; ++i)
        if (!std::isfinite(f[i])) return NAN;
    // Day 0 is the day before the 1st, so adding the day of the month lands right, and 32 January
    // becomes 1 February.
    double day = days_from_civil(std::trunc(f[kYear]), std::trunc(f[kMonth]), 0) + std::trunc(f[kDay]);
    double ms = ((std::trunc(f[kHours]) * 60 + std::trunc(f[kMinutes])) * 60 + std::trunc(f[kSeconds])) * 1000 +
                std::trunc(f[kMs]);
    return day * kMsPerDay + ms;
}

// Needs a finite time. Rounding down keeps the part within the day positive before 1970: -1 gives
// day -1 and 86399999 ms, which is 23:59:59.999 on 31 December 1969.
void split_time(double t, double f[kFieldCount]) {
    double day = std::floor(t / kMsPerDay);
    double ms = t - day * kMsPerDay;
    civil_from_days(day, &f[kYear], &f[kMonth], &f[kDay]);
    f[kHours] = std::floor(ms / 3600000);
    f[kMinutes] = std::fmod(std::floor(ms / 60000), 60);
    f[kSeconds] = std::fmod(std::floor(ms / 1000), 60);
    f[kMs] = std::fmod(ms, 1000);
}

// What to add to a UTC time to get local time; 0 when the host has no clock.
double offset(Vm& vm, double utc) {
    WallClock* clock = vm.host().machine().clock;
    return clock && std::isfinite(utc) ? clock->local_offset_ms(utc) : 0;
}

double to_local(Vm& vm, double t) { return t + offset(vm, t); }
// The offset depends on the UTC time being sought. The inner call takes the local time as if it
// were UTC for a first estimate, and the outer one asks again at that estimate, which matters near
// a daylight saving change.
double from_local(Vm& vm, double local) { return local - offset(vm, local - offset(vm, local)); }

double time_of(const Value& self) {
    return self.type == Value::Obj && self.obj->prim.type == Value::Number ? self.obj->prim.num : NAN;
}

// The constructor and all setters store through here, so a stored time is either whole and in
// range or NaN.
void set_time(const Value& self, double t) {
    if (self.type == Value::Obj) self.obj->prim = Value::number(time_clip(t));
}

// The fields as the arguments give them: a year of 0..99 means 1900..1999;
// a missing day is the 1st, the other missing fields 0.
double time_from_args(Vm& vm, Args& a) {
    double f[kFieldCount] = {0, 0, 1, 0, 0, 0, 0};
    for (size_t i = 0; i < a.size() && i < kFieldCount; ++i) f[i] = vm.to_num(a[i]);
    // The test is on the truncated year, so 99.5 still counts as 99 and ends up as 1999.
    if (std::isfinite(f[kYear]) && std::trunc(f[kYear]) >= 0 && std::trunc(f[kYear]) <= 99) f[kYear] += 1900;
    return make_time(f);
}

// A single argument is taken as UTC milliseconds; two or more are calendar fields in local time.
Value date_ctor(Vm& vm, const Value& self, Args& a) {
    double t;
    if (a.empty()) {
        WallClock* clock = vm.host().machine().clock;
        t = clock ? std::floor(clock->now_ms()) : 0;
    } else if (a.size() == 1) {
        t = vm.to_num(a[0]);
    } else {
        t = from_local(vm, time_from_args(vm, a));
    }
    set_time(self, t);
    return Value();
}

Value date_utc(Vm& vm, const Value&, Args& a) {
    if (a.size() < 2) return Value::number(NAN);
    // The fields are already UTC, so unlike in the constructor no offset is taken off.
    return Value::number(time_clip(time_from_args(vm, a)));
}

// One getter: field `n` of the local or UTC time, or the weekday (n < 0).
template <int N, bool Utc>
Value get_field(Vm& vm, const Value& self, Args&) {
    double t = time_of(self);
    if (std::isnan(t)) return Value::number(NAN);
    if (!Utc) t = to_local(vm, t);
    if (N < 0) {
        // 1970-01-01 was a Thursday, hence the 4 with Sunday as 0. fmod keeps the sign, so day -5
        // gives -1, which the next line turns into 6, Saturday.
        double wd = std::fmod(std::floor(t / kMsPerDay) + 4, 7);
        return Value::number(wd < 0 ? wd + 7 : wd);
    }
    double f[kFieldCount];
    split_time(t, f);
    return Value::number(f[N]);
}

// One setter: fields from `N` on, as many as the arguments give.
template <int N, bool Utc>
Value set_fields(Vm& vm, const Value& self, Args& a) {
    double t = time_of(self);
    if (std::isnan(t)) {
        if (N != kYear) return Value::number(NAN);  // only a year makes an invalid date valid again
        // The other fields then come from the start of 1970 UTC, seen in local time for the local
        // setters.
        t = 0;
    }
    if (!Utc) t = to_local(vm, t);
    double f[kFieldCount];
    split_time(t, f);
    // A setter called without arguments makes the date invalid.
    if (a.empty()) f[N] = NAN;
    // Arguments past the milliseconds are ignored. A value too large carries over in make_time:
    // setting month 1 on 31 January 2026 asks for 31 February and gives 3 March.
    for (size_t i = 0; i < a.size() && N + i < kFieldCount; ++i) f[N + i] = vm.to_num(a[i]);
    double local = make_time(f);
    set_time(self, Utc ? local : from_local(vm, local));
    // Read back after storing, so the script gets the clipped value, or NaN if it was out of
    // range.
    return Value::number(time_of(self));
}

Value get_time(Vm&, const Value& self, Args&) { return Value::number(time_of(self)); }

Value set_time_ms(Vm& vm, const Value& self, Args& a) {
    set_time(self, a.empty() ? NAN : vm.to_num(a[0]));
    return Value::number(time_of(self));
}

Value get_year(Vm& vm, const Value& self, Args& a) {
    Value y = get_field<kYear, false>(vm, self, a);
    // 2026 gives 126, and the NaN of an invalid date stays NaN.
    return Value::number(y.num - 1900);
}

Value set_year(Vm& vm, const Value& self, Args& a) {
    if (!a.empty()) {
        double y = vm.to_num(a[0]);
        // Only this setter treats 70 as 1970; setFullYear takes it as the year 70.
        if (std::trunc(y) >= 0 && std::trunc(y) <= 99) a[0] = Value::number(y + 1900);
    }
    return set_fields<kYear, false>(vm, self, a);
}

Value get_timezone_offset(Vm& vm, const Value& self, Args&) {
    double t = time_of(self);
    if (std::isnan(t)) return Value::number(NAN);
    // The sign is the reverse of the offset: nine hours ahead of UTC gives -540.
    return Value::number(-offset(vm, t) / 60000);
}

// "Tue Dec 15 14:38:00 GMT+0900 2026", as the player writes it.
Value date_to_string(Vm& vm, const Value& self, Args&) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    double t = time_of(self);
    if (std::isnan(t)) return Value::string("Invalid Date");
    double off = offset(vm, t);
    double local = t + off;
    double f[kFieldCount];
    split_time(local, f);
    // The remainder lies between -6 and 6, so adding 7 before the second remainder brings days
    // before 1970 into 0..6 as an array index.
    int wd = int(std::fmod(std::floor(local / kMsPerDay) + 4, 7) + 7) % 7;
    // The sign is printed separately, so the size alone is split: an offset of 330 minutes prints
    // as 0530.
    int minutes = int(std::fabs(off) / 60000);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s %s %d %02d:%02d:%02d GMT%c%02d%02d %.0f", kDays[wd], kMonths[int(f[kMonth])],
                  int(f[kDay]), int(f[kHours]), int(f[kMinutes]), int(f[kSeconds]), off < 0 ? '-' : '+',
                  minutes / 60, minutes % 60, f[kYear]);
    return Value::string(buf);
}

}  // namespace

void install_date(Vm& vm) {
    Object* date = vm.new_object(vm.proto(Proto::Object));
    Object* ctor = vm.define_class("Date", date_ctor, date);
    // UTC goes on the constructor itself, while the methods below go on the prototype that dates
    // share.
    vm.method(ctor, "UTC", date_utc);
    vm.methods(date, {
        {"getFullYear", get_field<kYear, false>}, {"getMonth", get_field<kMonth, false>},
        {"getDate", get_field<kDay, false>}, {"getDay", get_field<-1, false>},
        {"getHours", get_field<kHours, false>}, {"getMinutes", get_field<kMinutes, false>},
        {"getSeconds", get_field<kSeconds, false>}, {"getMilliseconds", get_field<kMs, false>},
        {"getUTCFullYear", get_field<kYear, true>}, {"getUTCMonth", get_field<kMonth, true>},
        {"getUTCDate", get_field<kDay, true>}, {"getUTCDay", get_field<-1, true>},
        {"getUTCHours", get_field<kHours, true>}, {"getUTCMinutes", get_field<kMinutes, true>},
        {"getUTCSeconds", get_field<kSeconds, true>}, {"getUTCMilliseconds", get_field<kMs, true>},
        {"setFullYear", set_fields<kYear, false>}, {"setMonth", set_fields<kMonth, false>},
        {"setDate", set_fields<kDay, false>}, {"setHours", set_fields<kHours, false>},
        {"setMinutes", set_fields<kMinutes, false>}, {"setSeconds", set_fields<kSeconds, false>},
        {"setMilliseconds", set_fields<kMs, false>},
        {"setUTCFullYear", set_fields<kYear, true>}, {"setUTCMonth", set_fields<kMonth, true>},
        {"setUTCDate", set_fields<kDay, true>}, {"setUTCHours", set_fields<kHours, true>},
        {"setUTCMinutes", set_fields<kMinutes, true>}, {"setUTCSeconds", set_fields<kSeconds, true>},
        {"setUTCMilliseconds", set_fields<kMs, true>},
        {"getTime", get_time}, {"valueOf", get_time}, {"setTime", set_time_ms},
        {"getYear", get_year}, {"setYear", set_year}, {"getTimezoneOffset", get_timezone_offset},
        {"toString", date_to_string},
    });
}

}  // namespace avm1
}  // namespace swf
