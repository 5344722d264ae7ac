/*
 * Writes the remittance files and reads the return files of a factoring collection, in two
 * layouts. GerarRemessa and LerRetorno are the registered entry points: a run named NETFACTOR gets
 * records of 326 characters out and 400 back, other runs use the CNAB 400 both ways. Tables of
 * position, width and value describe the records; the writers hand them to remittance_400, and the
 * readers apply theirs to each detail record to fill one TgbTitulo. Occurrence and motive codes
 * then pass through lookup tables that give the title its type and its texts. LerRetorno empties
 * the run's titles before it reads, and both writers empty the output list before they write.
 */
#include "collection/banks/gbCob999.h"

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <utility>

#include "runtime/format.h"
#include "runtime/strutils.h"

using namespace cnab;
using cob7::P;

namespace {

// "NETFACTOR" has its own layout, whatever the run's layout setting.
bool netfactor(const TgbCobranca& run)
{
    // The match is exact, case included: "NetFactor" would fall through to the CNAB 400. Both
    // GerarRemessa and LerRetorno ask this question, so one run writes and reads the same family
    // of layouts.
    return run.NomeFactory() == "NETFACTOR";
}

// A discount is dated by its own date, else by the due date; no discount is zeros.
value data_desconto(const TgbTitulo& t)
{
    // Currency() is zero, so a negative discount leaves here as a missing one does. A discount of
    // 10.00 with DataDesconto at 0 is dated by DataVencimento.
    if (!(t.ValorDesconto > Currency())) return {};
    if (t.DataDesconto > 0) return t.DataDesconto;
    return t.DataVencimento;
}

// Makes the same test as data_desconto, so that a record carries both the date and the amount of a
// discount or neither. A change to one condition has to be made in the other.
value valor_desconto(const TgbTitulo& t)
{
    if (!(t.ValorDesconto > Currency())) return {};
    return t.ValorDesconto;
}

// Joins the three parts with single spaces even when one is empty. Both detail layouts give the
// result 40 characters, and the street comes first: a street of 38 characters and its space leave
// room for a single character of the number, and none for the complement.
std::string endereco(const TgbTitulo& t)
{
    const TgbEndereco& e = t.Sacado.Endereco;
    return e.Rua + " " + e.Numero + " " + e.Complemento;
}

// Decides, title by title, whether the multa_999 record follows the detail. Zero or a negative
// fine writes no such record.
bool tem_multa(const TgbTitulo& t)
{
    return t.ValMulta > Currency();
}

// ---- factoring CNAB 400 ----

const record_layout<P> header_999{"999 CNAB 400 header", 400, {
    //  from width  format         value
    {   1,  11, fixed("01REMESSA01") },
    {  12,  15, alfa,  [](const P&) { return "FATURIZACAO"; } },
    {  27,   4, fixed("0001") },
    {  31,   2, fixed("00") },
    {  33,   6, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.NumeroConta; } },
    {  39,   8, blanks },
    {  47,  30, alfa,  [](const P& p) { return p.item.Cedente.Nome; } },
    {  77,   3, fixed("999") },
    {  80,  15, alfa,  [](const P&) { return "NAFM"; } },
    {  95,   6, date("ddmmyy"), [](const P& p) { return p.run.DataArquivo; } },
    { 101, 280, blanks },
    { 381,   9, zeros },
    { 390,   5, fixed("V.1.6") },
    cob7::sequencial(),
}};

