#include "transport/ciot/eFreteModel.h"

#include "runtime/format.h"
#include "transport/fiscal/xml_engine.h"

namespace {

// The service reads numbers and dates the XML way, whatever the regional settings say.
const TFormatSettings& xml_settings()
{
    static const TFormatSettings fs = [] {
        TFormatSettings s;
        s.DecimalSeparator = '.';
        s.ThousandSeparator = ',';
        s.TimeSeparator = ':';
        return s;
    }();
    return fs;
}

}  // namespace

std::string FormataValor(double valor)
{
    return FloatToStr(valor, xml_settings());
}

std::string FormataBoolean(bool valor)
{
    return valor ? "true" : "false";
}

std::string FormataDataHora(TDateTime valor)
{
    // The offset comes from the fiscal layer's date-time, "...ss-03:00", taken at the same
    // local moment.
    const std::string fiscal = fiscal::xml::format_date_time(valor);
    const std::string offset = fiscal.size() > 19 ? fiscal.substr(19) : std::string();
    return FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss.zzz", valor, xml_settings()) +
           (offset == "+00:00" ? "Z" : offset);
}
