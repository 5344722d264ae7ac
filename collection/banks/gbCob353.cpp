/*
 * Produces the slip data of bank 353 and carries its titles to and from files of 400-character
 * lines. The slip functions build on three padding helpers, so that bar code, check digit and
 * printed number agree on widths. A remittance is described by tables of positions that
 * cob7::gerar_400 writes, the detail table being cob320's with this bank's differences. A return
 * is read through another table, joined from cob320's fields and this bank's own, and its
 * occurrence types come from the mapping of gbCob745. A change in either shared source therefore
 * reaches this bank too.
 */
#include "collection/banks/gbCob353.h"

#include <array>

#include "collection/banks/gbCob320.h"
#include "collection/banks/gbCob745.h"
#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

using namespace cnab;
using cob7::P;

namespace {

std::string agencia(const TgbTitulo& t)
{
    return PreencherCampo(t.Cedente.ContaBancaria.CodigoAgencia, 4, false, '0');
}

// Holds the account without its check digit; the slip adds DigitoConta itself, and the free field
// leaves it out.
std::string conta(const TgbTitulo& t)
{
    return PreencherCampo(t.Cedente.ContaBancaria.NumeroConta, 8, false, '0');
}

// The check digit, the free field and the printed number all take these seven digits, so another
// width here would alter all three.
std::string numero(const TgbTitulo& t)
{
    return PreencherCampo(t.NossoNumero, 7, false, '0');
}

}  // namespace

std::string TgbBanco353::CalcularDigitoNossoNumero(const TgbTitulo& ATitulo)
{
    return CalcularModulo11(numero(ATitulo), 9, false);
}

std::string TgbBanco353::GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo)
{
    // Widths 4 + 8 + 7 + 1 and five zeros make the 25 positions of the free field. Padding the
    // digit to one character keeps that length even when the digit is empty.
    return agencia(ATitulo) + conta(ATitulo) + numero(ATitulo) +
           PreencherCampo(ATitulo.DigitoNossoNumero(), 1, true, ' ') + "00000";
}

void TgbBanco353::FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento)
{
    // Agency 123, account 4567 and digit 8 print as 0123/00004567-8.
    AAgenciaCodigoCedente = agencia(ATitulo) + "/" + conta(ATitulo) + "-" + ATitulo.Cedente.ContaBancaria.DigitoConta;
    ANossoNumero = numero(ATitulo) + "-" + ATitulo.DigitoNossoNumero();
    ACarteira = PreencherCampo(ATitulo.Carteira, 3, true, ' ');
    // This bank's slip gets no species text, and clearing removes whatever the caller's string
    // held.
    AEspecieDocumento.clear();
}

// ---- remittance ----

namespace {

// A type without a case gives an empty text, not an exception, and the num format of positions
// 109-110 then decides what is written.
std::string ocorrencia(TTipoOcorrencia t)
{
    switch (t) {
    case toRemessaRegistrar: return "01";
    case toRemessaBaixar: return "02";
    case toRemessaConcederAbatimento: return "04";
    case toRemessaCancelarAbatimento: return "05";
    case toRemessaAlterarVencimento: return "06";
    case toRemessaAlterarNumeroControle: return "07";
    case toRemessaProtestar: return "09";
    default: return {};
    }
}

// Species outside the five cases, such as edNotaSeguro, give an empty text in the same way as
// ocorrencia does.
std::string especie(TEspecieDocumento e)
{
    switch (e) {
    case edDuplicataMercantil: return "01";
    case edNotaPromissoria: return "02";
    case edApoliceSeguro: return "03";
    case edRecibo: return "05";
    case edDuplicataServico: return "06";
    default: return {};
    }
}

// The entries follow one another without a gap up to position 400: the blanks from 117 run 275
// positions, to 391, just before the file number at 392. A changed width therefore moves every
// later start. Agency, account and their digits stand at 27-38, one position further right than in
// the detail line.
const record_layout<P> header_353{"353 CNAB 400 header", 400, {
    //  from width  format         value
    {   1,  11, fixed("01REMESSA01") },
    {  12,  15, alfa,  [](const P&) { return "COBRANCA"; } },
    {  27,   3, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  30,   1, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoAgencia; } },
    {  31,   7, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.NumeroConta; } },
    {  38,   1, alfa,  [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoConta; } },
    {  39,   8, alfa,  [](const P& p) { return p.item.Cedente.CodigoCedente; } },
    {  47,  30, alfa,  [](const P& p) { return p.item.Cedente.Nome; } },
    {  77,   3, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.Banco.Codigo(); } },
    {  80,  15, alfa,  [](const P&) { return "SANTANDER"; } },
    {  95,   6, date("ddmmyy"), [](const P& p) { return p.item.DataProcessamento; } },
    { 101,  16, zeros },
    { 117, 275, blanks },
    { 392,   3, num,   [](const P& p) { return IntToStr(p.run.NumeroArquivo); } },
    { 395,   6, fixed("000001") },
}};

