#pragma once
// Wall clock and local time zone. Code that stamps a time takes a Clock from
// its caller: the application passes a SystemClock, tests a FixedClock, so
// stamped dates are reproducible. There is no process-wide clock.

#include <ctime>

namespace platform {

struct DateTime {
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
    int offsetMinutes = 0;  // east of UTC; 0 for UTC values
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::time_t now() const = 0;
    // Offset of local time from UTC at `t`, in minutes east of UTC.
    virtual int localOffsetMinutes(std::time_t t) const = 0;

    DateTime utc(std::time_t t) const;
    DateTime local(std::time_t t) const;
    DateTime nowUtc() const { return utc(now()); }
    DateTime nowLocal() const { return local(now()); }
};

class SystemClock : public Clock {
public:
    std::time_t now() const override;
    int localOffsetMinutes(std::time_t t) const override;
};

class FixedClock : public Clock {
public:
    FixedClock(std::time_t t, int offsetMinutes) : t_(t), offset_(offsetMinutes) {}
    std::time_t now() const override { return t_; }
    int localOffsetMinutes(std::time_t) const override { return offset_; }

private:
    std::time_t t_;
    int offset_;
};

}  // namespace platform
