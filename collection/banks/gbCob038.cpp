/*
 * Works out, from a title alone, the our-number check digit, the bar code's free field and the
 * printed texts for the slips of banks 038, 151 and 244. Most values pass through num, which pads
 * with zeros to a fixed width, and both the digit sums and the free-field lengths rest on those
 * widths. The free fields and printed texts ask the title for its digit through
 * DigitoNossoNumero() instead of calling CalcularDigitoNossoNumero themselves. Nothing is kept
 * between calls, so the methods can run in any order.
 */
#include "collection/banks/gbCob038.h"

#include <stdexcept>
#include <string>

#include "runtime/format.h"
#include "runtime/strutils.h"

namespace {

std::string num(const std::string& v, int n)
{
    return PreencherCampo(v, n, false, '0');
}

std::string alfa(const std::string& v, int n)
{
    return PreencherCampo(v, n, true, ' ');
}

// Agency and beneficiary code, our-number and wallet, as banks 151 and 244 print them.
void impresso_151(const TgbTitulo& t, std::string& agencia, std::string& nosso, std::string& carteira)
{
    // Agency 12, code 345 and digit 6 come out as "0012.00000000345.6"; the digit is appended just
    // as the beneficiary has it, with no padding.
    agencia = num(t.Cedente.ContaBancaria.CodigoAgencia, 4) + "." + num(t.Cedente.CodigoCedente, 11) + "." +
              t.Cedente.DigitoCodigoCedente;
    nosso = num(t.NossoNumero, 10) + "." + t.DigitoNossoNumero();
    carteira = alfa(t.Carteira, 2);
}

}  // namespace

// ---- 038 ----

std::string TgbBanco038::CalcularDigitoNossoNumero(const TgbTitulo& ATitulo)
{
    // Eleven positions, the same width the free field and the printed number use, so the digit
    // covers exactly the digits shown beside it.
    return CalcularModulo11(num(ATitulo.NossoNumero, 11), 9, false);
}

std::string TgbBanco038::GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo)
{
    const TgbContaBancaria& c = ATitulo.Cedente.ContaBancaria;
    // The widths add up to the 25 digits a bar code's free field must have: 1 + 3 + 6 + 1 + 11 + 1
    // + 2. Widening one part means narrowing another.
    return std::string("1")
        .append(num(c.CodigoAgencia, 3))
        .append(num(c.NumeroConta, 6))
        .append(num(c.DigitoConta, 1))
        .append(num(ATitulo.NossoNumero, 11))
        .append(num(ATitulo.DigitoNossoNumero(), 1))
        .append("00");
}

void TgbBanco038::FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento)
{
    const TgbContaBancaria& c = ATitulo.Cedente.ContaBancaria;
    AAgenciaCodigoCedente = num(c.CodigoAgencia, 3) + "/" + num(c.NumeroConta, 6) + "-" + c.DigitoConta;
    ANossoNumero = num(ATitulo.NossoNumero, 11) + "-" + ATitulo.DigitoNossoNumero();
    ACarteira = alfa(ATitulo.Carteira, 3);
    // Cleared so that text already in the caller's string is not taken for this title's document
    // type.
    AEspecieDocumento.clear();
}

void register_TgbBanco038()
{
    TgbBanco038::registrar("TgbBanco038");
}

// ---- 151 ----

std::string TgbBanco151::CalcularDigitoNossoNumero(const TgbTitulo& ATitulo)
{
    // One weight for each digit of base. The cycle 3, 1, 9, 7 runs over the 14 digits of agency,
    // account and account digit, then starts again at 3 for the nine digits of the our-number,
    // which is why "31" is followed by "3197" in the middle.
    static const std::string pesos = "31973197319731319731973";
    const TgbContaBancaria& c = ATitulo.Cedente.ContaBancaria;
    const std::string base = num(c.CodigoAgencia, 4) + num(c.NumeroConta, 9) + num(c.DigitoConta, 1) +
                             num(ATitulo.NossoNumero, 9);
    int soma = 0;
    // The loop is bounded by the weights, so base has to keep its 4 + 9 + 1 + 9 = 23 digits.
    for (std::size_t i = 0; i < pesos.size(); ++i)
        soma += StrToInt(base.substr(i, 1)) * (pesos[i] - '0');
    // Agency 1, account 0, account digit 0 and our-number 13 give 1*7 + 1*7 + 3*3 = 23, so the
    // digit is 10 - 3 = 7. A multiple of ten is handled apart because 10 - 0 would give two
    // characters.
    return soma % 10 == 0 ? std::string("0") : IntToStr(10 - soma % 10);
}