// Each field starts where the one before it ends (127 + 13 = 140) and the last filler stops at
// 394, ahead of the sequence number, so a changed width moves every later position. The account at
// 24, SeuNumero at 38 and NossoNumero at 63 sit in the same columns where detalhe_retorno reads
// them back; move one and the other table has to follow.
const record_layout<P> detalhe_999{"999 CNAB 400 detalhe", 400, {
    {   1,   1, fixed("1") },
    {   2,   2, raw,   [](const P& p) { return cob7::inscricao(p.item.Cedente.TipoInscricao); } },
    {   4,  14, num,   [](const P& p) { return p.item.Cedente.NumeroCPFCGC; } },
    {  18,   4, fixed("0001") },
    {  22,   2, fixed("00") },
    {  24,   6, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.NumeroConta; } },
    {  30,   8, blanks },
    {  38,  25, alfa,  [](const P& p) { return p.item.SeuNumero; } },
    {  63,  17, alfa,  [](const P& p) { return p.item.NossoNumero; } },
    {  80,   3, zeros },
    {  83,   1, raw,   [](const P& p) { return p.item.EmissaoBoleto == ebClienteEmite ? "2" : "1"; } },
    {  84,   3, fixed("001") },
    {  87,   8, zeros },
    {  95,  14, blanks },
    { 109,   2, num,   [](const P& p) { return p.item.TipoOcorrenciaInt; } },
    { 111,  10, alfa,  [](const P& p) { return p.item.NumeroDocumento; } },
    { 121,   6, date("ddmmyy"), [](const P& p) { return p.item.DataVencimento; } },
    { 127,  13, cents, [](const P& p) { return p.item.ValorDocumento; } },
    { 140,   8, zeros },
    { 148,   2, fixed("01") },
    { 150,   1, blanks },
    { 151,   6, date("ddmmyy"), [](const P& p) { return p.item.DataDocumento; } },
    { 157,   4, zeros },
    { 161,  13, cents, [](const P& p) { return p.item.ValorMoraJuros; } },
    { 174,   6, date("ddmmyy"), [](const P& p) { return data_desconto(p.item); } },
    { 180,  13, cents, [](const P& p) { return valor_desconto(p.item); } },
    { 193,  13, blanks },
    { 206,  13, zeros },
    { 219,   2, raw,   [](const P& p) { return cob7::inscricao(p.item.Sacado.TipoInscricao); } },
    { 221,  14, num,   [](const P& p) { return p.item.Sacado.NumeroCPFCGC; } },
    { 235,  40, alfa,  [](const P& p) { return p.item.Sacado.Nome; } },
    { 275,  40, alfa,  [](const P& p) { return endereco(p.item); } },
    { 315,  12, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Bairro; } },
    { 327,   8, alfa_zeros, [](const P& p) { return p.item.Sacado.Endereco.CEP(); } },
    { 335,  15, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Cidade; } },
    { 350,   2, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Estado(); } },
    { 352,  18, blanks },
    { 370,  16, zeros },
    { 386,   6, date("ddmmyy"), [](const P& p) { return p.item.DataMoraJuros; } },
    { 392,   2, zeros },
    { 394,   1, blanks },
    cob7::sequencial(),
}};

// The fine as a percentage with two decimals.
const record_layout<P> multa_999{"999 CNAB 400 multa", 400, {
    {   1,   1, fixed("3") },
    {   2,  10, alfa,  [](const P& p) { return p.item.NumeroDocumento; } },
    {  12,   4, cents, [](const P& p) { return p.item.ValMulta; } },
    {  16, 379, blanks },
    cob7::sequencial(),
}};

const record_layout<P> trailer_999{"999 CNAB 400 trailer", 400, cob7::trailer()};

// ---- NETFACTOR, 326 characters ----

field<P> sequencial_326()
{
    // Six digits from 321 end the record at exactly 326. The four NETFACTOR layouts close with
    // this field in place of cob7::sequencial(), which serves the records of 400, so their own
    // fields must fill 1 to 320.
    return {321, 6, counter, [](const P& p) { return IntToStr(p.sequence); }};
}

// CodigoCedente goes out twice, at 20 and at 110, with the account number just before the second.
// The closing blanks run from 116 to 320 (116 + 205 = 321), where the sequence number begins.
const record_layout<P> header_net{"999 NETFACTOR header", 326, {
    {   1,  15, fixed("01REMESSA 20101") },
    {  16,   4, blanks },
    {  20,   6, num,   [](const P& p) { return p.item.Cedente.CodigoCedente; } },
    {  26,  40, alfa,  [](const P& p) { return p.item.Cedente.Nome; } },
    {  66,   6, date("ddmmyy"), [](const P& p) { return p.run.DataArquivo; } },
    {  72,  13, blanks },
    {  85,  14, num,   [](const P& p) { return p.item.Cedente.NumeroCPFCGC; } },
    {  99,   3, blanks },
    { 102,   8, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.NumeroConta; } },
    { 110,   6, num,   [](const P& p) { return p.item.Cedente.CodigoCedente; } },
    { 116, 205, blanks },
    sequencial_326(),
}};

