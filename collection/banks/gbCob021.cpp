/*
 * Works out the check digits and the bar code free field of bank 021, formats the slip's printed
 * fields, and writes and reads the bank's CNAB 400 files. The free field closes with two digits
 * from the cob021 functions, where the second may change the first; the our-number has a
 * calculation of its own. Both files are described by column tables that GerarRemessa and
 * LerRetorno hand to shared code. While a return is read, the company name and bank code of the
 * header are kept and copied into each title.
 */
#include "collection/banks/gbCob021.h"

#include <string>

#include "collection/banks/gbCob237.h"
#include "collection/host/gbCnab.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

using namespace cnab;
using P = position<TgbTitulo>;

namespace {

// Pads on the left: "123" with n = 8 gives "00000123". The check digits and the free field rely on
// these fixed widths.
std::string zeros_na_frente(const std::string& v, int n)
{
    return PreencherCampo(v, n, false, '0');
}

// Fixes this bank's three codes for remitter and payer alike. The cnab:: prefix is needed because
// this function hides the library's function of the same name.
std::string inscricao(TTipoInscricao t)
{
    return cnab::inscricao(t, "01", "02", "03");
}

// Returns a reference into the title at hand, so the tables read its account without a copy.
const TgbContaBancaria& conta(const P& p)
{
    return p.item.Cedente.ContaBancaria;
}

// The rows cover columns 1 to 400 without a gap. The file date is the run's own, not one taken
// from a title.
const record_layout<P> header{"021 CNAB 400 header", 400, {
    //  from width  format         value
    {   1,  11, fixed("01REMESSA01") },
    {  12,  15, alfa,  [](const P&) { return "COBRANCA"; } },
    {  27,  10, num,   [](const P& p) { return conta(p).NumeroConta; } },
    {  37,   1, alfa,  [](const P& p) { return conta(p).DigitoConta; } },
    {  38,   9, blanks },
    {  47,  30, alfa,  [](const P& p) { return p.item.Cedente.Nome; } },
    {  77,   3, num,   [](const P& p) { return conta(p).Banco.Codigo(); } },
    {  80,   8, alfa,  [](const P& p) { return conta(p).Banco.Nome(); } },
    {  88,   7, blanks },
    {  95,   6, date("ddmmyy"), [](const P& p) { return p.run.DataArquivo; } },
    { 101, 294, blanks },
    { 395,   6, fixed("000001") },
}};

// Movement "01", kind "05" and acceptance "N" are constants, so the title's own values for them
// have no effect on the record. Columns 127 to 129 are fixed zeros, which leaves ten digits for
// the amount, 99999999.99 at most. SeuNumero goes to column 38, and detalhe_retorno reads it back
// from there.
const record_layout<P> detalhe{"021 CNAB 400 detalhe", 400, {
    {   1,   1, fixed("1") },
    {   2,   2, num,   [](const P& p) { return inscricao(p.item.Cedente.TipoInscricao); } },
    {   4,  14, num,   [](const P& p) { return p.item.Cedente.NumeroCPFCGC; } },
    {  18,  10, num,   [](const P& p) { return conta(p).NumeroConta; } },
    {  28,   1, alfa,  [](const P& p) { return conta(p).DigitoConta; } },
    {  29,   9, blanks },
    {  38,  25, alfa,  [](const P& p) { return p.item.SeuNumero; } },
    {  63,   8, num,   [](const P& p) { return p.item.NossoNumero; } },
    {  71,   2, num,   [](const P& p) { return p.item.DigitoNossoNumero(); } },
    {  73,  16, blanks },
    {  89,   4, zeros },
    {  93,  15, blanks },
    { 108,   1, num,   [](const P& p) { return p.item.Carteira; } },
    { 109,   2, fixed("01") },
    { 111,  10, alfa,  [](const P& p) { return p.item.NumeroDocumento; } },
    { 121,   6, date("ddmmyy"), [](const P& p) { return p.item.DataVencimento; } },
    { 127,   3, fixed("000") },
    { 130,  10, cents, [](const P& p) { return p.item.ValorDocumento; } },
    { 140,   3, num,   [](const P& p) { return conta(p).Banco.Codigo(); } },
    { 143,   5, zeros },
    { 148,   2, fixed("05") },
    { 150,   1, fixed("N") },
    { 151,   6, date("ddmmyy"), [](const P& p) { return p.item.DataDocumento; } },
    { 157,   5, fixed("00009") },
    { 162,  12, zeros },
    { 174,   6, blanks },
    { 180,  39, zeros },
    { 219,   2, num,   [](const P& p) { return inscricao(p.item.Sacado.TipoInscricao); } },
    { 221,  14, num,   [](const P& p) { return p.item.Sacado.NumeroCPFCGC; } },
    { 235,  40, alfa,  [](const P& p) { return p.item.Sacado.Nome; } },
    { 275,  40, alfa,  [](const P& p) {
           // The blanks are added even around empty parts and nothing is trimmed: "Rua A", "10"
           // and an empty complement give "Rua A 10 " with a blank at the end.
           const TgbEndereco& e = p.item.Sacado.Endereco;
           return e.Rua + " " + e.Numero + " " + e.Complemento;
       } },
    { 315,  12, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Bairro; } },
    { 327,   8, alfa_zeros, [](const P& p) { return p.item.Sacado.Endereco.CEP(); } },
    { 335,  15, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Cidade; } },
    { 350,   2, num_blanks, [](const P& p) { return p.item.Sacado.Endereco.Estado(); } },
    { 352,  40, alfa,  [](const P& p) {
           // The instructions run together in one text, two blanks after each, and share 40
           // columns. Without instructions the text is empty.
           std::string texto;
           for (int i = 0; i < p.item.Instrucoes.Count(); ++i) texto += p.item.Instrucoes[i] + "  ";
           return texto;
       } },
    { 392,   3, fixed("000") },
    { 395,   6, counter, [](const P& p) { return IntToStr(p.sequence); } },
}};

