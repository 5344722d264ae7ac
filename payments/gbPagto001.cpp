#include "payments/gbPagto001.h"

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "collection/host/gbCnab.h"
#include "collection/host/gbLayout.h"
#include "payments/gbPagto.h"
#include "runtime/format.h"
#include "runtime/text_format.h"
#include "runtime/strutils.h"

using namespace cnab;
using pagto::R;

namespace {

// ---- CNAB 240 remittance ----

// The company's code of the file header; the detail records write "9" for any other kind.
void empresa_do_header(pagto::estado& e, const R& r)
{
    e.TipoInscricaoEmpresa = inscricao(r.titulo.Cedente.TipoInscricao, "1", "2", "3");
}

void empresa_do_detalhe(pagto::estado& e, const R& r)
{
    e.TipoInscricaoEmpresa = inscricao(r.titulo.Cedente.TipoInscricao, "1", "2", "9");
}

// A detail record's number follows its title's place in the list, across batches: 2P+1 for the
// title's first record, 2P+2 for its second.
std::string numero_do_registro(const R& r)
{
    return IntToStr(2 * r.e.IndiceTitulo + r.e.RegistroDoTitulo);
}

// Positions 1-17 of every segment: bank, batch, "3", the record's number, its letter and the
// movement ("0" or blank) with the instruction "00".
pagto::campos inicio_segmento(const char* letra, const char* movimento = "0")
{
    return {
    {   1,   3, num,     [](const R& r) { return r.e.CodigoBancoRemessa; } },
    {   4,   4, counter, [](const R& r) { return IntToStr(r.e.NumeroLote); } },
    {   8,   1, fixed("3") },
    {   9,   5, counter, numero_do_registro },
    {  14,   1, fixed(letra) },
    {  15,   1, fixed(movimento) },
    {  16,   2, fixed("00") },
    };
}

// Positions 19-72 of the headers: the company's number, agreement, agency and account.
pagto::campos empresa_19_72()
{
    return {
    {  19,  14, num,    [](const R& r) { return r.titulo.Cedente.NumeroCPFCGC; } },
    {  33,   9, num,    [](const R& r) { return r.titulo.Cedente.CodigoCedente; } },
    {  42,   4, fixed("0126") },
    {  46,   5, blanks },
    {  51,   2, blanks },
    {  53,   5, num,    [](const R& r) { return r.titulo.Cedente.ContaBancaria.CodigoAgencia; } },
    {  58,   1, num,    [](const R& r) { return r.titulo.Cedente.ContaBancaria.DigitoAgencia; } },
    {  59,  12, num,    [](const R& r) { return r.titulo.Cedente.ContaBancaria.NumeroConta; } },
    {  71,   1, num,    [](const R& r) { return r.titulo.Cedente.ContaBancaria.DigitoConta; } },
    {  72,   1, blanks },
    };
}

const record_layout<R> header_arquivo{"001 pagamento CNAB 240 header de arquivo", 240, juntar<R>({
    {
    {   1,   3, num,    [](const R& r) { return r.e.CodigoBancoRemessa; } },
    {   4,   4, fixed("0000") },
    {   8,   1, fixed("0") },
    {   9,   9, blanks },
    {  18,   1, raw,    [](const R& r) { return r.e.TipoInscricaoEmpresa; } },
    },
    empresa_19_72(),
    {
    {  73,  30, alfa,   [](const R& r) { return r.titulo.Cedente.Nome; } },
    { 103,  30, alfa,   [](const R&) { return "BANCO DO BRASIL"; } },
    { 133,  10, blanks },
    { 143,   1, fixed("1") },
    { 144,   8, date("ddmmyyyy"), [](const R& r) { return r.run.DataArquivo; } },
    { 152,   6, date("hhmmss"),   [](const R& r) { return r.run.DataArquivo; } },
    { 158,   6, num,    [](const R& r) { return IntToStr(r.run.NumeroArquivo); } },
    { 164,   3, fixed("030") },
    { 167,   5, zeros },
    { 172,  20, blanks },
    { 192,  20, blanks },
    { 212,  11, blanks },
    { 223,   3, blanks },
    { 226,   3, zeros },
    { 229,   2, zeros },
    { 231,  10, zeros },
    },
})};

const record_layout<R> header_lote{"001 pagamento CNAB 240 header de lote", 240, juntar<R>({
    {
    {   1,   3, num,     [](const R& r) { return r.e.CodigoBancoRemessa; } },
    {   4,   4, counter, [](const R& r) { return IntToStr(r.e.NumeroLote); } },
    {   8,   1, fixed("1") },
    {   9,   1, fixed("C") },
    {  10,   2, raw,     [](const R& r) {
           return pagto::codigo_ou_recusa(pagto::servicos_240(), r.titulo.TipoServico, r.titulo);
       } },
    {  12,   2, raw,     [](const R& r) {
           return pagto::codigo_ou_recusa(pagto::formas_001(), r.titulo.FormaLancamento, r.titulo);
       } },
    {  14,   3, raw,     [](const R& r) {
           return r.titulo.FormaLancamento == flPagTribCodBarra ? "010" : "020";
       } },
    {  17,   1, blanks },
    // As the last writer left it: the file header's code for the first batch, then the last
    // segment A, J or J-52's.
    {  18,   1, raw,     [](const R& r) { return r.e.TipoInscricaoEmpresa; } },
    },
    empresa_19_72(),
    {
    {  73,  30, alfa,   [](const R& r) { return r.titulo.Cedente.Nome; } },
    { 103,  40, blanks },
    { 143,  30, alfa,   [](const R& r) { return r.titulo.Cedente.Endereco.Rua; } },
    { 173,   5, alfa,   [](const R& r) { return r.titulo.Cedente.Endereco.Numero; } },
    { 178,  15, alfa,   [](const R& r) { return r.titulo.Cedente.Endereco.Complemento; } },
    { 193,  20, alfa,   [](const R& r) { return r.titulo.Cedente.Endereco.Cidade; } },
    { 213,   8, alfa,   [](const R& r) { return r.titulo.Cedente.Endereco.CEP(); } },
    { 221,   2, alfa,   [](const R& r) { return r.titulo.Cedente.Endereco.Estado(); } },
    { 223,   8, blanks },
    { 231,  10, blanks },
    },
})};

// Positions 218-219: none for a payee of bank 001.
std::string complemento_servico(const TgbTitulo& t)
{
    if (PreencherCampo(t.Sacado.ContaBancaria.Banco.Codigo(), 3, false, '0') == "001") return "  ";
    return pagto::codigo_ou_recusa(pagto::complementos_001(), t.ComplTipoServico, t);
}

const record_layout<R> segmento_a{"001 pagamento CNAB 240 segmento A", 240, juntar<R>({
    inicio_segmento("A"),
    {
    {  18,   3, raw,    [](const R& r) { return pagto::camara_compensacao(r.titulo.FormaLancamento); } },
    {  21,   3, num,    [](const R& r) { return r.titulo.Sacado.ContaBancaria.Banco.Codigo(); } },
    {  24,   5, num,    [](const R& r) { return r.titulo.Sacado.ContaBancaria.CodigoAgencia; } },
    {  29,   1, num,    [](const R& r) { return r.titulo.Sacado.ContaBancaria.DigitoAgencia; } },
    {  30,  12, num,    [](const R& r) { return r.titulo.Sacado.ContaBancaria.NumeroConta; } },
    {  42,   1, num,    [](const R& r) { return r.titulo.Sacado.ContaBancaria.DigitoConta; } },
    {  43,   1, blanks },
    {  44,  30, alfa,   [](const R& r) { return r.titulo.Sacado.Nome; } },
    {  74,  20, alfa,   [](const R& r) { return r.titulo.SeuNumero; } },
    {  94,   8, date("ddmmyyyy"), [](const R& r) { return r.titulo.DataVencimento; } },
    { 102,   3, fixed("BRL") },
    { 105,  15, zeros },
    { 120,  15, cents,  [](const R& r) { return r.titulo.Valorpagamento; } },
    { 135,  20, alfa_zeros, [](const R& r) { return r.titulo.NossoNumero; } },
    { 155,   8, fixed("00000000") },
    { 163,  15, fixed("000000000000000") },
    { 178,  40, blanks },
    { 218,   2, raw,    [](const R& r) { return complemento_servico(r.titulo); } },
    { 220,  10, blanks },
    { 230,   1, fixed("0") },
    { 231,  10, blanks },
    },
})};

const record_layout<R> segmento_b{"001 pagamento CNAB 240 segmento B", 240, juntar<R>({
    {
    {   1,   3, num,     [](const R& r) { return r.e.CodigoBancoRemessa; } },
    {   4,   4, counter, [](const R& r) { return IntToStr(r.e.NumeroLote); } },
    {   8,   1, fixed("3") },
    {   9,   5, counter, numero_do_registro },
    {  14,   1, fixed("B") },
    {  15,   3, blanks },
    {  18,   1, num,    [](const R& r) { return r.e.TipoInscricaoFavorecido; } },
    {  19,  14, num,    [](const R& r) { return r.titulo.Sacado.NumeroCPFCGC; } },
    {  33,  30, alfa,   [](const R& r) { return r.titulo.Sacado.Endereco.Rua; } },
    {  63,   5, alfa,   [](const R& r) { return r.titulo.Sacado.Endereco.Numero; } },
    {  68,  15, alfa,   [](const R& r) { return r.titulo.Sacado.Endereco.Complemento; } },
    {  83,  15, alfa,   [](const R& r) { return r.titulo.Sacado.Endereco.Bairro; } },
    {  98,  20, alfa,   [](const R& r) { return r.titulo.Sacado.Endereco.Cidade; } },
    { 118,   8, alfa_zeros, [](const R& r) { return r.titulo.Sacado.Endereco.CEP(); } },
    { 126,   2, num_blanks, [](const R& r) { return r.titulo.Sacado.Endereco.Estado(); } },
    { 128,   8, date("ddmmyyyy"), [](const R& r) { return r.titulo.DataVencimento; } },
    { 136,  15, cents,  [](const R& r) { return r.titulo.ValorDocumento; } },
    { 151,  15, cents,  [](const R& r) { return r.titulo.ValorAbatimento; } },
    { 166,  15, cents,  [](const R& r) { return r.titulo.ValorDesconto; } },
    { 181,  15, cents,  [](const R& r) { return r.titulo.ValorMoraJuros; } },
    { 196,  15, cents,  [](const R& r) { return r.titulo.ValorOutrasDespesas + r.titulo.ValorMulta; } },
    { 211,  15, blanks },
    { 226,  15, blanks },
    },
})};

void favorecido(pagto::estado& e, const R& r)
{
    e.TipoInscricaoFavorecido = inscricao(r.titulo.Sacado.TipoInscricao, "1", "2", "9");
}

const record_layout<R> segmento_j{"001 pagamento CNAB 240 segmento J", 240, juntar<R>({
    inicio_segmento("J"),
    {
    {  18,  44, alfa,   [](const R& r) { return r.titulo.CodBarraPgto; } },
    {  62,  30, alfa,   [](const R& r) { return r.titulo.Sacado.Nome; } },
    {  92,   8, date("ddmmyyyy"), [](const R& r) { return r.titulo.DataVencimento; } },
    { 100,  15, cents,  [](const R& r) { return r.titulo.ValorDocumento; } },
    { 115,  15, cents,  [](const R& r) { return r.titulo.ValorAbatimento + r.titulo.ValorDesconto; } },
    { 130,  15, cents,  [](const R& r) {
           return r.titulo.ValorMulta + r.titulo.ValorMoraJuros + r.titulo.ValorOutrasDespesas;
       } },
    { 145,   8, date("ddmmyyyy"), [](const R& r) { return r.titulo.DataBaixa; } },
    { 153,  15, cents,  [](const R& r) { return r.titulo.Valorpagamento; } },
    { 168,  15, zeros },
    { 183,  20, alfa,   [](const R& r) { return r.titulo.SeuNumero; } },
    { 203,  20, blanks },
    { 223,   2, fixed("09") },
    { 225,   6, blanks },
    { 231,  10, blanks },
    },
})};

void antes_do_j(pagto::estado& e, const R& r)
{
    if (r.titulo.NossoNumero.empty()) throw std::runtime_error("Nosso numero nao preenchido");
    empresa_do_detalhe(e, r);
}

const record_layout<R> segmento_j52{"001 pagamento CNAB 240 segmento J-52", 240, juntar<R>({
    inicio_segmento("J", " "),
    {
    {  18,   2, fixed("52") },
    {  20,   1, raw,    [](const R& r) { return r.e.TipoInscricaoEmpresa; } },
    {  21,  15, num,    [](const R& r) { return r.titulo.Cedente.NumeroCPFCGC; } },
    {  36,  40, alfa,   [](const R& r) { return r.titulo.Cedente.Nome; } },
    {  76,   1, raw,    [](const R& r) { return r.titulo.Sacado.TipoInscricao == tiPessoaJuridica ? "2" : "1"; } },
    {  77,  15, num,    [](const R& r) { return r.titulo.Sacado.NumeroCPFCGC; } },
    {  92,  40, alfa,   [](const R& r) { return r.titulo.Sacado.Nome; } },
    { 132,   1, fixed("0") },
    { 133,  15, fixed("000000000000000") },
    { 148,  40, blanks },
    { 188,  53, blanks },
    },
})};

const record_layout<R> segmento_o{"001 pagamento CNAB 240 segmento O", 240, juntar<R>({
    inicio_segmento("O"),
    {
    {  18,  44, raw,    [](const R& r) { return pagto::ConverterLinhaDigitavel(r.titulo.CodBarraPgto); } },
    {  62,  30, alfa,   [](const R& r) { return r.titulo.Sacado.Nome; } },
    {  92,   8, date("ddmmyyyy"), [](const R& r) { return r.titulo.DataVencimento; } },
    { 100,   8, date("ddmmyyyy"), [](const R& r) { return r.titulo.DataBaixa; } },
    { 108,  15, cents,  [](const R& r) { return r.titulo.Valorpagamento; } },
    { 123,  20, alfa,   [](const R& r) { return r.titulo.SeuNumero; } },
    { 143,  20, alfa,   [](const R& r) { return r.titulo.NossoNumero; } },
    { 163,  68, blanks },
    { 231,  10, blanks },
    },
})};

const record_layout<R> trailer_lote{"001 pagamento CNAB 240 trailer de lote", 240, {
    {   1,   3, num,     [](const R& r) { return r.e.CodigoBancoRemessa; } },
    {   4,   4, counter, [](const R& r) { return IntToStr(r.e.NumeroLote); } },
    {   8,   1, fixed("5") },
    {   9,   9, blanks },
    {  18,   6, counter, [](const R& r) { return IntToStr(r.e.QtdRegistrosLote + 2); } },
    {  24,  18, cents,   [](const R& r) { return r.e.ValorTotalLote; } },
    {  42,  18, counter, [](const R& r) { return IntToStr(std::int64_t(r.e.QtdMoeda) * 100000); } },
    {  60,   6, zeros },
    {  66, 165, blanks },
    { 231,  10, blanks },
}};

const record_layout<R> trailer_arquivo{"001 pagamento CNAB 240 trailer de arquivo", 240, {
    {   1,   3, num,     [](const R& r) { return r.e.CodigoBancoRemessa; } },
    {   4,   4, fixed("9999") },
    {   8,   1, fixed("9") },
    {   9,   9, blanks },
    {  18,   6, counter, [](const R& r) { return IntToStr(r.e.NumeroLote - 1); } },
    // Every record of the file, this one included.
    {  24,   6, counter, [](const R& r) { return IntToStr(r.linhas + 1); } },
    {  30,   6, fixed("000000") },
    {  36, 205, blanks },
}};

// ---- the 400-character remittance ----

std::string especie_400(TEspecieDocumento e)
{
    switch (e) {
    case edCobranca: return "COB";
    case edDuplicata: return "DUP";
    case edNotaFiscal: return "NF ";
    case edNotaFiscalFatura: return "NFF";
    default: return "OUT";
    }
}

std::string tipo_pagamento_400(TFormaLancamento f)
{
    switch (f) {
    case flcreditocontacorrente: return "CC ";
    case flDOC: return "DOC";
    case flcobranca: return "COB";
    default: return "   ";
    }
}

// A cedente of any other kind writes "03", as the CNAB 240 file header writes "3", never a code
// that an earlier writer left.
void empresa_400(pagto::estado& e, const R& r)
{
    e.TipoInscricaoEmpresa = inscricao(r.titulo.Cedente.TipoInscricao, "01", "02", "03");
}

const record_layout<R> header_400{"001 pagamento CNAB 400 header", 400, {
    {   1,   1, fixed("0") },
    {   2,   1, fixed("1") },
    {   3,   7, fixed("REMESSA") },
    {  10,   2, fixed("11") },
    {  12,  15, alfa,   [](const R&) { return "PAGAMENTOS"; } },
    {  27,   8, num,    [](const R& r) { return r.titulo.Cedente.CodigoCedente; } },
    {  35,   3, blanks },
    {  38,   7, num,    [](const R& r) { return r.titulo.Cedente.ContaBancaria.CodigoAgencia; } },
    {  45,   2, blanks },
    {  47,  30, alfa,   [](const R& r) { return r.titulo.Cedente.Nome; } },
    {  77,   3, raw,    [](const R& r) { return r.e.CodigoBancoRemessa; } },
    {  80,  15, alfa,   [](const R& r) { return r.titulo.Cedente.ContaBancaria.Banco.Nome(); } },
    {  95,   6, date("ddmmyy"), [](const R& r) { return r.run.DataArquivo; } },
    { 101, 288, blanks },
    { 389,   6, num,    [](const R& r) { return IntToStr(r.run.NumeroArquivo); } },
    { 395,   6, fixed("000001") },
}};

const record_layout<R> detalhe_400{"001 pagamento CNAB 400 detalhe", 400, {
    {   1,   1, fixed("1") },
    {   2,   2, num,    [](const R& r) { return r.e.TipoInscricaoEmpresa; } },
    {   4,  14, num,    [](const R& r) { return r.titulo.Cedente.NumeroCPFCGC; } },
    {  18,   8, num,    [](const R& r) { return r.titulo.Cedente.CodigoCedente; } },
    {  26,   3, blanks },
    {  29,   7, num,    [](const R& r) { return r.titulo.Cedente.ContaBancaria.CodigoAgencia; } },
    {  36,   2, blanks },
    {  38,  25, alfa,   [](const R& r) { return r.titulo.SeuNumero; } },
    {  63,  14, num,    [](const R& r) { return r.titulo.Sacado.NumeroCPFCGC; } },
    {  77,   3, raw,    [](const R& r) { return especie_400(r.titulo.EspecieDocumento); } },
    {  80,  10, alfa,   [](const R& r) { return r.titulo.NumeroDocumento; } },
    {  90,   1, blanks },
    {  91,   2, fixed("TA") },
    {  93,  15, blanks },
    { 108,   1, fixed("C") },
    { 109,   2, fixed("01") },
    { 111,  10, blanks },
    { 121,   6, date("ddmmyy"), [](const R& r) { return r.titulo.DataVencimento; } },
    { 127,  13, cents,  [](const R& r) { return r.titulo.ValorDocumento; } },
    { 140,   3, raw,    [](const R& r) { return tipo_pagamento_400(r.titulo.FormaLancamento); } },
    { 143,   3, num,    [](const R& r) { return r.titulo.Sacado.ContaBancaria.Banco.Codigo(); } },
    { 146,   7, alfa,   [](const R& r) { return r.titulo.Sacado.ContaBancaria.CodigoAgencia; } },
    { 153,   3, fixed("000") },
    { 156,  10, alfa,   [](const R& r) { return r.titulo.Sacado.ContaBancaria.NumeroConta; } },
    { 166,  20, blanks },
    { 186,   7, num,    [](const R& r) { return r.titulo.Cedente.ContaBancaria.CodigoAgencia; } },
    { 193,  53, alfa,   [](const R& r) { return r.titulo.Sacado.Nome; } },
    { 246,   5, blanks },
    { 251,  13, cents,  [](const R& r) { return r.titulo.ValorAbatimento + r.titulo.ValorDesconto; } },
    { 264,  44, num,    [](const R& r) { return r.titulo.CodBarraPgto; } },
    { 308,  40, blanks },
    { 348,  13, cents,  [](const R& r) {
           return r.titulo.ValorMulta + r.titulo.ValorMoraJuros + r.titulo.ValorOutrasDespesas;
       } },
    { 361,   4, alfa,   [](const R&) { return "R$"; } },
    { 365,   1, fixed("N") },
    { 366,   8, blanks },
    { 374,   2, fixed("00") },
    // The record's number where the header and the trailer have theirs.
    { 376,  19, blanks },
    { 395,   6, counter, [](const R& r) { return IntToStr(r.e.IndiceTitulo + 2); } },
}};

const record_layout<R> trailer_400{"001 pagamento CNAB 400 trailer", 400, {
    {   1,   1, fixed("9") },
    {   2,  18, zeros },
    {  20,  18, zeros },
    {  38,  18, zeros },
    {  56, 339, blanks },
    { 395,   6, counter, [](const R& r) { return IntToStr(r.linhas + 1); } },
}};

}  // namespace

