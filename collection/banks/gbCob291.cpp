/*
 * Holds bank 291's slip rules, its CNAB 400 remittance and the reader of its return. The
 * remittance is described by tables of position, width and format that cob7::gerar_400 turns into
 * records. In the return, the header is checked first and its values are kept in a local struct,
 * from which each detail record completes its title. The occurrence code of a detail then gives
 * both a text and a type, through two separate tables.
 */
#include "collection/banks/gbCob291.h"

#include <array>
#include <stdexcept>

#include "runtime/format.h"
#include "runtime/strutils.h"

using namespace cnab;
using cob7::P;

std::string TgbBanco291::CalcularDigitoNossoNumero(const TgbTitulo& ATitulo)
{
    // The digit is taken over the number padded to 7 with zeros, so 123 is computed as 0000123,
    // the same form FormatarBoleto prints.
    return CalcularModulo11(PreencherCampo(ATitulo.NossoNumero, 7, false, '0'), 9, false);
}

std::string TgbBanco291::GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo)
{
    // The parts add up to the 25 digits of a barcode's free field: 3 + 7 + 13 + 2. Agency 12,
    // beneficiary 3456 and our-number 789 give 012, 0003456, 0000000000789 and 17. A change of one
    // width must be made up in another.
    return PreencherCampo(ATitulo.Cedente.ContaBancaria.CodigoAgencia, 3, false, '0') +
           PreencherCampo(ATitulo.Cedente.CodigoCedente, 7, false, '0') +
           PreencherCampo(ATitulo.NossoNumero, 13, false, '0') + "17";
}

void TgbBanco291::FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento)
{
    // Agency 12, beneficiary 3456 and digit 7 print as 012/003456-7; the code is padded to 6 here,
    // not to the 7 of the free field.
    AAgenciaCodigoCedente = PreencherCampo(ATitulo.Cedente.ContaBancaria.CodigoAgencia, 3, false, '0') + "/" +
                            PreencherCampo(ATitulo.Cedente.CodigoCedente, 6, false, '0') + "-" +
                            ATitulo.Cedente.DigitoCodigoCedente;
    ANossoNumero = PreencherCampo(ATitulo.NossoNumero, 7, false, '0') + "-" + ATitulo.DigitoNossoNumero();
    ACarteira = PreencherCampo(ATitulo.Carteira, 3, true, ' ');
    // Emptied so that no earlier value in the caller's string reaches the slip.
    AEspecieDocumento.clear();
}

// ---- remittance ----

namespace {

std::string inscricao(TTipoInscricao t)
{
    // The cnab:: prefix is needed: without it the name finds this one-argument function first,
    // which hides the one with the codes.
    return cnab::inscricao(t, "01", "02", "99");
}

// The rows run without a gap from 1 to 394, which leaves 395-400 for the record number. A row that
// changes width must be balanced by its neighbours to keep the 400 columns.
const record_layout<P> header_291{"291 CNAB 400 header", 400, {
    //  from width  format         value
    {   1,   2, fixed("01") },
    {   3,  24, alfa,  [](const P&) { return "Bordero Escritural"; } },
    {  27,  10, blanks },
    {  37,  10, zeros },
    {  47,  30, alfa,  [](const P& p) { return p.item.Cedente.Nome; } },
    {  77,   3, fixed("291") },
    {  80,  15, alfa,  [](const P&) { return "Redfactor"; } },
    {  95,   6, date("ddmmyy"), [](const P& p) { return p.item.DataProcessamento; } },
    { 101, 288, blanks },
    { 389,   6, counter, [](const P& p) { return IntToStr(p.run.NumeroArquivo); } },
    cob7::sequencial(),
}};

// No movement, kind or acceptance code: the bank's form has none.
const record_layout<P> detalhe_291{"291 CNAB 400 detalhe", 400, juntar<P>({{
    {   1,   1, fixed("1") },
    {   2,   2, num,   [](const P& p) { return inscricao(p.item.Cedente.TipoInscricao); } },
    {   4,  14, num,   [](const P& p) { return p.item.Cedente.NumeroCPFCGC; } },
    {  18,  20, blanks },
    {  38,  25, alfa,  [](const P& p) { return p.item.SeuNumero; } },
    {  63,  48, blanks },
    { 111,  10, alfa,  [](const P& p) { return p.item.NumeroDocumento; } },
    { 121,   6, date("ddmmyy"), [](const P& p) { return p.item.DataVencimento; } },
    { 127,  13, cents, [](const P& p) { return p.item.ValorDocumento; } },
    { 140,   8, blanks },
    { 148,   2, fixed("01") },
    { 150,   1, blanks },
    { 151,   6, date("ddmmyy"), [](const P& p) { return p.item.DataDocumento; } },
    { 157,  23, blanks },
    { 180,  13, cents, [](const P& p) { return p.item.ValorDesconto; } },
    { 193,  26, blanks },
    { 219,   2, num,   [](const P& p) { return inscricao(p.item.Sacado.TipoInscricao); } },
    { 221,  14, num,   [](const P& p) { return p.item.Sacado.NumeroCPFCGC; } },
}, cob7::endereco_sacado(), {
    { 352,  43, blanks },
    cob7::sequencial(),
}})};

const record_layout<P> trailer_291{"291 CNAB 400 trailer", 400, cob7::trailer()};

}  // namespace