// The columns match those of the remittance detail for registration, account, SeuNumero and
// our-number. The amount in column 280 is read with cents_trimmed, which allows for blanks around
// the digits.
const return_layout<TgbTitulo> detalhe_retorno{"021 CNAB 400 retorno detalhe", 400, {
    {   2,   2, [](TgbTitulo& t, const cut& v) { t.Cedente.TipoInscricao = inscricao_lida(v, "01", "02"); } },
    {   4,  14, [](TgbTitulo& t, const cut& v) { t.Cedente.NumeroCPFCGC = v.text(); } },
    {  18,  11, [](TgbTitulo& t, const cut& v) {
          // These 11 characters are the remittance's ten-digit account and its check digit, taken
          // as one text. Both fields receive all of it, so the digit is part of NumeroConta after
          // a return has been read.
          t.Cedente.CodigoCedente = v.text();
          t.Cedente.ContaBancaria.NumeroConta = v.text();
      } },
    {  38,  25, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    {  63,   8, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    { 111,   6, [](TgbTitulo& t, const cut& v) { t.DataOcorrencia = v.date_ddmmyy(); } },
    { 153,  13, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 176,  13, [](TgbTitulo& t, const cut& v) { t.ValorDespesaCobranca = v.cents(); } },
    { 189,  13, [](TgbTitulo& t, const cut& v) { t.ValorOutrasDespesas = v.cents(); } },
    { 215,  13, [](TgbTitulo& t, const cut& v) { t.ValorIOF = v.cents(); } },
    { 228,  13, [](TgbTitulo& t, const cut& v) { t.ValorAbatimento = v.cents(); } },
    { 241,  13, [](TgbTitulo& t, const cut& v) { t.ValorDesconto = v.cents(); } },
    { 267,  13, [](TgbTitulo& t, const cut& v) { t.ValorMoraJuros = v.cents(); } },
    { 280,  13, [](TgbTitulo& t, const cut& v) { t.ValorOutrosCreditos = v.cents_trimmed(); } },
}};

}  // namespace

namespace cob021 {

// Modulus 10 from the right with weights 2, 1, 2 and so on. For "18": 8 * 2 = 16 becomes 7, 1 * 1
// = 1, the sum is 8 and the digit 2. The text must hold digits, since each character goes through
// StrToInt.
int CalcularPrimeiroDigito(std::string_view Texto)
{
    int soma = 0, peso = 2;
    for (auto i = Texto.size(); i-- > 0;) {
        int p = StrToInt(std::string(1, Texto[i])) * peso;
        // A product is at most 18, and taking 9 away equals adding its two digits: 16 gives 7,
        // which is 1 + 6.
        if (p > 9) p -= 9;
        soma += p;
        // Switches the weight between 2 and 1.
        peso = 3 - peso;
    }
    // A sum that ends in 0 needs its own case, because 10 - 0 would be two digits long.
    return soma % 10 == 0 ? 0 : 10 - soma % 10;
}

// A remainder of 1 has no digit: the first digit goes up by one and the sum is taken again.
int CalcularSegundoDigito(std::string_view Texto, int& Digito1)
{
    // Digito1 is input and output: the caller must use the value it holds afterwards. With
    // remainder 1 the digit would be 11 - 1 = 10, so the first digit is raised, 9 turning to 0,
    // and the whole sum is taken again with it. Remainder 0 gives 0.
    for (;;) {
        const int r = StrToInt(CalcularModulo11(std::string(Texto) + IntToStr(Digito1), 7, true));
        if (r != 1) return r > 1 ? 11 - r : 0;
        Digito1 = (Digito1 + 1) % 10;
    }
}

std::string CalcularDuploDigito(std::string_view Texto)
{
    int d1 = CalcularPrimeiroDigito(Texto);
    // d1 goes in by reference and may come back changed, so the result is put together in a
    // statement of its own after this call.
    const int d2 = CalcularSegundoDigito(Texto, d1);
    return IntToStr(d1) + IntToStr(d2);
}

}  // namespace cob021

std::string TgbBanco021::CalcularDigitoNossoNumero(const TgbTitulo& ATitulo)
{
    // The eight-digit form is the basis of both digits. The second is taken over nine digits, the
    // number followed by d1, so d1 must be known first. The retry of cob021 plays no part here.
    const std::string n = zeros_na_frente(ATitulo.NossoNumero, 8);
    const std::string d1 = CalcularModulo11(n, 9, false);
    return d1 + CalcularModulo11(n + d1, 10, false);
}

std::string TgbBanco021::GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo)
{
    // Fixed widths 8 + 11 + 1 + 3 make 23 digits, and the two check digits bring the field to 25.
    // A part without its padding would shift those after it.
    const std::string k =
        zeros_na_frente(ATitulo.NossoNumero, 8) + zeros_na_frente(ATitulo.Cedente.ContaBancaria.NumeroConta, 11) + "2" + "021";
    return k + cob021::CalcularDuploDigito(k);
}