// ---- published operations ----

bool Tgbpagto001::GerarPagto(TgbCobranca& ACobranca, TStringList& Remessa)
{
    static const pagto::despacho_remessa despacho{
        .opcoes = {{laCNAB240, &GerarPagtoCNAB240}, {laCNAB400, &GerarPagtoCNAB400}}};
    return pagto::gerar_por_layout(despacho, ACobranca, Remessa);
}

bool Tgbpagto001::GerarPagtoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa)
{
    static const pagto::remessa_240 remessa{
        .header_arquivo = {header_arquivo, empresa_do_header},
        .header_lote = {header_lote},
        .detalhes = {{{{segmento_o}}, pagto::tributo_com_codigo_barras},
                     {{{segmento_j, antes_do_j}, {segmento_j52, empresa_do_detalhe}},
                      pagto::com_codigo_barras},
                     {{{segmento_a, empresa_do_detalhe}, {segmento_b, favorecido}}}},
        .trailer_lote = {trailer_lote},
        .trailer_arquivo = {trailer_arquivo},
        .verificar = pagto::verificar_banco,
    };
    return remessa.gerar(ACobranca, Remessa);
}

bool Tgbpagto001::GerarPagtoCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    static const pagto::remessa_arquivo remessa{
        .header = {header_400},
        .detalhes = {{{{detalhe_400, empresa_400}}}},
        .trailer = {trailer_400},
        .verificar = pagto::verificar_banco,
    };
    return remessa.gerar(ACobranca, Remessa);
}

std::string Tgbpagto001::CalcularDigitoNossoNumero(const TgbTitulo& ATitulo)
{
    return pagto::digito_nosso_numero(ATitulo);
}

std::string Tgbpagto001::GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo)
{
    return pagto::campo_livre_codigo_barra(ATitulo);
}

bool Tgbpagto001::LerRetpagto(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    return ler_pelo_tamanho(ACobranca, Retorno, [&] { return LerRetPagtoCNAB240(ACobranca, Retorno); },
                            [&] { return LerRetPagtoCNAB400(ACobranca, Retorno); });
}

bool Tgbpagto001::LerRetPagtoCNAB240(TgbCobranca&, const TStringList&)
{
    return true;
}

bool Tgbpagto001::LerRetPagtoCNAB400(TgbCobranca&, const TStringList&)
{
    return true;
}

std::string Tgbpagto001::DescricaoOcorrenciaPgto(std::string_view)
{
    return {};
}

std::string Tgbpagto001::DescricaoOcorrenciaPgto400(std::string_view)
{
    return {};
}

void register_Tgbpagto001()
{
    pagto::registrar<Tgbpagto001>("Tgbpagto001");
}
