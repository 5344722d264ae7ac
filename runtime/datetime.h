#pragma once
// TDateTime as the platform keeps it: days since 30/12/1899 as a double, the time of day as the
// fraction. 0 means "no date".
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

using TDateTime = double;

namespace runtime {
// The platform's conversion error: bad numbers, dates and times given as text, impossible dates.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A floating-point value that does not fit where it goes (the platform's invalid operation).
class EInvalidOp : public std::runtime_error {
public:
    EInvalidOp() : std::runtime_error("Invalid floating point operation") {}
};
}  // namespace runtime

constexpr double HoursPerDay = 24;
constexpr std::int64_t MSecsPerDay = 86'400'000;

TDateTime EncodeDate(int year, int month, int day);                    // throws on an invalid date
TDateTime EncodeTime(int hour, int min, int sec, int msec);            // throws on an invalid time
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
// Before 30/12/1899 the date is the whole part and the time the absolute fraction, as on the
// platform; a time that rounds to a whole day at the millisecond moves into the next day.
void DecodeDate(TDateTime d, int& year, int& month, int& day);
void DecodeTime(TDateTime d, int& hour, int& min, int& sec, int& msec);
void DecodeDateTime(TDateTime d, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec);

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
int DayOfWeek(TDateTime d);  // 1 = Sunday .. 7 = Saturday

std::int64_t Trunc(double v);  // toward zero; raises EInvalidOp outside 64 bits
double Frac(double v);
std::int64_t Round(double v);  // half to even; raises EInvalidOp outside 64 bits
inline TDateTime DateOf(TDateTime d) { return static_cast<double>(Trunc(d)); }
inline TDateTime IncDay(TDateTime d, int days = 1) { return d + days; }
// Whole units between two moments, counted on millisecond time stamps, without sign.
std::int64_t MilliSecondsBetween(TDateTime now, TDateTime then);
std::int64_t DaysBetween(TDateTime now, TDateTime then);

TDateTime Now();   // from the settable clock below
TDateTime Date();  // Trunc(Now())

namespace runtime {
// One clock for the whole program; tests set it, the product never does.
void set_clock(std::function<TDateTime()> clock);
void reset_clock();

// The fixed pauses the program makes; tests may scale them down, the product never does.
// A pause can be cut short by the cancel predicate (polled while waiting).
void pause(std::chrono::milliseconds duration, const std::function<bool()>& cancelled = {});
void set_pause_scale(double factor);
}  // namespace runtime