// Carries less than the CNAB 400 detail: neither NossoNumero nor interest nor fine is sent, and
// SeuNumero has 10 characters instead of 25. The return gives SeuNumero the same 10 characters,
// though at 117. The discount's date and amount come from the same two helpers as in detalhe_999,
// so here too they are filled or empty together.
const record_layout<P> detalhe_net{"999 NETFACTOR detalhe", 326, {
    {   1,   1, fixed("1") },
    {   2,  21, blanks },
    {  23,  10, alfa,  [](const P& p) { return p.item.SeuNumero; } },
    {  33,  17, blanks },
    {  50,   6, date("ddmmyy"), [](const P& p) { return p.item.DataVencimento; } },
    {  56,  17, cents, [](const P& p) { return p.item.ValorDocumento; } },
    {  73,   3, fixed("01N") },
    {  76,   6, date("ddmmyy"), [](const P& p) { return p.item.DataDocumento; } },
    {  82,   4, fixed("0101") },
    {  86,  15, blanks },
    { 101,   6, date("ddmmyy"), [](const P& p) { return data_desconto(p.item); } },
    { 107,  15, cents, [](const P& p) { return valor_desconto(p.item); } },
    { 122,   2, raw,   [](const P& p) { return cob7::inscricao(p.item.Sacado.TipoInscricao); } },
    { 124,  14, num,   [](const P& p) { return p.item.Sacado.NumeroCPFCGC; } },
    { 138,  10, blanks },
    { 148,  40, alfa,  [](const P& p) { return p.item.Sacado.Nome; } },
    { 188,  40, alfa,  [](const P& p) { return endereco(p.item); } },
    { 228,   8, alfa_zeros, [](const P& p) { return p.item.Sacado.Endereco.CEP(); } },
    { 236,  15, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Cidade; } },
    { 251,   2, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Estado(); } },
    { 253,  68, blanks },
    sequencial_326(),
}};

// The invoice key, cut to its field.
const record_layout<P> chave_net{"999 NETFACTOR chave da nota", 326, {
    {   1,   1, fixed("8") },
    {   2,  20, blanks },
    {  22, 299, alfa,  [](const P& p) { return p.item.NumChaveNfe; } },
    sequencial_326(),
}};

// file_total is fed by the .amount function that GerarRemessaNetFactor gives to the writer, which
// takes ValorDocumento from each title. The total has 17 digits, the same width as the value in a
// single detail.
const record_layout<P> trailer_net{"999 NETFACTOR trailer", 326, {
    {   1,   1, fixed("9") },
    {   2,   5, counter, [](const P& p) { return IntToStr(p.file_items); } },
    {   7,  17, cents, [](const P& p) { return p.file_total; } },
    {  24, 297, blanks },
    sequencial_326(),
}};

}  // namespace

// Picks the writer for the run. The NETFACTOR test has to stay first: such a run is written
// whatever its LayoutArquivo holds, and would otherwise be refused by the layout check.
bool TgbBanco999::GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa)
{
    if (netfactor(ACobranca)) return GerarRemessaNetFactor(ACobranca, Remessa);
    // Thrown before Remessa is touched, so a refused layout leaves the caller's list as it was.
    if (ACobranca.LayoutArquivo != laCNAB400)
        throw std::runtime_error("Layout de arquivo inválido. Diferente de laCNAB400");
    return GerarRemessaCNAB400(ACobranca, Remessa);
}

// No bank check: the titles are the factoring company's.
bool TgbBanco999::GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    Remessa.Clear();
    // Built once, at the first call, and shared by later ones; it is const and holds only layouts
    // and a condition, nothing of the run. Each title gives a detail and, if tem_multa holds, a
    // fine record right after it: two titles, one of them with a fine, give a header, three
    // records and a trailer.
    static const remittance_400<TgbTitulo> arquivo{
        .header = header_999,
        .details = {{detalhe_999}, {multa_999, tem_multa}},
        .trailer = trailer_999,
    };
    arquivo.write(ACobranca, Remessa);
    // The only value returned is true, so a failure can reach the caller only as an exception.
    return true;
}