bool TgbBanco291::GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    cob7::gerar_400(ACobranca, Remessa, banco, header_291, {{detalhe_291}}, trailer_291);
    // The only result is true, so a failure can reach the caller only as an exception.
    return true;
}

// ---- return ----

namespace {

// The size must follow the list: with a text taken out and 24 left as it is, the last element
// would be a null pointer.
const std::array<const char*, 24> ocorrencias{
    "02-Entrada Confirmada",
    "03-Entrada Rejeitada",
    "06-Liquidação Normal",
    "08-Liquidação em Cartório",
    "09-Baixado Automaticamente (Condição de cadastro)",
    "10-Baixado conf. Instrução",
    "11-Títulos em Ser (posição mensal da carteira)",
    "12-Abatimento concedido",
    "13-Abatimento cancelado",
    "14-Vencimento alterado",
    "15-Protesto confirmado",
    "20-Sustação de protesto confirmada",
    "28-Debito de Custas Cartorárias",
    "30-Alteração de outros dados rejeitados",
    "33-Confirmação de Pedido de Alteração de  outros dados",
    "52-Pedido de baixa rejeitado",
    "54-Instrução de abatimento rejeitada",
    "55-Cancelamento de abatimento rejeitado",
    "56-Alteração de vencimento rejeitada",
    "59-Protesto rejeitado",
    "68-Sustação de protesto rejeitado",
    "69-Instrução em processamento",
    "90-Transferência de Carteira",
    "91-Título Protestado",
};

// Takes the code as a number, so leading zeros play no part: 039 is case 39 and gives
// toRetornoBaixado. A code not listed, such as 2, is no error but toRetornoOutrasOcorrencias, even
// where the text table knows it.
TTipoOcorrencia tipo_ocorrencia(int codigo)
{
    switch (codigo) {
    case 39: case 49: case 59: case 390: case 490: case 590: case 596: case 597: return toRetornoBaixado;
    case 253: case 254: case 263: case 264: return toRetornoLiquidado;
    case 255: case 265: return toRetornoLiquidadoEmCartorio;
    case 389: return toRetornoBaixadoPorDevolucao;
    default: return toRetornoOutrasOcorrencias;
    }
}

// The rows read separate columns, so their order is free, as with 117 standing before 111. The
// single date at 111-116 serves as both occurrence date and credit date.
const return_layout<TgbTitulo> detalhe_retorno{"291 CNAB 400 retorno detalhe", 400, {
    {   2,   2, [](TgbTitulo& t, const cut& v) { t.Cedente.TipoInscricao = inscricao_lida(v, "01", "02"); } },
    {   4,  14, [](TgbTitulo& t, const cut& v) { t.Cedente.NumeroCPFCGC = v.text(); } },
    {  38,  25, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    { 117,  10, [](TgbTitulo& t, const cut& v) { t.NumeroDocumento = v.text(); } },
    { 111,   6, [](TgbTitulo& t, const cut& v) { t.DataOcorrencia = t.DataCredito = v.date_ddmmyy(); } },
    { 153,  13, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 254,  13, [](TgbTitulo& t, const cut& v) { t.Valorpagamento = v.cents(); } },
    { 127,  15, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    // A code of three blanks is no number: the conversion error.
    { 108,   3, [](TgbTitulo& t, const cut& v) {
          // Stored before the next statement, which looks up the description from this field.
          t.OcorrenciaOriginal = v.text();
          t.DescricaoOcorrenciaOriginal = TgbBanco291::VerificaOcorrenciaOriginal(t.OcorrenciaOriginal);
          t.TipoOcorrencia = tipo_ocorrencia(cnab::numero_do_codigo(v));
      } },
}};

}  // namespace

// The bank code is not checked: whatever stands at 77-79 is every title's bank.
// A record of another kind among the details is refused, not passed over: it would drop a title.
bool TgbBanco291::LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // Filled by the header function and read by the detail function, both of which hold it by
    // reference; it has to outlive the read call below.
    cob7::cabecalho c;
    return return_400<TgbTitulo>{
        .header = [&](const record& h) {
            // The first 19 characters must match exactly, and the check precedes the assignments,
            // so a refused file leaves the run's date and number untouched here.
            if (h.text(1, 19) != "02RETORNO01COBRANCA")
                throw std::runtime_error(ACobranca.NomeArquivo +
                                         " não é um arquivo de retorno de cobrança com layout CNAB400");
            c.nome = h.field(47, 30).trimmed();
            c.banco = h.text(77, 3);
            ACobranca.DataArquivo = h.field(95, 6).date_ddmmyy();
            ACobranca.NumeroArquivo = cnab::inteiro_aparado(h.field(395, 6));
        },
        .variants = {{'1', laCNAB400, [&](const record& r, TgbTitulo& t) {
                          // The detail layout reads neither the beneficiary's name nor the bank,
                          // so both are copied from the header into every title.
                          t.Cedente.Nome = c.nome;
                          t.Cedente.ContaBancaria.Banco.SetCodigo(c.banco);
                          detalhe_retorno.read(r, t);
                      }}},
        .passed_over = "5",
    }.read(ACobranca, Retorno);
}

std::string TgbBanco291::VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal)
{
    return texto_do_codigo_lido(ocorrencias, sOcorrenciaOriginal);
}

void register_TgbBanco291()
{
    cob7::registrar<TgbBanco291>("TgbBanco291");
}
