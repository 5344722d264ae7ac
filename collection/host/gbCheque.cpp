// The cheque's two lines: the CMC7 line at its foot and the first line at its top.

#include "collection/host/gbCobranca.h"
#include "runtime/strutils.h"

namespace {

// The first Largura positions of Texto as Largura digits: each digit in its order, and a "0" in
// front for each other character or position past the end ("1-2" as 3 gives "012").
std::string digitos_cmc7(std::string_view texto, int largura)
{
    const std::u32string chars = runtime::utf8_decode(texto);
    std::string digitos;
    int zeros = 0;
    for (int i = 0; i < largura; ++i) {
        const char32_t c = i < static_cast<int>(chars.size()) ? chars[i] : U' ';
        if (c >= U'0' && c <= U'9')
            digitos += static_cast<char>(c);
        else
            ++zeros;
    }
    return std::string(zeros, '0') + digitos;
}

std::string posicoes(std::string_view linha, int de, int quantos)
{
    return Copy(linha, de, quantos);
}

}  // namespace

std::string CalcularDigitoCMC7(std::string_view Campo, bool PesoDoisNoImpar)
{
    const std::u32string chars = runtime::utf8_decode(Campo);
    int soma = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        if (c < U'0' || c > U'9') continue;  // keeps its position, adds nothing
        const bool impar = (i + 1) % 2 == 1;
        const int peso = impar == PesoDoisNoImpar ? 2 : 1;
        const int produto = static_cast<int>(c - U'0') * peso;
        soma += produto / 10 + produto % 10;
    }
    return std::to_string((10 - soma % 10) % 10);
}

std::string CalcularDigitoLinha1Cheque(std::string_view Campo)
{
    const std::string digitos = ExtrairDigitos(Campo);
    long long soma = 0;
    int peso = 2;
    for (auto it = digitos.rbegin(); it != digitos.rend(); ++it, ++peso)
        soma += static_cast<long long>(*it - '0') * peso;
    return std::to_string((soma * 10) % 11 % 10);
}

std::string MontarCMC7Cheque(std::string_view Banco, std::string_view Agencia,
                             std::string_view Conta, std::string_view Tipo,
                             std::string_view Compe, std::string_view Numero)
{
    const std::string banco = digitos_cmc7(Banco, 3);
    const std::string agencia = digitos_cmc7(Agencia, 4);
    const std::string conta = digitos_cmc7(Conta, 10);
    const std::string numero = digitos_cmc7(Numero, 6);
    const std::string compe = digitos_cmc7(Compe, 3);
    const std::string tipo(Tipo);
    const std::string c2 = CalcularDigitoCMC7(compe + numero + tipo);
    const std::string c1 = CalcularDigitoCMC7(banco + agencia, true);
    const std::string c3 = CalcularDigitoCMC7(conta);
    return "X" + banco + agencia + c2 + "X" + compe + numero + tipo + "X" + c1 + conta + c3 + "X";
}

bool ValidarCMC7Cheque(std::string_view Linha)
{
    return posicoes(Linha, 9, 1) == CalcularDigitoCMC7(posicoes(Linha, 11, 10)) &&
           posicoes(Linha, 22, 1) == CalcularDigitoCMC7(posicoes(Linha, 2, 7), true) &&
           posicoes(Linha, 33, 1) == CalcularDigitoCMC7(posicoes(Linha, 23, 10));
}

std::string MontarLinha1Cheque(std::string_view Banco, std::string_view Agencia,
                               std::string_view Conta, std::string_view Numero,
                               std::string_view Compe)
{
    const std::string banco_agencia =
        PreencherCampo(Banco, 3, false, '0') + PreencherCampo(Agencia, 4, false, '0');
    const std::string conta = PreencherCampo(Conta, 10, false, '0');
    const std::string numero = PreencherCampo(Numero, 6, false, '0');
    // Each digit over the positions it guards in the line, as the reader checks it: over the
    // parts as given, a short bank or agency weighs its digits differently and the line is
    // refused.
    return PreencherCampo(Compe, 3, false, '0') + banco_agencia +
           CalcularDigitoLinha1Cheque(banco_agencia) + conta + CalcularDigitoLinha1Cheque(conta) +
           numero + CalcularDigitoLinha1Cheque(numero);
}

bool ValidarLinha1Cheque(std::string_view Linha)
{
    if (Length(Linha) != 29) return false;
    return posicoes(Linha, 11, 1) == CalcularDigitoLinha1Cheque(posicoes(Linha, 4, 7)) &&
           posicoes(Linha, 22, 1) == CalcularDigitoLinha1Cheque(posicoes(Linha, 12, 10)) &&
           posicoes(Linha, 29, 1) == CalcularDigitoLinha1Cheque(posicoes(Linha, 23, 6));
}

bool TgbCheque::LerCMC7Cheque(std::string_view sCMC7, std::string_view sFormaEntrada)
{
    if ((sFormaEntrada != "1" && sFormaEntrada != "2") || Trim(sCMC7).empty()) return false;
    if (!(sFormaEntrada == "1" ? ValidarCMC7Cheque(sCMC7) : ValidarLinha1Cheque(sCMC7))) return false;
    CopiarPartesCMC7(sCMC7, sFormaEntrada);
    return true;
}

void TgbCheque::CopiarPartesCMC7(std::string_view sCMC7, std::string_view sFormaEntrada)
{
    if (sFormaEntrada == "1") {
        CodigoBanco = posicoes(sCMC7, 2, 3);
        CodigoAgencia = posicoes(sCMC7, 5, 4);
        CamaraCompensacao = posicoes(sCMC7, 11, 3);
        NumeroCheque = posicoes(sCMC7, 14, 6);
        NumeroConta = posicoes(sCMC7, 23, 10);
        return;
    }
    CamaraCompensacao = posicoes(sCMC7, 1, 3);
    CodigoBanco = posicoes(sCMC7, 4, 3);
    CodigoAgencia = posicoes(sCMC7, 7, 4);
    NumeroConta = posicoes(sCMC7, 12, 10);
    NumeroCheque = posicoes(sCMC7, 23, 6);
}

// The line of TgbCheque::GetCMC7Cheque when no typed line is used; a cheque without the parts
// of its line has no line: an empty text, without an exception, as every cheque read back from
// a return is copied through here.
std::string linha_cheque(const TgbCheque& c)
{
    if (c.FormaEntradaCheque == feLinha1) {
        if (c.NumeroConta.empty() || c.NumeroCheque.empty() ||
            (c.CodigoBanco.empty() && c.CodigoAgencia.empty()))
            return {};
        return MontarLinha1Cheque(c.CodigoBanco, c.CodigoAgencia, c.NumeroConta, c.NumeroCheque,
                                  c.CamaraCompensacao);
    }
    if (c.CodigoBanco.empty() || c.CodigoAgencia.empty() || c.CamaraCompensacao.empty() ||
        c.NumeroCheque.empty() || c.NumeroConta.empty())
        return {};
    return MontarCMC7Cheque(c.CodigoBanco, c.CodigoAgencia, c.NumeroConta, "5",
                            c.CamaraCompensacao, c.NumeroCheque);
}
