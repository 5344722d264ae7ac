#pragma once
// The platform's format settings and its routines that format and read numbers, amounts and
// dates. None of them goes through the C locale: the process's locale never changes a result.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/currency.h"
#include "runtime/datetime.h"

struct TFormatSettings {
    std::string CurrencyString = "R$";
    int CurrencyFormat = 0;  // 0 "R$1", 1 "1R$", 2 "R$ 1", 3 "1 R$"
    int NegCurrFormat = 0;   // 0 "(R$1)" .. 15, the platform's table
    int CurrencyDecimals = 2;
    char DecimalSeparator = ',';
    char ThousandSeparator = '.';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    char ListSeparator = ';';
    std::string ShortDateFormat = "dd/MM/yyyy";
    std::string LongDateFormat = "dddd, d' de 'MMMM' de 'yyyy";
    std::string ShortTimeFormat = "HH:mm:ss";
    std::string LongTimeFormat = "HH:mm:ss";
    // Index 0 is January; for the day names index 0 is Sunday.
    std::array<std::string, 12> ShortMonthNames{"jan", "fev", "mar", "abr", "mai", "jun",
                                                "jul", "ago", "set", "out", "nov", "dez"};
    std::array<std::string, 12> LongMonthNames{"janeiro", "fevereiro", "março",    "abril",
                                               "maio",    "junho",     "julho",    "agosto",
                                               "setembro", "outubro",  "novembro", "dezembro"};
    std::array<std::string, 7> ShortDayNames{"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
    std::array<std::string, 7> LongDayNames{"domingo",      "segunda-feira", "terça-feira",
                                            "quarta-feira", "quinta-feira",  "sexta-feira",
                                            "sábado"};
    int TwoDigitYearCenturyWindow = 50;
};

// The process-wide settings. They start with the Brazilian values, which start-up forces again.
extern TFormatSettings FormatSettings;

namespace runtime {
// Puts the Brazilian values back into FormatSettings (also the names a routine may have changed).
void force_brazilian_formats();
}  // namespace runtime

// Numbers. Patterns: "0" digit always shown, "#" digit when significant, "." decimal separator,
// "," thousands grouping, quoted literal text, up to three ";" sections (positive;negative;zero).
// The last shown digit is rounded half away from zero on the value's 15-digit decimal form.
std::string FormatFloat(std::string_view format, double value);
std::string FormatFloat(std::string_view format, double value, const TFormatSettings& fs);
std::string FormatCurr(std::string_view format, Currency value);
std::string FormatCurr(std::string_view format, Currency value, const TFormatSettings& fs);

enum class TFloatFormat { ffGeneral, ffFixed, ffNumber, ffCurrency };
std::string FloatToStr(double value);  // general form, 15 significant digits
std::string FloatToStr(double value, const TFormatSettings& fs);
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits);
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& fs);
std::string CurrToStr(Currency value);
std::string CurrToStr(Currency value, const TFormatSettings& fs);
std::string CurrToStrF(Currency value, TFloatFormat format, int digits);
std::string CurrToStrF(Currency value, TFloatFormat format, int digits, const TFormatSettings& fs);
std::string IntToStr(std::int64_t value);

// Reading numbers: leading blanks, a sign, digits; floats take the decimal separator of the
// settings and an exponent. Bad text raises runtime::EConvertError with the platform's message.
int StrToInt(std::string_view s);
int StrToIntDef(std::string_view s, int def);
bool TryStrToInt(std::string_view s, int& value);
std::int64_t StrToInt64(std::string_view s);
std::int64_t StrToInt64Def(std::string_view s, std::int64_t def);
bool TryStrToInt64(std::string_view s, std::int64_t& value);
double StrToFloat(std::string_view s);
double StrToFloat(std::string_view s, const TFormatSettings& fs);
double StrToFloatDef(std::string_view s, double def);
bool TryStrToFloat(std::string_view s, double& value);
bool TryStrToFloat(std::string_view s, double& value, const TFormatSettings& fs);
Currency StrToCurr(std::string_view s);
Currency StrToCurr(std::string_view s, const TFormatSettings& fs);
bool TryStrToCurr(std::string_view s, Currency& value, const TFormatSettings& fs);

// Dates. Pattern letters (either case): d dd ddd dddd ddddd dddddd, m mm mmm mmmm (minutes right
// after an h), yy yyyy, h hh, n nn, s ss, z zzz, t tt, c; "/" and ":" become the separators.
std::string FormatDateTime(std::string_view format, TDateTime value);
std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& fs);
std::string DateToStr(TDateTime value);
std::string TimeToStr(TDateTime value);
std::string DateTimeToStr(TDateTime value);  // no time when it is midnight

// Reading dates in the order of the short date format; a year of one or two digits falls in the
// hundred years that begin TwoDigitYearCenturyWindow years before the current year.
TDateTime StrToDate(std::string_view s);
TDateTime StrToDate(std::string_view s, const TFormatSettings& fs);
bool TryStrToDate(std::string_view s, TDateTime& value);
bool TryStrToDate(std::string_view s, TDateTime& value, const TFormatSettings& fs);
TDateTime StrToTime(std::string_view s);
bool TryStrToTime(std::string_view s, TDateTime& value);
bool TryStrToTime(std::string_view s, TDateTime& value, const TFormatSettings& fs);
TDateTime StrToDateTime(std::string_view s);
TDateTime StrToDateTime(std::string_view s, const TFormatSettings& fs);
bool TryStrToDateTime(std::string_view s, TDateTime& value);
bool TryStrToDateTime(std::string_view s, TDateTime& value, const TFormatSettings& fs);
