#pragma once
// Bank 224, Banco Fibra: the 237 slip rules and the CNAB 400 files it shares with bank 246.
#include <array>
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

// The return of banks 224 and 246, which the family of bank 633 reads as well (gbFamilia633.h).
struct leitor {
    const char* codigo;
    const char* nome;
    int credito;      // where the credit date stands
    bool pagamento;   // Valorpagamento is read
    // The bank's own columns, when they are not bank 224's.
    const cnab::return_layout<TgbTitulo>* detalhe = nullptr;
    int data_arquivo = 95;     // the file's date in the header
    int numero_arquivo = 109;  // the file's number, 5 positions; 0 when the header has none
    bool seculo_corrente = false;  // the years by cnab::seculo_corrente, not pivot 69
};
bool ler(TgbCobranca& run, const TStringList& lines, const leitor& l);
std::string ocorrencia(std::string_view codigo);

// The occurrences and the reason texts of the return, for the banks that share them.
extern const std::array<cnab400_237::texto_ocorrencia, 35> ocorrencias;
extern const std::array<const char*, 21> motivos;
// The account text without its trailing blanks: Agencia characters of agency, then the account
// up to the 12th character (the 11th for a four-digit agency unless the text has 13), then the
// digit: the 13th character, the 12th of a 12-character text, else a blank.
void dividir_conta(TgbContaBancaria& conta, const std::string& texto, int agencia);
// Bank 224's detail columns (the occurrence date and the credit date are the reader's), for the
// difference rows of the banks that read the same detail.
std::vector<cnab::return_field<TgbTitulo>> detalhe_retorno();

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
