#include "transport/ciot/eFreteModel.h"

#include "runtime/format.h"
#include "runtime/strutils.h"
#include "transport/fiscal/xml_engine.h"

std::string FormataValor(double valor)
{
    // The service reads numbers the XML way, whatever the regional decimal separator.
    return StringReplace(FloatToStr(valor), ",", ".", rfReplaceAll);
}

std::string FormataBoolean(bool valor)
{
    return valor ? "true" : "false";
}

std::string FormataDataHora(TDateTime valor)
{
    // The fiscal layer's date-time, "2024-01-31T10:20:30-03:00", with the milliseconds put in
    // and a zero offset written as "Z".
    const std::string t = fiscal::xml::format_date_time(valor);
    const std::string offset = t.size() > 19 ? t.substr(19) : std::string();
    return t.substr(0, 19) + "." + FormatDateTime("zzz", valor) + (offset == "+00:00" ? "Z" : offset);
}
