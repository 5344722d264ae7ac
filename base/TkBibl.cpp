/*
 * Gives the rest of the program its message boxes and a set of small conversions for texts, phone
 * numbers, dates and check digits. The functions keep no state of their own; some build on others,
 * as the phone readers do on ExtraiNumeros and the access key test on CalculaDigitoModulo11.
 * FormataDataExtenso is the one that changes shared settings.
 */
#include "base/TkBibl.h"

#include "runtime/dialogs.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

#include <cmath>
#include <cstddef>

void MostraInformacao(const std::string& mensagem)
{
    runtime::dialogs().information("Informação", mensagem);
}

void MostraAviso(const std::string& mensagem)
{
    runtime::dialogs().warning("Aviso", mensagem);
}

void MostraErro(const std::string& mensagem)
{
    runtime::dialogs().error("Erro", mensagem);
}

bool MostraConfirmacao(const std::string& mensagem)
{
    return runtime::dialogs().confirm("Confirmação", mensagem);
}

// A text made only of zeros comes back empty, not as "0".
std::string RemoveZerosEsquerda(std::string_view texto)
{
    const auto pos = texto.find_first_not_of('0');
    return pos == std::string_view::npos ? std::string() : std::string(texto.substr(pos));
}

std::string ExtraiNumeros(std::string_view texto)
{
    std::string r;
    for (char c : texto)
        if (c >= '0' && c <= '9')
            r.push_back(c);
    return r;
}

std::string ObtemDDD(std::string_view telefone)
{
    return ExtraiNumeros(telefone).substr(0, 2);
}

std::string ObtemNumeroTelefone(std::string_view telefone)
{
    const std::string digitos = ExtraiNumeros(telefone);
    // The size test is needed because substr(2) throws when fewer than two digits were found.
    return digitos.size() > 2 ? digitos.substr(2, 9) : std::string();
}

std::string CompletaEsquerda(std::string_view texto, std::string_view preenchimento, int tamanho)
{
    std::string r(texto);
    // An empty fill would never lengthen the text, so the loop below would not end. With fill
    // "ab", "7" to length 4 becomes "abab7".
    if (preenchimento.empty())
        return r;
    while (Length(r) < tamanho)
        r.insert(0, preenchimento);
    return r;
}

std::string TextoOuPadrao(std::string_view texto, std::string_view padrao)
{
    // Trim serves the test alone: a text that isn't blank is returned with its outer spaces.
    return std::string(Trim(texto).empty() ? padrao : texto);
}

std::string ObtemValorCorrespondente(std::string_view texto, const std::vector<std::string>& chaves,
                                     const std::vector<std::string>& valores)
{
    // The search ends at the first equal key, even when the values list is too short to hold its
    // partner; the result is then empty.
    for (std::size_t i = 0; i < chaves.size(); ++i)
        if (chaves[i] == texto)
            return i < valores.size() ? valores[i] : std::string();
    return {};
}

std::string FormataDataExtenso(TDateTime data)
{
    FormatSettings.LongMonthNames = {"Janeiro", "Fevereiro", "Março",    "Abril",
                                     "Maio",    "Junho",     "Julho",    "Agosto",
                                     "Setembro", "Outubro",  "Novembro", "Dezembro"};
    return FormatDateTime("dd' de 'mmmm' de 'yyyy", data);
}

TDateTime PrimeiroDiaMes(TDateTime data)
{
    int ano = 0, mes = 0, dia = 0;
    DecodeDate(data, ano, mes, dia);
    // The fraction of a TDateTime is its time of day, which EncodeDate doesn't give, so it is
    // added back: .75 keeps 18:00.
    return EncodeDate(ano, mes, 1) + (data - std::trunc(data));
}

// Weights run from 2 to 9 and start over, counted from the last digit. For "123" the sum is 3*2 +
// 2*3 + 1*4 = 16, the remainder by 11 is 5 and the digit is 11 - 5 = "6". Remainders 0 and 1 give
// "0", since 11 and 10 are not single digits; an empty text also gives "0".
std::string CalculaDigitoModulo11(std::string_view digitos)
{
    const std::u32string texto = runtime::utf8_decode(digitos);
    int soma = 0;
    int peso = 2;
    for (auto it = texto.rbegin(); it != texto.rend(); ++it) {
        std::string c;
        runtime::utf8_append(c, *it);
        soma += peso * StrToInt(c);
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return std::to_string(resto < 2 ? 0 : 11 - resto);
}

bool ValidaChaveAcesso(std::string_view chave)
{
    if (Length(chave) < 44)
        return false;
    // Position 44 holds the check digit of the 43 before it. Characters after it are ignored, and
    // a non-digit among the first 43 raises instead of returning false.
    return Copy(chave, 44, 1) == CalculaDigitoModulo11(Copy(chave, 1, 43));
}

namespace {

bool permitido(char32_t c)
{
    if (c == U' ' || (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'))
        return true;
    static constexpr std::u32string_view sinais = U"`~'\"!@#$%^&*()_-+=|/\\{}[]:;,.<>";
    return sinais.find(c) != std::u32string_view::npos;
}

// Handles capitals only, as Formatar converts to upper case first. Codes outside these ranges
// become a blank, so each character still yields exactly one.
char32_t sem_acento(char32_t c)
{
    if (c >= 192 && c <= 196) return U'A';
    if (c == 199) return U'C';
    if (c >= 200 && c <= 203) return U'E';
    if (c >= 204 && c <= 207) return U'I';
    if (c == 209) return U'N';
    if (c >= 210 && c <= 214) return U'O';
    if (c >= 217 && c <= 220) return U'U';
    return U' ';
}

}  // namespace

std::string Formatar(std::string_view texto, int tamanho, bool acrescentar_a_direita,
                     char32_t preenchimento)
{
    // Decoding to code points makes the width count characters, not UTF-8 bytes.
    std::u32string limpo = runtime::utf8_decode(Trim(AnsiUpperCase(texto)));
    for (auto& c : limpo)
        if (!permitido(c))
            c = sem_acento(c);

    const std::size_t largura = tamanho > 0 ? static_cast<std::size_t>(tamanho) : 0;
    const std::size_t faltam = limpo.size() < largura ? largura - limpo.size() : 0;
    const std::u32string enchimento(faltam, preenchimento == U'\0' ? U' ' : preenchimento);

    std::u32string r;
    // Text filled on the right keeps its beginning when cut, text filled on the left keeps its
    // end: "12345" to width 3 gives "123" or "345". A width of zero or less gives an empty text.
    if (acrescentar_a_direita)
        r = limpo.substr(0, largura) + enchimento;
    else
        r = enchimento + limpo.substr(limpo.size() > largura ? limpo.size() - largura : 0);
    return AnsiUpperCase(runtime::utf8_encode(r));
}