std::string TgbBanco151::GetCampoLivreCodigoBarra(const TgbTitulo&)
{
    // Refuses whatever the title holds, while the check digit and the printed fields of this bank
    // still work without a bar code.
    throw std::runtime_error(
        Format("Geração de boleto bancário não está disponível para o banco %s - %s", {codigo, nome}));
}

void TgbBanco151::FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento)
{
    impresso_151(ATitulo, AAgenciaCodigoCedente, ANossoNumero, ACarteira);
    switch (ATitulo.EspecieDocumento) {
    case edAluguel: AEspecieDocumento = "AL"; break;
    case edApoliceSeguro: AEspecieDocumento = "AP"; break;
    case edContribuicaoConfederativa: AEspecieDocumento = "CC"; break;
    case edDuplicataMercantil: AEspecieDocumento = "DM"; break;
    case edDuplicataRural: AEspecieDocumento = "DR"; break;
    case edDuplicataServico: AEspecieDocumento = "DS"; break;
    case edFatura: AEspecieDocumento = "FT"; break;
    case edLetraCambio: AEspecieDocumento = "LC"; break;
    case edNotaDebito: AEspecieDocumento = "ND"; break;
    case edNotaPromissoria: AEspecieDocumento = "NP"; break;
    case edNotaPromissoriaRural: AEspecieDocumento = "NPR"; break;
    case edNotaSeguro: AEspecieDocumento = "NS"; break;
    case edRecibo: AEspecieDocumento = "RC"; break;
    case edTriplicataMercantil: AEspecieDocumento = "TM"; break;
    case edTriplicataServico: AEspecieDocumento = "TS"; break;
    default: AEspecieDocumento.clear();
    }
}

void register_TgbBanco151()
{
    TgbBanco151::registrar("TgbBanco151");
}

// ---- 244 ----

std::string TgbBanco244::CalcularDigitoNossoNumero(const TgbTitulo& ATitulo)
{
    return CalcularModulo11(num(ATitulo.NossoNumero, 6), 7, false);
}

std::string TgbBanco244::GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo)
{
    // Padded before the comparison below, so the wallet is tested in the same two-digit form that
    // goes into the field.
    const std::string carteira = num(ATitulo.Carteira, 2);
    // Both forms of the tail are 13 digits long, either the title's own number or 9 + 1 + 3, so
    // the total stays 3 + 6 + 1 + 2 + 13 = 25 with wallet 80 as with the others.
    return num(ATitulo.Cedente.ContaBancaria.CodigoAgencia, 3) + num(ATitulo.Cedente.CodigoCedente, 6) +
           num(ATitulo.Cedente.DigitoCodigoCedente, 1) + carteira +
           (carteira == "80" ? num(ATitulo.SeuNumero, 13)
                             : num(ATitulo.NossoNumero, 9) + num(ATitulo.DigitoNossoNumero(), 1) + "000");
}

void TgbBanco244::FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento)
{
    impresso_151(ATitulo, AAgenciaCodigoCedente, ANossoNumero, ACarteira);
    // Several kinds share one code, and a kind without a case prints nothing instead of borrowing
    // a code that means something else.
    switch (ATitulo.EspecieDocumento) {
    case edDuplicataMercantil:
    case edDuplicataMercantialIndicacao:
    case edDuplicataRural:
    case edDuplicataServico:
    case edDuplicataServicoIndicacao: AEspecieDocumento = "01"; break;
    case edNotaPromissoria:
    case edNotaPromissoriaRural: AEspecieDocumento = "02"; break;
    case edNotaSeguro: AEspecieDocumento = "03"; break;
    case edRecibo: AEspecieDocumento = "05"; break;
    default: AEspecieDocumento.clear();
    }
}

void register_TgbBanco244()
{
    TgbBanco244::registrar("TgbBanco244");
}
