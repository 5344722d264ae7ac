#pragma once
// Bank 356, Banco Real: slip rules, its CNAB 400 remittance (form W3) and return with the bank's
// occurrence and rejection texts. Bank 275 is the same bank under another code (gbCob275.h): it
// takes these rules and tables with a few rows of its own.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "collection/host/gbCob7.h"

class TgbBanco356 : public gb_plugin {
public:
    static constexpr cob7::banco banco{"356", "BANCO REAL S.A."};

    static std::string GetNomeBanco() { return banco.nome; }
    static std::string CalcularDigitoNossoNumero(const TgbTitulo& ATitulo);
    static std::string GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo);
    static void FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                               std::string& ANossoNumero, std::string& ACarteira,
                               std::string& AEspecieDocumento);
    static bool GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno);
    static std::string VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal);
    static std::string VerificaMotivoRejeicaoComando(std::string_view sMotivoRejeicaoComando);
};

namespace cob356 {

using P = cob7::P;

// The records of bank 356's remittance; the bank's code and name go into its messages.
std::vector<cnab::field<P>> header();
std::vector<cnab::field<P>> detalhe(const cob7::banco& b);
const cnab::record_layout<P>& trailer();
// Header, one detail per title (each checked for its bank), trailer with the count and total.
void gerar(TgbCobranca& run, TStringList& Remessa, const cob7::banco& b,
           const cnab::record_layout<P>& header, const cnab::record_layout<P>& detalhe);

// What the return's details give every title of both banks.
std::vector<cnab::return_field<TgbTitulo>> retorno();
// The return of bank B: its header checks and fields, then Detalhe and Resto for each title.
bool ler(TgbCobranca& run, const TStringList& Retorno, const cob7::banco& b,
         const cnab::return_layout<TgbTitulo>& detalhe,
         const std::function<void(const cnab::record&, TgbTitulo&)>& resto = {});

// Whole days from the due date to the protest date, without sign.
std::int64_t dias_ate_protesto(const TgbTitulo& t);

}  // namespace cob356

void register_TgbBanco356();
