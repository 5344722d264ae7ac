#pragma once
// Bank 224, Banco Fibra: the 237 slip rules and the CNAB 400 files it shares with bank 246.
#include <string>
#include <string_view>
#include <vector>

#include "collection/banks/gbCob237.h"

// The CNAB 400 files of banks 224 and 246.
namespace cnab400_224 {

using P = cnab::position<TgbTitulo>;

// Bank 224's header and detail fields, for bank 246's difference rows.
std::vector<cnab::field<P>> header();
std::vector<cnab::field<P>> detalhe();
// "01" a person, "02" a company, "00" anything else.
std::string inscricao(TTipoInscricao t);
// The protest days, truncated to whole days; 0 without a protest after the due date.
std::int64_t dias_de_protesto(const TgbTitulo& t);
void gerar(TgbCobranca& run, TStringList& lines, const cnab::record_layout<P>& header,
           const cnab::record_layout<P>& detalhe, const char* codigo, const char* nome);

struct leitor {
    const char* codigo;
    const char* nome;
    int credito;      // where the credit date stands
    bool pagamento;   // Valorpagamento is read
};
bool ler(TgbCobranca& run, const TStringList& lines, const leitor& l);
std::string ocorrencia(std::string_view codigo);

}  // namespace cnab400_224

class TgbBanco224 : public gb_banco_237<TgbBanco224> {
public:
    static constexpr const char* codigo = "224";
    static constexpr const char* nome = "BANCO FIBRA S/A";
    static bool GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno);
    static std::string VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal);
};

void register_TgbBanco224();
