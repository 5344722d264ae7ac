/*
 * Converts between calendar dates, clock times and the day count held in a double, and supplies
 * the program's clock and pauses. Encoding checks its input and goes through days_from_civil;
 * decoding first rounds to whole milliseconds in to_time_stamp, so date and time are split from
 * the same rounded number. Now uses the function given to set_clock, or else the local system
 * time. clock_mutex guards that function and pause_scale is atomic, so both may be changed from
 * another thread.
 */
#include "runtime/datetime.h"

#include <atomic>
#include <cmath>
#include <ctime>
#include <mutex>
#include <thread>

namespace {

// Days between 1970-01-01 and 1899-12-30, the platform's day 0.
constexpr std::int64_t unix_day_zero = 25569;

// Counts days from 1970-01-01 with years that begin in March, so that the leap day comes last;
// January and February belong to the year before. For 2000-03-01 era is 5 and yoe and doy are 0,
// which gives 5 * 146097 - 719468 = 11017.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Reverses days_from_civil. For z = 0 the shifted count 719468 lies in era 4 with doe 135080, yoe
// 369 and doy 306; mp 10 means January, which moves the year on from 1969 to 1970.
void civil_from_days(std::int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

// The platform's time stamp: the value rounded to the millisecond, then split into whole days
// (toward zero) and the milliseconds of the day (from the absolute value).
struct time_stamp {
    std::int64_t days;
    std::int64_t msecs;
};

time_stamp to_time_stamp(TDateTime d)
{
    // For -1.25 total is -108000000, which splits into day -1 and 21600000 ms: 06:00 on
    // 29/12/1899. Rounding before the split carries 23:59:59.9999 into the next day instead of
    // giving a time of 24:00.
    const std::int64_t total = Round(d * static_cast<double>(MSecsPerDay));
    return {total / MSecsPerDay, (total < 0 ? -total : total) % MSecsPerDay};
}

std::int64_t to_msecs(TDateTime d)
{
    const time_stamp ts = to_time_stamp(d);
    // The absolute time part gets its sign back, so -1.25 gives -108000000 again.
    return ts.days * MSecsPerDay + (d < 0 ? -ts.msecs : ts.msecs);
}

TDateTime system_now()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms));
}

std::mutex clock_mutex;
std::function<TDateTime()> clock_function;
std::atomic<double> pause_scale{1.0};

}  // namespace

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInAMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result)
{
    // The month is checked before it can index the table in DaysInAMonth; on failure result is
    // left as it was.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInAMonth(year, month))
        return false;
    result = static_cast<double>(days_from_civil(year, static_cast<unsigned>(month),
                                                 static_cast<unsigned>(day)) +
                                 unix_day_zero);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime d = 0;
    if (!TryEncodeDate(year, month, day, d))
        throw runtime::EConvertError("Invalid argument to date encode");
    return d;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result)
{
    if (hour < 0 || hour >= 24 || min < 0 || min >= 60 || sec < 0 || sec >= 60 || msec < 0 ||
        msec >= 1000)
        return false;
    const std::int64_t ms = ((hour * 60LL + min) * 60 + sec) * 1000 + msec;
    result = static_cast<double>(ms) / static_cast<double>(MSecsPerDay);
    return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    TDateTime t = 0;
    if (!TryEncodeTime(hour, min, sec, msec, t))
        throw runtime::EConvertError("Invalid argument to time encode");
    return t;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec)
{
    const TDateTime d = EncodeDate(year, month, day);
    const TDateTime t = EncodeTime(hour, min, sec, msec);
    // Before day 0 the time is kept as the absolute fraction.
    return d < 0 ? d - t : d + t;
}

void DecodeDate(TDateTime d, int& year, int& month, int& day)
{
    civil_from_days(to_time_stamp(d).days - unix_day_zero, year, month, day);
}

void DecodeTime(TDateTime d, int& hour, int& min, int& sec, int& msec)
{
    std::int64_t ms = to_time_stamp(d).msecs;
    msec = static_cast<int>(ms % 1000);
    ms /= 1000;
    sec = static_cast<int>(ms % 60);
    ms /= 60;
    min = static_cast<int>(ms % 60);
    hour = static_cast<int>(ms / 60);
}

void DecodeDateTime(TDateTime d, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec)
{
    DecodeDate(d, year, month, day);
    DecodeTime(d, hour, min, sec, msec);
}

int DayOfWeek(TDateTime d)
{
    // Day 0 (30/12/1899) was a Saturday.
    const std::int64_t days = to_time_stamp(d).days;
    // The inner remainder can be negative before day 0; adding 7 brings it back into 0 to 6. Day 0
    // gives 6 + 1 = 7 and day 1 gives 1.
    return static_cast<int>(((days + 6) % 7 + 7) % 7) + 1;
}

std::int64_t Trunc(double v)
{
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0))
        throw runtime::EInvalidOp();
    return static_cast<std::int64_t>(v);
}

double Frac(double v)
{
    return v - std::trunc(v);
}

std::int64_t Round(double v)
{
    if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0))
        throw runtime::EInvalidOp();
    const double floor = std::floor(v);
    const double diff = v - floor;
    double r = floor;
    // A tie goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5, whose floor is -3,
    // gives -2.
    if (diff > 0.5 || (diff == 0.5 && std::fmod(floor, 2.0) != 0))
        r = floor + 1;
    if (r >= 9223372036854775808.0)
        throw runtime::EInvalidOp();
    return static_cast<std::int64_t>(r);
}

std::int64_t MilliSecondsBetween(TDateTime now, TDateTime then)
{
    const std::int64_t diff = to_msecs(now) - to_msecs(then);
    return diff < 0 ? -diff : diff;
}

std::int64_t DaysBetween(TDateTime now, TDateTime then)
{
    // Only full 24-hour spans count: two moments 23 hours apart give 0 even across midnight.
    return MilliSecondsBetween(now, then) / MSecsPerDay;
}

TDateTime Now()
{
    std::function<TDateTime()> clock;
    {
        std::lock_guard lock(clock_mutex);
        // Copied under the lock but called outside it, so a clock function that calls set_clock
        // does not block on clock_mutex.
        clock = clock_function;
    }
    return clock ? clock() : system_now();
}

TDateTime Date()
{
    return DateOf(Now());
}

namespace runtime {

void set_clock(std::function<TDateTime()> clock)
{
    std::lock_guard lock(clock_mutex);
    clock_function = std::move(clock);
}

void reset_clock()
{
    // An empty function makes Now fall back to system_now.
    set_clock({});
}

void set_pause_scale(double factor)
{
    pause_scale = factor < 0 ? 0 : factor;
}

// Waits on the steady clock, so a change of the system time does not alter the pause. The scale is
// read once at the start. cancelled is asked before each sleep, at least once even for a zero
// duration, and sleeping in slices of 20 ms keeps the reaction to it short.
void pause(std::chrono::milliseconds duration, const std::function<bool()>& cancelled)
{
    using namespace std::chrono;
    constexpr auto slice = milliseconds(20);
    const auto scaled = duration_cast<steady_clock::duration>(
        std::chrono::duration<double, std::milli>(static_cast<double>(duration.count()) *
                                                  pause_scale.load()));
    const auto deadline = steady_clock::now() + scaled;
    for (;;) {
        if (cancelled && cancelled())
            return;
        const auto left = deadline - steady_clock::now();
        if (left <= steady_clock::duration::zero())
            return;
        std::this_thread::sleep_for(std::min<steady_clock::duration>(left, slice));
    }
}

}  // namespace runtime