// Writes one detail for each title, followed by its invoice key record when NumChaveNfe is filled;
// a title without a key gets the detail alone. Unlike the CNAB 400 writer it also supplies
// .amount, from which the trailer's total is made.
bool TgbBanco999::GerarRemessaNetFactor(TgbCobranca& ACobranca, TStringList& Remessa)
{
    Remessa.Clear();
    static const remittance_400<TgbTitulo> arquivo{
        .header = header_net,
        .details = {{detalhe_net}, {chave_net, [](const TgbTitulo& t) { return !t.NumChaveNfe.empty(); }}},
        .trailer = trailer_net,
        .amount = [](const TgbTitulo& t) { return t.ValorDocumento; },
    };
    arquivo.write(ACobranca, Remessa);
    return true;
}

// ---- returns ----

namespace {

// Each text begins with its code.
const std::array<const char*, 46> ocorrencias{
    "02-Entrada Confirmada",
    "03-Entrada Rejeitada",
    "05-Baixa Confirmada",
    "06-Baixa Rejeitada",
    "08-Abatimento Concedido",
    "09-Abatimento Rejeitado",
    "11-Cancelamento do Abatimento Confirmado",
    "12-Cancelamento do Abatimento Rejeitado",
    "14-Prorrogação Confirmada",
    "15-Prorrogação Rejeitada",
    "17-Alteração de Uso da Empresa Confirmada",
    "18-Alteração de Uso da Empresa Rejeitada",
    "20-Alteração do Número Confirmada",
    "21-Alteração do Número Rejeitada",
    "23-Protesto Confirmado",
    "24-Protesto Rejeitado",
    "26-Sustação de Protesto Confirmada",
    "27-Sustação de Protesto Rejeitado",
    "29-Alteração de Outros Dados Confirmada",
    "30-Alteração de Outros Dados Rejeitada",
    "36-Liquidação Normal",
    "37-Liquidação em Cartório",
    "38-Manutenção de Títulos Vencidos",
    "39-Instrução Rejeitada",
    "40-Não Protesto Confirmado",
    "41-Título Enviado ao Cartório",
    "42-Alegações do Sacado",
    "43-Baixa por ter sido Protestado",
    "44-Custas de Protesto",
    "45-Custas de Sustação",
    "46-Custas de Cartório Distribuidor",
    "47-Custas de Edital",
    "48-Tarifa de Instrução",
    "49-Tarifa de Ocorrências",
    "51-Custas de Sustação Judicial",
    "52-Sustado Judicialmente",
    "53-Pagamento com Cheque",
    "55-Débito de Tarifas/Custas",
    "56-Pagamento Cancelado",
    "58-Custas de Irregularidade",
    "61-Confirmação de Recebimento de Instrução de Protesto",
    "62-Confirmação de Recebimento de Instrução de Sustação",
    "63-Instrução Cancelada",
    "72-Baixa por Decurso de Prazo",
    "73-Título Retirado do Cartório",
    "74-Não Protesto Rejeitado",
};

// The motives of a rejected entry (occurrence 3).
const std::array<std::pair<int, const char*>, 30> motivos_entrada{{
    {1, "CEP Inválido"},
    {2, "Estado Inválido"},
    {3, "Título já Baixado"},
    {4, "Título já Liquidado"},
    {5, "CPF ou CNPJ Inválido"},
    {6, "Nosso Número Inválido"},
    {7, "Nosso Número Duplicado"},
    {8, "Valor de Abatimento Inválido"},
    {9, "Título em Cartório"},
    {10, "Registro Duplicado"},
    {11, "Título já Cadastrado"},
    {12, "Código de Ocorrência Inválido"},
    {13, "Valor Inválido"},
    {14, "Data de Vencimento Inválida"},
    {15, "Data de Emissão Inválida"},
    {16, "Dados do Sacado Inválidos"},
    {17, "Dados do Desconto Inválidos"},
    {18, "Prazo de Protesto Inválido"},
    {19, "Protesto Emitido"},
    {20, "Protesto não Permitido"},
    {21, "Dados do Sacador Avalista Inválidos"},
    {22, "Número Inválido"},
    {23, "Título não Cadastrado"},
    {24, "Banco Inválido"},
    {25, "Abatimento + Desconto Maior que o Valor do Título"},
    {26, "Título não Aceito para a Operação"},
    {28, "Sacado Proibido de Operar"},
    {32, "DANFE Inválido"},
    {33, "Homologação de Pré-Impresso não Realizada"},
    {36, "Dados da NFS-e Inválidos"},
}};

// The motives of a rejected instruction (occurrence 39) that are not those of an entry.
const std::array<std::pair<int, const char*>, 5> motivos_instrucao{{
    {12, "Código da Instrução/Ocorrência Inválido"},
    {27, "Instrução não Permitida para a Conta"},
    {30, "Título já Vencido"},
    {31, "Prazo de Prorrogação Inválido"},
    {34, "Instrução não Autorizada pela Agência Bancária"},
}};

// The codes have gaps (26, 28, 32), so the table is searched by code and not indexed. N is deduced
// from the argument, which lets the entry and the instruction tables, of different sizes, share
// the search. A code not in the table gives a null pointer that the caller must test before making
// a string of it.
template <std::size_t N>
const char* motivo(const std::array<std::pair<int, const char*>, N>& tabela, int codigo)
{
    for (const auto& [c, t] : tabela)
        if (c == codigo) return t;
    return nullptr;
}

// Reduces the layout's codes to the types the host knows; several share one type, as 14, 17, 20,
// 26 and 29 all become toRetornoRegistroConfirmado. Codes 52, 53, 56, 63 and 74 have a text in
// ocorrencias but no case here, so they end in toRetornoOutrasOcorrencias together with unknown
// codes. A new code therefore needs thought in both places, and the array size of ocorrencias must
// grow with its list.
TTipoOcorrencia tipo_ocorrencia(int codigo)
{
    switch (codigo) {
    case 2: return toRetornoEntradaTitulo;
    case 3: case 12: case 15: case 18: case 21: case 24: case 27: case 30: case 39: case 42:
        return toRetornoRegistroRecusado;
    case 5: return toRetornoBaixado;
    case 6: return toRetornoComandoRecusado;
    case 8: return toRetornoAbatimentoConcedido;
    case 9: return toRetornoAbatimentoCancelado;
    case 11: return toRetornoRecebimentoInstrucaoCancelarAbatimento;
    case 14: case 17: case 20: case 26: case 29: return toRetornoRegistroConfirmado;
    case 23: return toRetornoProtestado;
    case 36: return toRetornoLiquidado;
    case 37: return toRetornoLiquidadoEmCartorio;
    case 38: return toRetornoManutencaoTituloVencido;
    case 40: return toRetornoProtestoOuSustacaoEstornado;
    case 41: return toRetornoEncaminhadoACartorio;
    case 43: return toRetornoBaixaPorProtesto;
    case 44: case 45: case 46: case 55: case 58: return toRetornoDebitoTarifas;
    case 47: return toRetornoCustasEdital;
    case 48: case 49: case 51: return toRetornoDespesasProtesto;
    case 61: return toRetornoRecebimentoInstrucaoProtestar;
    case 62: return toRetornoRecebimentoInstrucaoSustarProtesto;
    case 72: return toRetornoBaixadoPorDevolucao;
    case 73: return toRetornoRetiradoDeCartorio;
    default: return toRetornoOutrasOcorrencias;
    }
}

// Fills three fields of the title from the same two characters: the code as read, its text and its
// type. Both return layouts use it. It assigns the description anew, so anything to be appended to
// that text, such as the motives, has to come later.
void ler_ocorrencia(TgbTitulo& t, const cut& v)
{
    t.OcorrenciaOriginal = v.text();
    t.DescricaoOcorrenciaOriginal = TgbBanco999::VerificaOcorrencia(t.OcorrenciaOriginal);
    t.TipoOcorrencia = tipo_ocorrencia(cnab::numero_do_codigo(v));
}

// Five motives of two characters; each new one adds its text to the occurrence's.
void ler_motivos(TgbTitulo& t, const cut& v)
{
    // The meaning of a motive depends on the occurrence, which is taken from the title and not
    // from this field. ler_ocorrencia must therefore have run on the same title; otherwise the
    // motives would be looked up under the wrong occurrence.
    const int ocorrencia = cnab::numero_do_codigo(t.OcorrenciaOriginal);
    const std::string_view campo = v.bytes();
    std::string anterior;
    for (std::size_t i = 0; i < 10; i += 2) {
        // substr throws when its start lies past the end of the view. Holding the start at the
        // field's size turns a missing pair into an empty one: with only 4 characters, i = 6
        // becomes 4 and yields nothing.
        const std::string_view par = campo.substr(std::min(i, campo.size()), 2);
        int numero = 0;
        cnab::codigo_numerico(par, numero);  // a blank before a digit is a digit lost
        const std::string grupo = cut(par).trimmed();
        t.MotivoRejeicaoComando = grupo;
        // A blank pair leaves anterior alone, so the same motive on both sides of a gap is still
        // taken as a repeat.
        if (grupo.empty()) continue;
        // Only the last motive seen is compared. Under occurrence 03, "010102" adds " / CEP
        // Inválido" once and then " / Estado Inválido", while "010201" adds the first text twice.
        if (grupo != anterior)
            t.DescricaoOcorrenciaOriginal += " / " + TgbBanco999::VerificaRejeicao(ocorrencia, grupo);
        anterior = grupo;
    }
}

// The entries are not in column order. The occurrence at 109 stands directly before the motives at
// 378 because ler_motivos reads the code and extends the description that ler_ocorrencia sets;
// keep that order when adding fields. The credit date is missing from the table, since it depends
// on two fields: LerRetornoCNAB400 sets it after the read.
const return_layout<TgbTitulo> detalhe_retorno{"999 CNAB 400 retorno detalhe", 400, {
    {   2,   2, [](TgbTitulo& t, const cut& v) { t.Cedente.TipoInscricao = inscricao_lida(v, "01", "02"); } },
    {   4,  14, [](TgbTitulo& t, const cut& v) { t.Cedente.NumeroCPFCGC = v.text(); } },
    { 109,   2, ler_ocorrencia },
    { 378,  10, ler_motivos },
    // A zero field is no date here; the credit date then looks elsewhere.
    { 111,   6, [](TgbTitulo& t, const cut& v) { t.DataOcorrencia = zeros_ou_brancos(v) ? 0 : v.date_ddmmyy(); } },
    { 153,  13, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 228,  13, [](TgbTitulo& t, const cut& v) { t.Valorpagamento = v.cents(); } },
    { 241,  13, [](TgbTitulo& t, const cut& v) { t.ValorDesconto = v.cents(); } },
    { 267,  13, [](TgbTitulo& t, const cut& v) { t.ValorMoraJuros = v.cents(); } },
    { 280,  13, [](TgbTitulo& t, const cut& v) { t.ValorOutrosCreditos = v.cents_trimmed(); } },
    {  38,  25, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    {  63,  17, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    {  24,   6, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.NumeroConta = v.text(); } },
    { 166,   3, [](TgbTitulo& t, const cut& v) { t.LocalPagamento = v.text(); } },
    { 176,  13, [](TgbTitulo& t, const cut& v) { t.ValorDespesaCobranca = v.cents(); } },
}};

// The credit date, else the occurrence's in the 2000s, else none.
TDateTime data_credito(const record& r)
{
    // Takes the occurrence date from the record again, not from t.DataOcorrencia, which was
    // decoded without sempre_20yy. With "000000" at 296 and "150324" at 111 the credit falls on 15
    // March 2024; with zeros or blanks in both the result is 0.
    const cut credito = r.field(296, 6), ocorrida = r.field(111, 6);
    if (!zeros_ou_brancos(credito)) return credito.date_ddmmyy();
    if (!zeros_ou_brancos(ocorrida)) return ocorrida.date_ddmmyy(sempre_20yy);
    return 0;
}

// Shares many columns with detalhe_retorno but not all, so the two tables can't be swapped: the
// payment is at 254 instead of 228, SeuNumero at 117 instead of 38, the collection cost at 293
// instead of 176, and NossoNumero has 15 characters instead of 17. No motives are read, so the
// description stays as ler_ocorrencia wrote it.
const return_layout<TgbTitulo> detalhe_net_retorno{"999 NETFACTOR retorno detalhe", 400, {
    {   2,   2, [](TgbTitulo& t, const cut& v) { t.Cedente.TipoInscricao = inscricao_lida(v, "01", "02"); } },
    {   4,  14, [](TgbTitulo& t, const cut& v) { t.Cedente.NumeroCPFCGC = v.text(); } },
    { 109,   2, ler_ocorrencia },
    { 111,   6, [](TgbTitulo& t, const cut& v) {
          // A zero field is no date, for the occurrence as for the credit: tested before the
          // date is decoded, which refuses zeros.
          t.DataOcorrencia = zeros_ou_brancos(v) ? 0 : v.date_ddmmyy(sempre_20yy);
          // This layout reads no separate credit date, so the title is credited on the day of the
          // occurrence; a missing occurrence date leaves both at 0.
          t.DataCredito = t.DataOcorrencia;
      } },
    { 153,  13, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 254,  13, [](TgbTitulo& t, const cut& v) { t.Valorpagamento = v.cents(); } },
    { 241,  13, [](TgbTitulo& t, const cut& v) { t.ValorDesconto = v.cents(); } },
    { 267,  13, [](TgbTitulo& t, const cut& v) { t.ValorMoraJuros = v.cents(); } },
    { 280,  13, [](TgbTitulo& t, const cut& v) { t.ValorOutrosCreditos = v.cents_trimmed(); } },
    { 117,  10, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    {  63,  15, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    { 293,  13, [](TgbTitulo& t, const cut& v) { t.ValorDespesaCobranca = v.cents(); } },
}};

}  // namespace

// Empties the titles first, so that a file refused later doesn't leave those of an earlier reading
// in the run. NETFACTOR is taken out before retorno_r1, which gets the bank and the CNAB 400
// reader to work with.
bool TgbBanco999::LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    ACobranca.Titulos.Clear();
    if (Retorno.Count() == 0) throw std::runtime_error("O retorno está vazio. Não há dados para processar");
    if (netfactor(ACobranca)) return LerRetornoNetFactor(ACobranca, Retorno);
    return cob7::retorno_r1(ACobranca, Retorno, banco, &LerRetornoCNAB400);
}

// "000" at 77-79 is refused here, though the host takes it for this code.
bool TgbBanco999::LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // The reader is a temporary set up for this one call. The literal is what the header must
    // begin with, the header function keeps the file number from 386, and the detail function is
    // given each record with the title to fill.
    return cob7::leitor_400{
        .banco = banco,
        .literais = {"02RETORNO01FATURIZACAO"},
        .nao_e_retorno = " não é um arquivo de retorno de cobrança",
        .header = [](TgbCobranca& run, const record& h) { run.NumeroArquivo = cnab::inteiro_aparado(h.field(386, 9)); },
        .detalhe = [](const record& r, TgbTitulo& t, const cob7::cabecalho&) {
            detalhe_retorno.read(r, t);
            // A function in the layout sees only its own field, while the credit date may have to
            // fall back on a second one. It is therefore worked out here, from the whole record.
            t.DataCredito = data_credito(r);
        },
    }.read(ACobranca, Retorno);
}

// The company's file is read line by line as it stands, short lines too (a field past the end
// of one is empty, which no amount takes; a field the line ends inside is refused), after its
// structure is checked: the trailer last, details and the records passed over of the kinds the
// layout knows. Its records carry no numbers.
bool TgbBanco999::LerRetornoNetFactor(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // The clearing and the check for an empty file repeat those of LerRetorno, so they also hold
    // when this method is called directly. The check must come before Retorno[0] is read.
    ACobranca.Titulos.Clear();
    if (Retorno.Count() < 1) throw std::runtime_error("O retorno está vazio. Não há dados para processar");
    const record header(Retorno[0], 1);
    if (header.text(1, 19) != "02RETORNO01COBRANCA")
        throw std::runtime_error(ACobranca.NomeArquivo + " não é um arquivo de retorno de cobrança");
    if (header.text(77, 3) != "000")
        throw std::runtime_error("Este não é um retorno de cobrança do banco NET FACTOR");
    ACobranca.DataArquivo = header.field(95, 6).date_ddmmyy(sempre_20yy);
    // No file number is read from this header; the zero keeps the number of an earlier file from
    // staying in the run.
    ACobranca.NumeroArquivo = 0;
    const std::string empresa = header.field(47, 30).trimmed();
    // short_lines::read is what admits lines under 400 characters. campos_inteiros in the loop is
    // its counterpart, for lines that stop in the middle of a field.
    const file_lines f(Retorno, 400, short_lines::read);
    check_structure(f, {.passed_over = other_digits_400, .number_from = 0});
    // Leaves out the header and the last line, which check_structure has just established as the
    // trailer; without that check a detail in last place would be skipped silently. With five
    // lines, i runs from 1 to 3. The record is given i + 1 because lines are counted from 1, as
    // for the header.
    for (int i = 1; i < f.count() - 1; ++i) {
        const record r(Retorno[i], i + 1);
        // The other kinds of record that the structure check lets through end here and create no
        // title.
        if (r.at(1) != '1') continue;
        auto titulo = std::make_unique<TgbTitulo>();  // handed over, never copied
        titulo->Cedente.ContaBancaria.Banco.SetCodigo(banco.codigo);
        titulo->Cedente.Nome = empresa;
        // Has to come before the read, so that a record cut inside a field is refused before
        // values are taken from it. If an exception leaves the loop, the unique_ptr frees the
        // title in progress, while those already appended stay in Titulos.
        campos_inteiros(r, detalhe_net_retorno.view());
        detalhe_net_retorno.read(r, *titulo);
        ACobranca.Titulos.Append(std::move(titulo));
    }
    return true;
}

// Gives the text for a code, with the code itself at its front either way: "02" becomes
// "02-Entrada Confirmada", and "04", which the table lacks, "04-Ocorrência não Prevista". A blank
// code gives an empty text and is never converted to a number.
std::string TgbBanco999::VerificaOcorrencia(std::string_view sOcorrencia)
{
    if (Trim(sOcorrencia).empty()) return {};
    const std::string texto = texto_do_numero(ocorrencias, cnab::numero_do_codigo(sOcorrencia));
    return texto.empty() ? std::string(sOcorrencia) + "-Ocorrência não Prevista" : texto;
}

// Motives have a meaning only under occurrences 3 and 39; under others the result is empty.
// Occurrence 39 borrows the entry table for codes up to 25, except 12, which has its own wording,
// and uses the instruction table above that. So 5 reads "CPF ou CNPJ Inválido" under both, while
// 28 is "Sacado Proibido de Operar" under 3 and " - Outros motivos" under 39.
std::string TgbBanco999::VerificaRejeicao(int iOcorrencia, std::string_view sMotivo)
{
    if (Trim(sMotivo).empty()) return {};
    const int codigo = cnab::numero_do_codigo(TrimRight(sMotivo));
    const char* texto = nullptr;
    if (iOcorrencia == 3)
        texto = motivo(motivos_entrada, codigo);
    else if (iOcorrencia == 39)
        texto = codigo == 12 || codigo > 25 ? motivo(motivos_instrucao, codigo) : motivo(motivos_entrada, codigo);
    else
        return {};
    // A std::string must not be built from a null pointer, so a code that motivo didn't find is
    // replaced by the general text here.
    return texto ? texto : " - Outros motivos";
}

// Publishes only the two methods that choose the layout; the CNAB 400 and NETFACTOR methods are
// reached through them. The published names are plain strings, so renaming a method in C++ does
// not change them.
void register_TgbBanco999()
{
    runtime::RegisterClass<TgbBanco999>("TgbBanco999", {{"GerarRemessa", &TgbBanco999::GerarRemessa},
                                                        {"LerRetorno", &TgbBanco999::LerRetorno}});
}