// The agency and account take 18-37, eight zeros before them, where the bank's return has them.
const record_layout<P> detalhe_353{"353 CNAB 400 detalhe", 400, com_diferencas(cob320::detalhe(), {
    {  18,   8, zeros },
    {  26,   3, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  29,   1, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoAgencia; } },
    {  30,   7, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.NumeroConta; } },
    {  37,   1, alfa,  [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoConta; } },
    {  71,   6, zeros },
    {  77,   1, blanks },
    {  78,   1, fixed("0") },
    {  79,  19, zeros },
    {  98,   4, blanks },
    { 102,   6, zeros },
    { 109,   2, num,   [](const P& p) { return ocorrencia(p.item.TipoOcorrencia); } },
    { 148,   2, num,   [](const P& p) { return especie(p.item.EspecieDocumento); } },
    { 157,   4, zeros },
    { 392,   2, fixed("00") },
    { 394,   1, blanks },
})};

// The total in whole currency units, as the bank takes it.
const record_layout<P> trailer_353{"353 CNAB 400 trailer", 400, {
    {   1,   1, fixed("9") },
    {   2,   8, counter, [](const P& p) { return IntToStr(p.file_items); } },
    {  10,  15, raw,   [](const P& p) {
           Currency total;
           // Sums over all titles of the run here, independently of any total the writer keeps.
           for (int i = 0; i < p.run.Titulos.Count(); ++i) total += p.run.Titulos[i].ValorDocumento;
           // The mask has no decimal places and as many zeros as the field is wide, so raw can
           // take it unchanged. Titles of 100.00 and 150.00 give 000000000000250, where a field in
           // cents would end in 25000.
           return FormatCurr("000000000000000", total);
       } },
    {  25, 370, zeros },
    cob7::sequencial(),
}};

}  // namespace

bool TgbBanco353::GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // One detail layout is passed, so a title has a single kind of line. Nothing is tested
    // afterwards: a failure can reach the caller only as an exception, never as false.
    cob7::gerar_400(ACobranca, Remessa, banco, header_353, {{detalhe_353}}, trailer_353);
    return true;
}

// ---- return ----

namespace {

// Each text begins with its code.
const std::array<const char*, 15> ocorrencias{
    "01-TÍTULO NÃO EXISTE",
    "02-ENTRADA TÍT. CONFIRMADA",
    "03-ENTRADA TÍT. REJEITADA",
    "06-LIQUIDAÇÃO",
    "07-LIQUIDAÇÃO POR CONTA",
    "08-LIQUIDAÇÃO POR SALDO",
    "09-BAIXA AUTOMÁTICA",
    "10-TÍT. BAIX. CONF. INSTRUÇÃO",
    "11-EM SER",
    "12-ABATIMENTO CONCEDIDO",
    "13-ABATIMENTO CANCELADO",
    "14-PRORROGAÇÃO DE VENCIMENTO",
    "15-CONFIRMAÇÃO DE PROTESTO",
    "16-TÍT. JÁ BAIXADO/LIQUIDADO",
    "17-LIQUIDADO EM CARTÓRIO",
};

// The entries are joined to cob320's fields and are not in order of position. The last one sets
// three members from the same two characters, so code, text and type can't disagree about which
// occurrence was read.
const return_layout<TgbTitulo> detalhe_retorno{"353 CNAB 400 retorno detalhe", 400, juntar<TgbTitulo>({cob320::retorno(), {
    { 169,   4, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.CodigoAgencia = v.text(); } },
    { 173,   1, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.DigitoConta = v.text(); } },
    {  63,   8, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    { 280,  13, [](TgbTitulo& t, const cut& v) { t.ValorOutrosCreditos = v.cents_trimmed(); } },
    { 109,   2, [](TgbTitulo& t, const cut& v) {
          t.OcorrenciaOriginal = v.text();
          t.DescricaoOcorrenciaOriginal = TgbBanco353::VerificaOcorrenciaOriginal(t.OcorrenciaOriginal);
          // The type comes from the number of the code, while the text above is looked up in this
          // file's own table; a new code may need an entry in both places.
          t.TipoOcorrencia = tipo_ocorrencia_745(cnab::numero_do_codigo(v));
      } },
}})};

}  // namespace

bool TgbBanco353::LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // The file number is read from 392-394, the positions where header_353 writes it.
    return cob7::leitor_400{
        .banco = banco,
        .header = [](TgbCobranca& run, const record& h) { run.NumeroArquivo = cnab::inteiro_aparado(h.field(392, 3)); },
        .detalhe = [](const record& r, TgbTitulo& t, const cob7::cabecalho&) { detalhe_retorno.read(r, t); },
    }.read(ACobranca, Retorno);
}

std::string TgbBanco353::VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal)
{
    // The lookup goes by the code that begins each text, because the list has gaps: 06 stands at
    // index 3, right after 03.
    return texto_do_codigo_lido(ocorrencias, sOcorrenciaOriginal);
}

void register_TgbBanco353()
{
    using B = TgbBanco353;
    // The operations the bank publishes besides those every bank has.
    cob7::registrar<B>("TgbBanco353", {{"GerarRemessaCNAB400", &B::GerarRemessaCNAB400},
                                       {"LerRetornoCNAB400", &B::LerRetornoCNAB400},
                                       {"VerificaOcorrenciaOriginal", &B::VerificaOcorrenciaOriginal}});
}
