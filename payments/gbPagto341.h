#pragma once
// Bank 341, Itaú: the CNAB 240 payment file (credits, bills and PIX, utility and tax bills) and
// the 400-character payment file, with their returns.
#include <functional>
#include <string>
#include <string_view>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbLayout.h"
#include "payments/gbPagtoRet240.h"
#include "runtime/stringlist.h"

namespace gbPagto341 {

bool GerarPagtoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa);
bool GerarPagtoCNAB400(TgbCobranca& ACobranca, TStringList& Remessa);
bool LerRetPagtoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno);
bool LerRetPagtoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno);

// The 48-digit typed line of a utility or tax bill from its 44-digit bar code: each block of 11
// followed by its modulo-10 digit. 48 characters stay as they are; any other length fails with
// "Código de Barras inválido." followed by the value.
std::string GerarLinhaDigitavel(std::string_view codigo);

// The bank's occurrence texts: a blank code gives "", an unknown one the code and
// " - Outras Ocorrencias nao especificadas".
const pagto::tabela_ocorrencias& ocorrencias_341();
std::string DescricaoOcorrenciaPgto(std::string_view codigo);
// "00" liquidated, "AE" altered, "BD" and "BE" confirmed, anything else refused.
TTipoOcorrencia ObterTipoOcorrenciaPgto(std::string_view codigo);
// The texts of the 400-character return's rejection codes.
std::string DescricaoRejeicaoCNAB400(std::string_view codigo);

// ---- the CNAB 240 return reader, shared with the banks whose returns read like 341's ----

// Positions 231-240 of a detail, checked by pagto::conferir_ocorrencias: the five codes, their
// texts, the non-empty texts joined with " | " in MotivoRejeicaoComando, and the status by the
// first code.
void ler_ocorrencias(const cnab::record& r, TgbTitulo& t, const pagto::descricao_de& descricao,
                     const std::function<TTipoOcorrencia(std::string_view)>& status);

struct leitura {
    const cnab::return_layout<TgbCedente>& header_arquivo;  // the company of every payment
    const cnab::return_layout<TgbTitulo>& segmento_a;
    const cnab::return_layout<TgbTitulo>& segmento_j;
    const cnab::return_layout<TgbTitulo>& segmento_o;
    pagto::descricao_de descricao;
    std::function<TTipoOcorrencia(std::string_view)> status;
};
// 341's tables, which a bank reading the same way changes by rows (cnab::com_diferencas).
const std::vector<cnab::return_field<TgbCedente>>& campos_retorno_header();
const std::vector<cnab::return_field<TgbTitulo>>& campos_retorno_a();
const std::vector<cnab::return_field<TgbTitulo>>& campos_retorno_j();
const std::vector<cnab::return_field<TgbTitulo>>& campos_retorno_o();

// Checks the file header ("2" at 143, "0" at 8) and the batch header ("C" at 9), then adds one
// title per segment A, J or O between the second line and the last two; a segment B right after
// an A belongs to it, a J-52 adds nothing. True once read.
bool LerRetPagtoCNAB240(const leitura& v, TgbCobranca& ACobranca, const TStringList& Retorno);

}  // namespace gbPagto341
