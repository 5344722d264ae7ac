#pragma once
// The CNAB 240 payment returns: the occurrence table every bank's reader starts from (a bank
// with other codes states only its rows), the five occurrences of a detail, and the reader of
// bank 033's family (033, 273, 246), whose members differ in four points.
//
// Each payment is read into a title of its own that carries its batch's company: nothing of one
// payment (amounts, dates, status, authentication) ever reaches the next.
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbLayout.h"
#include "runtime/stringlist.h"

namespace pagto {

// ---- occurrences ----

struct ocorrencia {
    const char* codigo;  // two characters
    const char* texto;   // the code, " - " and the condition
};
using tabela_ocorrencias = std::vector<ocorrencia>;

// The CNAB 240 payment occurrences with the additions of banks 033, 273 and 246: 112 codes in
// the order they are compared.
const tabela_ocorrencias& ocorrencias_240();
// A bank's table: Base with the rows of Linhas in place of those of the same code (or after
// them when new) and without the codes of Fora.
tabela_ocorrencias ocorrencias_com(const tabela_ocorrencias& base, const tabela_ocorrencias& linhas,
                                   std::initializer_list<std::string_view> fora = {});
// A bank's table of only the codes of Codigos that Base has, in that order.
tabela_ocorrencias ocorrencias_so(const tabela_ocorrencias& base,
                                  std::initializer_list<std::string_view> codigos);
// The text of Codigo in the table, compared exactly: two blanks give ""; a code without a row
// gives the code trimmed and " - Outras Ocorrencias nao especificadas".
std::string descricao_ocorrencia(const tabela_ocorrencias& tabela, std::string_view codigo);

std::string DescricaoOcorrenciaPgto(std::string_view codigo);
// The status of a payment by its first code: two blanks toRemessaRegistrar, "00" and "03"
// toRetornoLiquidado, "BD", "BE" and "BF" toRetornoEntradaTitulo, any other
// toRetornoRegistroRecusado.
TTipoOcorrencia ObterTipoOcorrenciaPgto(std::string_view codigo);

using descricao_de = std::function<std::string(std::string_view codigo)>;
// The five codes at 231-240 of a detail, each two capital letters or digits, or two blanks where
// the bank gives no code: anything else refuses the file naming the line and positions, never
// reads another status (" 0" is no "00").
void conferir_ocorrencias(const cnab::record& r);
// Positions 231-240 of a detail, checked by conferir_ocorrencias: MotivoRejeicaoComando whole,
// CodOcorrenciaPgto1 to 5 the pairs at 231, 233, ... 239 and OcorrenciaPgto1 to 5 their texts.
void ler_ocorrencias(const cnab::record& r, TgbTitulo& t,
                     const descricao_de& descricao = DescricaoOcorrenciaPgto);


}  // namespace pagto

namespace gbPagto033 {

// Where a bank of the family reads its return otherwise than 033.
struct leitura {
    const cnab::return_layout<TgbTitulo>& segmento_a;
    bool status_no_a;           // segment A sets TipoOcorrencia from its first code
    bool b_apos_a;              // the segment B after an A belongs to it (otherwise its own payment)
    bool valores_b_so_sem_pix;  // segment B's amounts only when 15-16 are blank (not a PIX B)
    // Bank 237: the company from the file header (null: from each batch header), its own
    // segment J (null: 033's), occurrence texts and status by the first code.
    const cnab::return_layout<TgbCedente>* cedente_do_arquivo = nullptr;
    const cnab::return_layout<TgbTitulo>* segmento_j = nullptr;
    // Bank 237 reads segment B's 196-210 trimmed (cnab::valor_aparado_ou_zero).
    bool outras_despesas_aparadas = false;
    pagto::descricao_de descricao = pagto::DescricaoOcorrenciaPgto;
    std::function<TTipoOcorrencia(std::string_view codigo)> status = pagto::ObterTipoOcorrenciaPgto;
};

// 033's segment A, which the family changes by rows (cnab::com_diferencas).
const std::vector<cnab::return_field<TgbTitulo>>& campos_retorno_a();
// A segment B as 033 reads it: the payee's inscription and number, and the four amounts.
void ler_segmento_b(const cnab::record& b, TgbTitulo& t);

// Refuses an empty list ("O retorno está vazio. Não há dados para processar") and a first line
// that is not 240 positions ("Tamanho de registro diferente de 240 bytes. Tamanho = %d bytes",
// laOutro); then checks the headers and adds one title per payment. True once read.
bool LerRetPagtoCNAB240(const leitura& v, TgbCobranca& ACobranca, const TStringList& Retorno);
bool LerRetPagtoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno);

}  // namespace gbPagto033

namespace gbPagto273 {
bool LerRetPagtoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno);
}

namespace gbPagto246 {
bool LerRetPagtoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno);
bool GerarPagtoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa);
}
