#pragma once
// TDateTime as the platform keeps it: days since 30/12/1899 as a double, the time of day as the
// fraction. 0 means "no date".
#include <chrono>
#include <cstdint>
#include <functional>

using TDateTime = double;

TDateTime EncodeDate(int year, int month, int day);                    // throws on an invalid date
TDateTime EncodeTime(int hour, int min, int sec, int msec);
void DecodeDate(TDateTime d, int& year, int& month, int& day);
void DecodeTime(TDateTime d, int& hour, int& min, int& sec, int& msec);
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
