#pragma once
// Bank 041, Banrisul: its remittance and return files, CNAB 240 and CNAB 400. The bank publishes
// only the two file operations.
#include <string>
#include <string_view>

#include "collection/banks/gbCob001.h"
#include "collection/host/gbCnab.h"
#include "collection/host/gbCobranca.h"
#include "collection/host/gbPlugin.h"
#include "runtime/stringlist.h"

class TgbBanco041 : public gb_plugin {
public:
    // Published by name.
    static bool GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno);

    static bool GerarRemessaCNAB240(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetornoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno);
    static bool LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno);

    static std::string VerificaOcorrenciaOriginal(std::string_view sOcorrencia);
    // The CNAB 240 reasons are bank 001's, word for word.
    static std::string VerificaMotivoRejeicaoComando240(std::string_view sMotivo,
                                                        std::string_view sOcorrencia)
    {
        return TgbBanco001::VerificaMotivoRejeicaoComando240(sMotivo, sOcorrencia);
    }
    static std::string VerificaMotivoRejeicaoComando(std::string_view sMotivo);
};

// The bank 041 CNAB 240 remittance, for bank 085, whose file is this one with fields of its own,
// and its driver, which bank 756 writes its own file with too.
namespace cob041 {
using P = cnab::position<TgbTitulo>;
cob001::campos_remessa_240 remessa_240();

// One bank's records, named after it ("085 CNAB 240 segmento P").
struct layouts_remessa_240 {
    layouts_remessa_240(const std::string& banco, cob001::campos_remessa_240 c);
    cnab::record_layout<P> header_arquivo, header_lote, segmento_p, segmento_q, segmento_r,
        trailer_lote, trailer_arquivo;
};

// The file: refuses an empty run and a title of another bank than Codigo (Nome in the message).
bool gerar_remessa_240(TgbCobranca& ACobranca, TStringList& Remessa, const layouts_remessa_240& l,
                       const char* codigo, const char* nome);
}  // namespace cob041

// Registers TgbBanco041 (collection/banks/gbRegistro.cpp).
void register_TgbBanco041();
