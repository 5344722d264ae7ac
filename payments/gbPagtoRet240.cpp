/*
 * Reads a CNAB 240 payment return into titles and turns its two-character occurrence codes into
 * texts and a status. One loop serves banks 033, 273 and 246: each entry function hands it a
 * leitura with the segment A layout and the flags on which the banks differ. The file header is
 * checked first; then each batch header refills one company record, and a payment line opens a
 * title that takes that company, its segment's fields and the segment B or Z that goes with it
 * before it is appended. Bank tables are copies derived from one shared base, so a bank's changes
 * never touch the base. Refusals are thrown as exceptions.
 */
#include "payments/gbPagtoRet240.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "collection/banks/gbCob001.h"
#include "collection/host/gbCnab.h"
#include "payments/gbPagto.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

using namespace cnab;

namespace pagto {

// Built once, on the first call, and shared by reference. The rows hold pointers to string
// literals, so tables derived from this one can copy them without owning any text.
const tabela_ocorrencias& ocorrencias_240()
{
    // Texts kept as the bank's users know them, misspellings included.
    static const tabela_ocorrencias t{
        {"00", "00 - Crédito ou Débito Efetuado"},
        {"01", "01 - Insuficiência de Fundos - Débito Não Efetuado"},
        {"02", "02 - Crédito ou Débito Cancelado pelo Pagador/Credor"},
        {"03", "03 - Débito Autorizado pela Agência - Efetuado"},
        {"AA", "AA - Controle Inválido"},
        {"AB", "AB - Tipo de Operação Inválido"},
        {"AC", "AC - Tipo de Serviço Inválido"},
        {"AD", "AD - Forma de Lançamento Inválida"},
        {"AE", "AE - Tipo/Número de Inscrição Inválido"},
        {"AF", "AF - Código de Convênio Inválido"},
        {"AG", "AG - Agência/Conta Corrente/DV Inválido"},
        {"AH", "AH - Nº Sequencial do Registro no Lote Inválido"},
        {"AI", "AI - Código de Segmento de Detalhe Inválido"},
        {"AJ", "AJ - Tipo de Movimento Inválido"},
        {"AK", "AK - Código da Câmara de Compensação do Banco Favorecido/Depositário Inválido"},
        {"AL", "AL - Código do Banco Favorecido ou Depositário Inválido"},
        {"AM", "AM - Agência Mantenedora da Conta Conta Corrente do Favorecido Inválida"},
        {"AN", "AN - Conta Corrente/DV do Favorecido Inválido"},
        {"AO", "AO - Nome do Favorecido Não Informado"},
        {"AP", "AP - Data do Lançamento Inválida"},
        {"AQ", "AQ - Tipo/Quantidade da Moeda Inválido"},
        {"AR", "AR - Valor do Lançamento Inválido"},
        {"AS", "AS - Aviso ao Favorecido - Identificação Inválida"},
        {"AT", "AT - Tipo/Número de Inscrição do Favorecido Inválido"},
        {"AU", "AU - Logradouro do Favorecido Não Informado"},
        {"AV", "AV - Nº do Local do Favorecido Não Informado"},
        {"AW", "AW - Cidade do Favorecido Não Informada"},
        {"AX", "AX - CEP/Complemento do Favorecido Inválido"},
        {"AY", "AY - Sigla do Estado do Favorecido Inválida"},
        {"AZ", "AZ - Código/Nome do Banco Depositário Inválido"},
        {"BA", "BA - Código/Nome da Agência Depositária Não Informado"},
        {"BB", "BB - Seu Número Inválido"},
        {"BC", "BC - Nosso Número Inválido"},
        {"BD", "BD - Incusão Efetuada com Sucesso"},
        {"BE", "BE - Alteração Efetuada com Sucesso"},
        {"BF", "BF - Exclusão Efetuada com Sucesso"},
        {"BG", "BG - Agência/Conta Impedida Legalmente"},
        {"B1", "B1 - Bloqueado Pendente de Autorização"},
        {"B3", "B3 - Bloqueado pelo Cliente"},
        {"B4", "B4 - Bloqueado pela Captura de titulo da cobranca"},
        {"B8", "B8 - Bloqueado pela Validação de Tributos"},
        {"CA", "CA - Código de barras - código do banco inválido"},
        {"CB", "CB - Código de Barras - Código da Moeda Inválido"},
        {"CC", "CC - Código de Barras - Dígito Verificador Geral Inválido"},
        {"CD", "CD - Código de Barras - Valor do Título Inválido"},
        {"CE", "CE - Código de Barras - Campo Livre Inválido"},
        {"CF", "CF - Valor do Documento/Principal/Menor que o minimo inválido"},
        {"CH", "CH - Valor do Desconto Inválido"},
        {"CI", "CI - Valor de Mora Inválido"},
        {"CJ", "CJ - Valor da Multa Inválido"},
        {"CK", "CK - Valor do IR Inválido"},
        {"CL", "CL - Valor do ISS Inválido"},
        {"CM", "CM - Valor do IOF Inválido"},
        {"CN", "CN - Valor de Outras Deduções Inválido"},
        {"CO", "CO - Valor de Outros Acréscimos Inválido"},
        {"HA", "HA - Lote Não Aceito"},
        {"HB", "HB - Inscrição da Empresa Inválida para o Contrato"},
        {"HC", "HC - Convênio com a Empresa Inexistente/Inválido para o Contrato"},
        {"HD", "HD - Agência/Conta Corrente da Empresa Inexistente/Inválida para o Contrato"},
        {"HE", "HE - Tipo de Serviço Inválido para o Contrato"},
        {"HF", "HF - Conta Corrente da Empresa com Saldo Insuficiente"},
        {"HG", "HG - Lote de Serviço Fora de Sequência"},
        {"HH", "HH - Lote de Serviço Inválido"},
        {"HI", "HI - Arquivo não Aceito"},
        {"HJ", "HJ - Tipo de Registro Inválido"},
        {"IJ", "IJ - Competência ou Período de Referencia ou Numero da Parcela Inválido"},
        {"IM", "IM - Tipo/Número de Inscrição do Contribuinte Inválido"},
        {"IN", "IN - Código de Receita do Tributo Inválido"},
        {"IO", "IO - Número de Referência do Tributo Inválido"},
        {"IP", "IP - Numero Notificação Inalido"},
        {"IQ", "IQ - Valor Principal do Tributo Inválido"},
        {"IR", "IR - Valor da Multa do Tributo Inválido"},
        {"IS", "IS - Valor dos Juros/Encargos do Tributo Inválido"},
        {"IT", "IT - Data de Vencimento do Tributo Inválida"},
        {"IU", "IU - Valor Total do Tributo Inválido"},
        {"IV", "IV - Município ou Unidade da Federação do Tributo Inválido"},
        {"TA", "TA - Lote não Aceito - Totais do Lote com Diferença."},
        {"XB", "XB - Número de Incrição do Contribuinte Inválido"},
        {"XC", "XC - Código do Contribuinte Inválido"},
        {"XF", "XF - Código do Pagamento ou Competência não Numérico ou igual á zeros"},
        {"YA", "YA - Título não Encontrado"},
        {"YB", "YB - Identificador de Registro Opcional Inválido"},
        {"YC", "YC - Código Padrão Inválido"},
        {"YD", "YD - Código de Ocorrência Inválido"},
        {"YE", "YE - Complemento de Ocorrência Inválido"},
        {"YF", "YF - Alegação já Informada"},
        {"ZA", "ZA - Transferencia Devolvida"},
        {"ZB", "ZB - Transferencia mesma titularidade não permitida"},
        {"ZC", "ZC - Confirmação de Antecipação de Valor"},
        {"ZD", "ZD - Antecipação Parcial de Valor"},
        {"ZE", "ZE - Título Bloqueado na Base"},
        {"ZF", "ZF - Sistema em Contingência - Título com Valor Maior que a Referência"},
        {"ZG", "ZG - Banco Destino não recebe DOC"},
        {"ZH", "ZH - Banco Destino inoperante para DOC"},
        {"ZI", "ZI - Código do Histórico de Crédito Inválido"},
        {"ZK", "ZK - Autorização iniciada no Internet Banking"},
        {"Z0", "Z0 - Conta Com Bloqueio"},
        {"Z1", "Z1 - Conta Fechada. É nacessário ativar a conta"},
        {"Z2", "Z2 - Conta Destinatária Inexistente"},
        {"Z3", "Z3 - Conta Destinatária Bloqueada para Crédito"},
        {"Z4", "Z4 - Titularidade da Conta Destinatária Divergente"},
        {"Z5", "Z5 - Conta Destinatária não Permite Este Tipo de Crédito"},
        {"Z6", "Z6 - CPF/CNPJ do Favorecido Inválido"},
        {"Z7", "Z7 - Valor Acima do Limite Permitido"},
        {"Z8", "Z8 - Crédito Recusado pelo Banco Destinatário"},
        {"Z9", "Z9 - Conta Destinatária do Crédito Encerrada"},
        {"C1", "C1 - COMPOR - Devolvido por outros bancos"},
        {"C2", "C2 - COMPOR - Aguardando Processamento"},
        {"C3", "C3 - COMPOR - Em Processamento"},
        {"C4", "C4 - COMPOR - Recusado"},
        {"C6", "C6 - COMPOR - Aprovado"},
        {"C7", "C7 - COMPOR - Compromisso Inválido"},
    };
    return t;
}

// Works on a copy: Base without the codes of Fora, then Linhas laid over it. With Base 00, 01,
// Fora 00 and Linhas 01 and X1, the result is 01 with the new text, then X1. A code in both Fora
// and Linhas loses its place in Base and comes back at the end with the text of Linhas.
tabela_ocorrencias ocorrencias_com(const tabela_ocorrencias& base, const tabela_ocorrencias& linhas,
                                   std::initializer_list<std::string_view> fora)
{
    tabela_ocorrencias t;
    for (const auto& o : base)
        if (std::find(fora.begin(), fora.end(), std::string_view(o.codigo)) == fora.end()) t.push_back(o);
    for (const auto& l : linhas) {
        // The search runs over the table being built, rows just added included, so a code given
        // twice in Linhas keeps one row with the later text.
        auto it = std::find_if(t.begin(), t.end(),
                               [&](const ocorrencia& o) { return std::string_view(o.codigo) == l.codigo; });
        if (it != t.end())
            it->texto = l.texto;
        else
            t.push_back(l);
    }
    return t;
}

// The outer loop is over Codigos, which is what gives the result its order. A code that Base lacks
// is skipped without an error, and one listed twice gives its row twice.
tabela_ocorrencias ocorrencias_so(const tabela_ocorrencias& base,
                                  std::initializer_list<std::string_view> codigos)
{
    tabela_ocorrencias t;
    for (const std::string_view c : codigos)
        for (const auto& o : base)
            if (c == o.codigo) t.push_back(o);
    return t;
}

std::string descricao_ocorrencia(const tabela_ocorrencias& tabela, std::string_view codigo)
{
    // Tested before the search because blanks have no row and would otherwise end in the fallback
    // text. An empty string is not two blanks: it does reach the fallback. "X9" has no row in the
    // shared table and gives "X9 - Outras Ocorrencias nao especificadas".
    if (codigo == "  ") return {};
    for (const auto& o : tabela)
        if (codigo == o.codigo) return o.texto;
    return Trim(codigo) + " - Outras Ocorrencias nao especificadas";
}

std::string DescricaoOcorrenciaPgto(std::string_view codigo)
{
    return descricao_ocorrencia(ocorrencias_240(), codigo);
}

TTipoOcorrencia ObterTipoOcorrenciaPgto(std::string_view codigo)
{
    // Blanks must be caught here, since the last line turns whatever is not listed into a refusal.
    // That includes codes whose text is no plain rejection, such as "B1", pending authorization,
    // or "C2", awaiting processing.
    if (codigo == "  ") return toRemessaRegistrar;
    if (codigo == "00" || codigo == "03") return toRetornoLiquidado;
    if (codigo == "BD" || codigo == "BE" || codigo == "BF") return toRetornoEntradaTitulo;
    return toRetornoRegistroRecusado;
}

void conferir_ocorrencias(const record& r)
{
    // Called for its check alone: ten positions taken as five codes of two, with blanks accepted.
    codigos_conferidos(r.field(231, 10), 2, true);
}

void ler_ocorrencias(const record& r, TgbTitulo& t, const descricao_de& descricao)
{
    // The check comes before the first assignment, so a detail with a malformed code is refused
    // with the title's occurrence fields still untouched.
    conferir_ocorrencias(r);
    t.MotivoRejeicaoComando = r.text(231, 10);
    // Pointers to the title's numbered fields, in step with the texts below, so that one loop can
    // fill both sets. The order of each list decides which pair of positions a field receives.
    std::string* codigos[] = {&t.CodOcorrenciaPgto1, &t.CodOcorrenciaPgto2, &t.CodOcorrenciaPgto3,
                              &t.CodOcorrenciaPgto4, &t.CodOcorrenciaPgto5};
    std::string* textos[] = {&t.OcorrenciaPgto1, &t.OcorrenciaPgto2, &t.OcorrenciaPgto3,
                             &t.OcorrenciaPgto4, &t.OcorrenciaPgto5};
    // Pair i starts at 231 + 2 * i: for i = 3 that is 237-238, which go to CodOcorrenciaPgto4 and
    // OcorrenciaPgto4. The pairs keep their blanks, because the descriptions and the status
    // recognize "no code" as exactly two blanks.
    for (int i = 0; i < 5; ++i) {
        *codigos[i] = r.text(231 + 2 * i, 2);
        *textos[i] = descricao(*codigos[i]);
    }
}

}  // namespace pagto