void TgbBanco021::FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento)
{
    // The printed numbers use the same widths as the free field, 8 for the our-number and 11 for
    // the remitter's code. The our-number digit is taken from the title through DigitoNossoNumero.
    AAgenciaCodigoCedente = zeros_na_frente(ATitulo.Cedente.ContaBancaria.CodigoAgencia, 4) + "/" +
                            zeros_na_frente(ATitulo.Cedente.CodigoCedente, 11) + "-" + ATitulo.Cedente.DigitoCodigoCedente;
    ANossoNumero = zeros_na_frente(ATitulo.NossoNumero, 8) + "-" + ATitulo.DigitoNossoNumero();
    ACarteira = zeros_na_frente(ATitulo.Carteira, 1);
    // Cleared so that a text the caller's variable held before does not appear on the slip.
    AEspecieDocumento.clear();
}

// CNAB 400 whatever the run's layout: the bank has no other.
bool TgbBanco021::GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // One detail layout for all titles and no false result: a failure shows as an exception.
    cnab400_237::gerar(ACobranca, Remessa, header, {{detalhe}}, codigo, nome);
    return true;
}

bool TgbBanco021::LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // Filled by the header step and copied into the titles by the detail step. Both steps hold
    // references, so the variables must outlive the read call.
    std::string empresa, banco;
    return return_400<TgbTitulo>{
        .checks = cnab400_237::checks(ACobranca, codigo, nome),
        .header = [&](const record& h) {
            empresa = h.field(47, 30).trimmed();
            banco = h.text(77, 3);
            ACobranca.DataArquivo = h.field(95, 6).date_ddmmyy();
            // This bank's return has its file number in columns 101 to 107, a stretch the
            // remittance header leaves blank.
            ACobranca.NumeroArquivo = cnab::inteiro_aparado(h.field(101, 7));
        },
        .variants = {{'1', laCNAB400, [&](const record& r, TgbTitulo& t) {
                          t.Cedente.ContaBancaria.Banco.SetCodigo(banco);
                          t.Cedente.Nome = empresa;
                          detalhe_retorno.read(r, t);
                      }}},
        // Nothing is passed over: a detail whose kind byte was damaged is refused, not lost.
    }.read(ACobranca, Retorno);
}

void register_TgbBanco021()
{
    // The strings are the published names, independent of the C++ spelling. CalcularDuploDigito
    // and the other cob021 functions are not published.
    runtime::RegisterClass<TgbBanco021>(
        "TgbBanco021", {{"GetNomeBanco", &TgbBanco021::GetNomeBanco},
                        {"GetCampoLivreCodigoBarra", &TgbBanco021::GetCampoLivreCodigoBarra},
                        {"CalcularDigitoNossoNumero", &TgbBanco021::CalcularDigitoNossoNumero},
                        {"FormatarBoleto", &TgbBanco021::FormatarBoleto},
                        {"LerRetorno", &TgbBanco021::LerRetorno},
                        {"GerarRemessa", &TgbBanco021::GerarRemessa}});
}
