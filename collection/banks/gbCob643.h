#pragma once
// Bank 643, Pine: the slip rules, the CNAB 400 remittance (protests are the bank's business) and
// the CNAB 400 return, with the occurrence and rejection texts that bank 422 reads too.
#include <string>
#include <string_view>
#include <vector>

#include "collection/host/gbCob7.h"

class TgbBanco643 : public gb_plugin {
public:
    static constexpr cob7::banco banco{"643", "Banco Pine S/A"};

    static std::string GetNomeBanco() { return banco.nome; }
    static std::string CalcularDigitoNossoNumero(const TgbTitulo& ATitulo);
    static std::string GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo);
    static void FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                               std::string& ANossoNumero, std::string& ACarteira,
                               std::string& AEspecieDocumento);
    static bool GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa)
    {
        return cob7::remessa_w1(ACobranca, Remessa, banco, &GerarRemessaCNAB400);
    }
    static bool LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno)
    {
        return cob7::retorno_r1(ACobranca, Retorno, banco, &LerRetornoCNAB400);
    }
    static bool GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno);
    // Both codes compared as numbers: blanks give "", a code outside the table "", any other
    // text that is no number the integer-conversion error.
    static std::string VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal);
    static std::string VerificaMotivoRejeicaoComando(std::string_view sMotivoRejeicaoComando);
};

namespace cob643 {
// The fields of a return detail, which bank 422 reads with its own differences.
std::vector<cnab::return_field<TgbTitulo>> campos_retorno();
// The return's occurrence code, as a number, to its kind; bank 409 maps its codes alike.
TTipoOcorrencia tipo_ocorrencia(int codigo);
}  // namespace cob643

void register_TgbBanco643();
