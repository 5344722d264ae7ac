#pragma once
// Federal tax guides, DARF and GPS, paid by debit to the company's account: the 300-position
// remittance of one kind (the layout chooses) or of both (each title chooses), and the bank's
// 350-position returns ART301, ART390 and ART391.
#include <string>
#include <string_view>

#include "collection/host/gbCobranca.h"
#include "runtime/stringlist.h"

namespace gbPagtoDarf {

// Every title as a DARF ("D") for laART300Darf, as a GPS ("S") for laART300GPS.
bool GerarPagtoART300(TgbCobranca& ACobranca, TStringList& Remessa);
// Each title by its IdentificadorDocumento; the header by the first title's.
bool GerarPagtoDarfGps(TgbCobranca& ACobranca, TStringList& Remessa);
// The return's kind from positions 2-7 of its first line; one title per "D" or "S" record.
bool LerRetPagtoDarf(TgbCobranca& ACobranca, const TStringList& Retorno);

// The text of a result code: by the record's kind ("D" a DARF) in ART301, the debit texts in
// ART390, none in ART391.
std::string DescricaoOcorrenciaDarf(std::string_view codigo, std::string_view tipo_registro,
                                    std::string_view tipo_retorno);

}  // namespace gbPagtoDarf