namespace gbPagto033 {

namespace {

using campos_retorno = std::vector<return_field<TgbTitulo>>;

// For amounts the bank may leave blank: blanks become zero here and never reach cents(). Amounts
// read with cents() directly, such as the paid amount, do not get this allowance.
Currency zero_se_branco(const cut& v)
{
    return Trim(v.text()).empty() ? Currency() : v.cents();
}

// The company as the collection returns' headers carry it, with the agreement's 20 positions;
// the bank is the file header's.
const return_layout<TgbCedente> header_lote{"033 retorno de pagamento CNAB 240 header de lote", 240,
    com_diferencas(cob001::retorno_240().header_arquivo, {
    {   1,   3, nullptr },
    {  33,  20, [](TgbCedente& c, const cut& v) { c.CodigoCedente = v.text(); } },
})};

const return_layout<TgbTitulo> segmento_a{"033 retorno de pagamento CNAB 240 segmento A", 240,
                                          campos_retorno_a()};

// The row at 135 takes the place of 033's row for the same positions; the other segment A fields
// are shared, so a change in campos_retorno_a reaches this layout too.
const return_layout<TgbTitulo> segmento_a_273{"273 retorno de pagamento CNAB 240 segmento A", 240,
    com_diferencas(campos_retorno_a(), {
    { 135,  20, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.trimmed(); } },
})};

// Kept apart from the amounts because a PIX segment B still gives the payee's inscription while
// its amount positions may have to be left unread.
const return_layout<TgbTitulo> segmento_b{"033 retorno de pagamento CNAB 240 segmento B", 240, {
    {  18,   1, [](TgbTitulo& t, const cut& v) { t.Sacado.TipoInscricao = inscricao_lida(v, "1", "2"); } },
    {  19,  14, [](TgbTitulo& t, const cut& v) { t.Sacado.NumeroCPFCGC = v.text(); } },
}};

// Four adjoining amounts of 15 positions, 151 to 210. Returned by value, so that each layout below
// builds its own rows.
campos_retorno campos_valores_b()
{
    return {
    { 151,  15, [](TgbTitulo& t, const cut& v) { t.ValorAbatimento = zero_se_branco(v); } },
    { 166,  15, [](TgbTitulo& t, const cut& v) { t.ValorDesconto = zero_se_branco(v); } },
    { 181,  15, [](TgbTitulo& t, const cut& v) { t.ValorMoraJuros = zero_se_branco(v); } },
    { 196,  15, [](TgbTitulo& t, const cut& v) { t.ValorOutrasDespesas = zero_se_branco(v); } },
    };
}

const return_layout<TgbTitulo> valores_b{"033 retorno de pagamento CNAB 240 segmento B valores", 240,
                                         campos_valores_b()};

// Replaces the row at 196 alone; the three amounts before it still go through zero_se_branco. The
// reader picks this layout when outras_despesas_aparadas is set.
const return_layout<TgbTitulo> valores_b_aparados{"237 retorno de pagamento CNAB 240 segmento B valores", 240,
                                                  com_diferencas(campos_valores_b(), {
    { 196,  15, [](TgbTitulo& t, const cut& v) { t.ValorOutrasDespesas = valor_aparado_ou_zero(v); } },
})};

// The discount at 115 and the interest at 130 may be blank; the document and paid amounts go
// straight to cents(). Positions 168 to 182, between the paid amount and SeuNumero, are not read.
const return_layout<TgbTitulo> segmento_j{"033 retorno de pagamento CNAB 240 segmento J", 240, {
    {  92,   8, [](TgbTitulo& t, const cut& v) { t.DataVencimento = v.date_ddmmyyyy(); } },
    { 100,  15, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 115,  15, [](TgbTitulo& t, const cut& v) { t.ValorAbatimento = zero_se_branco(v); } },
    { 130,  15, [](TgbTitulo& t, const cut& v) { t.ValorMoraJuros = zero_se_branco(v); } },
    { 145,   8, [](TgbTitulo& t, const cut& v) { t.DataCredito = v.date_ddmmyyyy(); } },
    { 153,  15, [](TgbTitulo& t, const cut& v) { t.Valorpagamento = v.cents(); } },
    { 183,  20, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    { 203,  20, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
}};

// The segment has one amount, at 108, and it fills both the document's value and the paid value.
const return_layout<TgbTitulo> segmento_o{"033 retorno de pagamento CNAB 240 segmento O", 240, {
    {  62,  30, [](TgbTitulo& t, const cut& v) { t.Sacado.Nome = v.text(); } },
    {  92,   8, [](TgbTitulo& t, const cut& v) { t.DataVencimento = v.date_ddmmyyyy(); } },
    { 100,   8, [](TgbTitulo& t, const cut& v) { t.DataCredito = v.date_ddmmyyyy(); } },
    { 108,  15, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = t.Valorpagamento = v.cents(); } },
    { 123,  20, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    { 143,  20, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
}};

const return_layout<TgbTitulo> segmento_z{"033 retorno de pagamento CNAB 240 segmento Z", 240, {
    {  15,  64, [](TgbTitulo& t, const cut& v) { t.AutenticacaoPagamento = v.text(); } },
    {  79,  25, [](TgbTitulo& t, const cut& v) { t.ProtocoloPagamento = v.text(); } },
}};

// The status is taken from CodOcorrenciaPgto1, which the first call fills, so the two steps cannot
// be swapped. Without status the codes and texts are still stored and TipoOcorrencia keeps the
// title's initial value.
void ocorrencias_e_status(const leitura& v, const record& r, TgbTitulo& t, bool status)
{
    pagto::ler_ocorrencias(r, t, v.descricao);
    if (status) t.TipoOcorrencia = v.status(t.CodOcorrenciaPgto1);
}

}  // namespace

const std::vector<return_field<TgbTitulo>>& campos_retorno_a()
{
    // A static inside a function is built on first use, so layouts that are themselves built
    // during static initialization, here or in another source file, can start from these rows
    // whatever the initialization order.
    static const campos_retorno c{
    {  44,  30, [](TgbTitulo& t, const cut& v) { t.Sacado.Nome = v.trimmed(); } },
    {  74,  20, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    {  94,   8, [](TgbTitulo& t, const cut& v) { t.DataOcorrencia = v.date_ddmmyyyy(); } },
    { 135,  20, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    { 155,   8, [](TgbTitulo& t, const cut& v) { t.DataCredito = v.date_ddmmyyyy(); } },
    { 163,  15, [](TgbTitulo& t, const cut& v) { t.Valorpagamento = v.cents(); } },
    };
    return c;
}

// Reads both layouts without looking at positions 15-16. The choice by PIX kind is made in the
// return reader's own ler_b, not here.
void ler_segmento_b(const record& b, TgbTitulo& t)
{
    segmento_b.read(b, t);
    valores_b.read(b, t);
}

// Titles are appended as the lines are read, so when a later line is refused by an exception,
// those from earlier lines are already in ACobranca.Titulos.
bool LerRetPagtoCNAB240(const leitura& v, TgbCobranca& ACobranca, const TStringList& Retorno)
{
    primeiro_registro<TgbTitulo>(ACobranca, Retorno, 240);
    ACobranca.LayoutArquivo = laCNAB240;
    const file_lines f(Retorno, 240);
    const record header = f.line(0);
    // In CNAB 240 position 143 tells a return, '2', from a remittance, '1', so a file sent by
    // mistake in the other direction stops here.
    if (header.at(143) != '2')
        throw std::runtime_error(ACobranca.NomeArquivo +
                                 " não é um arquivo de retorno de cobrança com layout CNAB240");
    TgbCedente cedente;
    cedente.ContaBancaria.Banco.SetCodigo(header.text(1, 3));
    if (header.at(8) != '0')
        throw std::runtime_error("Este não é um registro HEADER válido para arquivo de retorno de "
                                 "cobrança com layout CNAB240");
    ACobranca.DataArquivo = header.field(144, 8).date_ddmmyyyy();
    ACobranca.NumeroArquivo = cnab::inteiro_aparado(header.field(158, 6));
    // Null for the three banks below, which take the company from each batch header instead. When
    // it is set, the batch headers are checked but not read, and the whole file keeps this one
    // company.
    if (v.cedente_do_arquivo) v.cedente_do_arquivo->read(header, cedente);
    // Done before the loop, which finds the last two trailers by their place and not by their
    // type; a file refused here adds no title.
    check_structure_240(f, {});

    const int n = f.count();
    // True for a detail line of the given segment. The test of position 8 keeps the look-ahead
    // within a batch: after the last payment comes a trailer of type 5, which matches no letter.
    auto detalhe = [&](int i, char letra) {
        const record r = f.line(i);
        return i < n && r.at(8) == '3' && r.at(14) == letra;
    };
    std::string primeira_conta;
    // A separate flag, because the first account may itself be an empty string and could not serve
    // as the mark for "none yet".
    bool conta_lembrada = false;
    // The last two lines are the last batch's trailer and the file's.
    for (int i = 1; i <= n - 3; ++i) {
        // With 10 lines the loop covers indexes 1 to 7: 0 is the file header, 8 the last batch's
        // trailer and 9 the file's.
        const record r = f.line(i);
        if (r.at(8) == '1') {
            if (r.at(9) != 'C') throw std::runtime_error("Este não é um lote de retorno de cobrança");
            // Rereads the same company object, which then holds for the details that follow until
            // the next batch header.
            if (!v.cedente_do_arquivo) header_lote.read(r, cedente);
            continue;
        }
        // Also passes over the trailers of earlier batches, which fall inside the loop.
        if (r.at(8) != '3') continue;
        // Compared on details, so a batch without any does not count. Accounts 111, 111, 222 set
        // the flag at the third detail; once set, it is never cleared here.
        if (!ACobranca.PossuiVariasContas) {
            const std::string& conta = cedente.ContaBancaria.NumeroConta;
            if (!conta_lembrada)
                primeira_conta = conta, conta_lembrada = true;
            else if (conta != primeira_conta)
                ACobranca.PossuiVariasContas = true;
        }

        // Owned here until it is appended: a line that proves to be no payment frees its title on
        // leaving the iteration.
        auto titulo = std::make_unique<TgbTitulo>();
        TgbTitulo& t = *titulo;
        t.Cedente.Assign(cedente);
        // Reads into the current title, whether the B follows its A or stands alone. When
        // valores_b_so_sem_pix is false, positions 15-16 are neither examined nor checked.
        auto ler_b = [&](const record& b) {
            segmento_b.read(b, t);
            // A PIX segment B gives its kind at 15-16, any other leaves them blank.
            if (!v.valores_b_so_sem_pix || marca_conferida(b.field(15, 2), " ") == "  ")
                (v.outras_despesas_aparadas ? valores_b_aparados : valores_b).read(b, t);
        };
        // Cleared just for a J-52, which complements a payment and is not one itself.
        bool pagamento = true;
        switch (r.at(14)) {
        case 'A':
            v.segmento_a.read(r, t);
            // With status_no_a false the A's codes are stored but TipoOcorrencia is not set from
            // them, unlike segments J and O.
            ocorrencias_e_status(v, r, t, v.status_no_a);
            // Only a segment B is taken with its A: any other line is read in its own turn.
            if (v.b_apos_a && detalhe(i + 1, 'B')) ler_b(f.line(++i));
            break;
        // Reached when the bank keeps the B apart from its A, or when no A comes directly before
        // it. In A, B, B with b_apos_a the second B becomes a title of its own, without
        // occurrences or status.
        case 'B': ler_b(r); break;
        case 'J':
            // A J-52 has J's letter but other contents, so reading it with J's layout would fill
            // dates and amounts from unrelated positions. Met in its own turn, it is dropped
            // unless a Z is found for it below.
            pagamento = !pagto::e_j52(r);
            if (pagamento) {
                (v.segmento_j ? *v.segmento_j : segmento_j).read(r, t);
                ocorrencias_e_status(v, r, t, true);
            }
            break;
        case 'O':
            segmento_o.read(r, t);
            ocorrencias_e_status(v, r, t, true);
            break;
        case 'Z':
            // A Z that follows no payment is read as it stands.
            segmento_z.read(r, t);
            ACobranca.Titulos.Append(std::move(titulo));
            // Continues the for loop, not the switch, so the search for an authentication below is
            // skipped and two Z lines in a row give two titles.
            continue;
        // Skips the search for a Z as well: one that follows such a segment comes up in its own
        // turn and makes its own title.
        default: continue;  // a segment the bank's payments do not use
        }
        // The authentication: the next line, or the one after a J-52.
        const int z = detalhe(i + 1, 'Z') ? i + 1 : pagto::e_j52(f.line(i + 1)) && detalhe(i + 2, 'Z') ? i + 2 : -1;
        // Moving i makes the loop resume after the Z, so it is not read twice. A J at 5, its J-52
        // at 6 and a Z at 7 give z = 7, and reading goes on at 8. When a B was taken with its A, i
        // already stands on the B and the search starts after it.
        if (z > 0) {
            i = z;
            segmento_z.read(f.line(i), t);
            pagamento = true;
        }
        // Ownership passes to the list here, so the title must be complete by this point.
        if (pagamento) ACobranca.Titulos.Append(std::move(titulo));
    }
    // The result is never false: a refused file leaves by an exception.
    return true;
}

bool LerRetPagtoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // In order: no status from segment A, a B joined to its A, and B's amounts read when 15-16 are
    // blank. The leitura holds a reference to its segment A layout, so that layout must outlive
    // it, as a constant of this namespace does.
    static const leitura v{segmento_a, false, true, true};
    return LerRetPagtoCNAB240(v, ACobranca, Retorno);
}

}  // namespace gbPagto033

namespace gbPagto273 {

// 273's segment A keeps its our-number trimmed and gives the payment its status; the line after
// it is a payment of its own, and a segment B's amounts are always read.
bool LerRetPagtoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // With b_apos_a false, the lines A, B, Z give two titles: the A's, with its status, and the
    // B's, which also takes the authentication because the Z comes right after it.
    static const gbPagto033::leitura v{gbPagto033::segmento_a_273, true, false, false};
    return gbPagto033::LerRetPagtoCNAB240(v, ACobranca, Retorno);
}

}  // namespace gbPagto273

namespace gbPagto246 {

// 246 reads a segment B's amounts whatever its positions 15-16 hold.
bool LerRetPagtoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // The last flag is the one difference from 033; the B still joins its A and segment A still
    // sets no status.
    static const gbPagto033::leitura v{gbPagto033::segmento_a, false, true, false};
    return gbPagto033::LerRetPagtoCNAB240(v, ACobranca, Retorno);
}

}  // namespace gbPagto246
