#pragma once
// Bank 001, Banco do Brasil: the bank slip (our-number digit, free field, printed fields) and its
// CNAB 240 and CNAB 400 remittance and return files.
#include <string>
#include <string_view>
#include <vector>

#include "collection/host/gbCnab.h"
#include "collection/host/gbCobranca.h"
#include "collection/host/gbPlugin.h"
#include "runtime/stringlist.h"

class TgbBanco001 : public gb_plugin {
public:
    // Published by name.
    static std::string GetNomeBanco();
    static std::string CalcularDigitoNossoNumero(const TgbTitulo& ATitulo);
    static std::string GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo);
    static void FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                               std::string& ANossoNumero, std::string& ACarteira,
                               std::string& AEspecieDocumento);
    static bool GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno);

    static bool GerarRemessaCNAB240(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetornoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno);
    static bool LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno);

    // The readable texts of the return codes. Bank 041 writes the same CNAB 240 reasons, word
    // for word: it uses VerificaMotivoRejeicaoComando240 from here.
    static std::string VerificaOcorrenciaOriginal(std::string_view codigo);
    static std::string VerificaMotivoRejeicaoComando(std::string_view codigo);
    static std::string VerificaMotivoRejeicaoComando240(std::string_view motivo,
                                                        std::string_view movimento);
};

// The CNAB 240 return read as bank 001 reads it, for a bank whose return is the same file but for
// its bank code and name and the texts of its movement codes (bank 041).
bool ler_retorno_240_001(TgbCobranca& ACobranca, const TStringList& Retorno, const char* codigo,
                         const char* nome, std::string (*ocorrencia)(std::string_view));

// The bank 001 CNAB 240 remittance as field tables, for the banks whose file is this one with
// fields of their own (bank 041, and 085 through it).
namespace cob001 {
using campos = std::vector<cnab::field<cnab::position<TgbTitulo>>>;
struct campos_remessa_240 {
    campos header_arquivo, header_lote, segmento_p, segmento_q, segmento_r, trailer_lote,
        trailer_arquivo;
};
campos_remessa_240 remessa_240();

// The bank 001 CNAB 240 return as field tables, for the banks that read the same columns.
struct campos_retorno_240 {
    std::vector<cnab::return_field<TgbCedente>> header_arquivo;
    std::vector<cnab::return_field<TgbCobranca>> header_lote;
    std::vector<cnab::return_field<TgbTitulo>> segmento_t, segmento_u;
};
campos_retorno_240 retorno_240();
// The movement code of segments P, Q and R from TipoOcorrencia; refuses a command it has none for.
std::string movimento_remessa_240(const TgbTitulo& t);
std::string especie_remessa_240(TEspecieDocumento e);
// The CNAB 240 rejection texts of the movements without a table of their own, which bank 756
// writes word for word: by letter code ("A1") and by number (1 to 99); "" for a code without one.
std::string motivo_240_letras(std::string_view codigo);
std::string motivo_240_numero(int codigo);
}  // namespace cob001

// Registers TgbBanco001 (collection/banks/gbRegistro.cpp).
void register_TgbBanco001();
