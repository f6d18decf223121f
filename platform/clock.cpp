/*
 * Turns a time_t into DateTime fields; local() takes its offset from the subclass and breaks the
 * shifted time down as UTC, so a FixedClock gives the same fields in any process time zone.
 */
#include "platform/clock.h"

namespace platform {

namespace {

DateTime FromTm(const std::tm& tm, int offset) {
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, offset};
}

}  // namespace

DateTime Clock::utc(std::time_t t) const {
    std::tm tm{};
    gmtime_r(&t, &tm);
    return FromTm(tm, 0);
}

DateTime Clock::local(std::time_t t) const {
    const int offset = localOffsetMinutes(t);
    // With an offset of 120 minutes, t moves forward 7200 seconds.
    const std::time_t shifted = t + std::time_t(offset) * 60;
    std::tm tm{};
    gmtime_r(&shifted, &tm);
    return FromTm(tm, offset);
}

std::time_t SystemClock::now() const { return std::time(nullptr); }

int SystemClock::localOffsetMinutes(std::time_t t) const {
    std::tm tm{};
    localtime_r(&t, &tm);
    return int(tm.tm_gmtoff / 60);
}

}  // namespace platform
