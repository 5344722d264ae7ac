#pragma once
// Bank 409, Unibanco: the slip rules, the CNAB 240 and CNAB 400 remittances and the CNAB 400
// return with the bank's occurrence and rejection texts. Bank 453 writes its CNAB 240 segments as
// this bank's with its own differences (cob409 below).
#include <string>
#include <string_view>
#include <vector>

#include "collection/host/gbCob7.h"

class TgbBanco409 : public gb_plugin {
public:
    static constexpr cob7::banco banco{"409", "UNIBANCO"};

    static std::string GetNomeBanco() { return banco.nome; }
    static std::string CalcularDigitoNossoNumero(const TgbTitulo& ATitulo);
    static std::string GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo);
    static void FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                               std::string& ANossoNumero, std::string& ACarteira,
                               std::string& AEspecieDocumento);
    // laCNAB240 and laCNAB400 write their files; any other layout writes nothing: False.
    static bool GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa);
    // A CNAB 240 return is refused like every bank's that reads none; CNAB 400 is read.
    static bool LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno)
    {
        return cob7::retorno_r1(ACobranca, Retorno, banco, &LerRetornoCNAB400);
    }
    static bool GerarRemessaCNAB240(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno);
    // Compared as numbers: two blanks or a code without a text give "", letters raise.
    static std::string VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal);
    static std::string VerificaMotivoRejeicaoComando(std::string_view sMotivoRejeicaoComando);
};

void register_TgbBanco409();

namespace cob409 {

// "O título (Nosso Número: <n>) não pertence ao banco <codigo> (<nome>)" unless the title's bank,
// as three digits, is the bank's code.
void do_banco_240(const TgbTitulo& t, const cob7::banco& b);
// The fields of this bank's batch header and segments P and Q with the bank code Codigo at 1-3; the movement code
// at 16-17 is bank 001's.
std::vector<cnab::field<cob7::P>> header_lote(const char* codigo);
std::vector<cnab::field<cob7::P>> segmento_p(const char* codigo);
std::vector<cnab::field<cob7::P>> segmento_q(const char* codigo);

}  // namespace cob409
