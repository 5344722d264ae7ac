/*
 * Replaces characters in decoded code points rather than bytes, so an accented letter counts as
 * one position, and encodes the result back to UTF-8. Both cleaning functions swap one character
 * for one, so only the trim in the first can shorten the text. Title casing cuts the text at
 * blanks and passes each piece to a helper. No function keeps state between calls.
 */
#include "controls/uLogTexto.h"

#include <algorithm>
#include <array>

#include "runtime/strutils.h"

namespace {

// Characters that make the parser fail or that the old readers showed wrongly.
constexpr std::array<char32_t, 18> kParaInterrogacao = {
    0x00A2, 0x00A4, 0x00A5, 0x00A7, 0x00AA, 0x00AB, 0x00B1, 0x00B5, 0x00B6,
    0x00B7, 0x00BA, 0x00BB, 0x00BF, 0x00C6, 0x00DE, 0x00E6, 0x00FE, 0x0192,
};

struct Troca {
    char32_t de;
    char32_t para;
};

// No replacement is itself a source character, so a second pass over the result changes nothing
// more.
constexpr Troca kTrocas[] = {
    {U'à', U'a'}, {U'â', U'a'}, {U'ã', U'a'}, {U'á', U'a'},
    {U'ê', U'e'}, {U'é', U'e'}, {U'&', U'e'},
    {U'ô', U'o'}, {U'õ', U'o'}, {U'ó', U'o'},
    {U'û', U'u'}, {U'ú', U'u'}, {U'ù', U'u'}, {U'µ', U'u'},
    {U'í', U'i'}, {U'ç', U'c'}, {U'ñ', U'n'},
    {U'À', U'A'}, {U'Â', U'A'}, {U'Ã', U'A'}, {U'Á', U'A'},
    {U'Ê', U'E'}, {U'É', U'E'},
    {U'Ô', U'O'}, {U'Õ', U'O'}, {U'Ó', U'O'},
    {U'Û', U'U'}, {U'Ú', U'U'}, {U'Ù', U'U'},
    {U'Í', U'I'}, {U'Ç', U'C'}, {U'Ñ', U'N'},
    {U'º', U'*'}, {U'°', U'*'}, {U'¨', U'*'}, {U'²', U'*'}, {U'?', U'*'}, {U'!', U'*'},
    {U'€', U'*'}, {U'´', U'*'}, {U'ª', U'*'}, {U'`', U'*'}, {U'"', U'*'}, {U'‰', U'*'},
    {U'©', U'*'}, {U'®', U'*'},
};
static_assert(std::size(kTrocas) == 46);

// The XML declaration fits in the first 37 characters; its "?" must survive.
constexpr std::size_t kInicioTroca = 37;

const std::string_view kPalavrasMinusculas[] = {
    "a", "as", "o", "os", "e", "em", "c/", "p/", "sn/", "s/",
    "entre", "com", "da", "das", "de", "do", "dos", "para",
};

// The piece may carry its trailing blank: only the lookup uses the trimmed copy, so "de " comes
// back with its blank and "janeiro " becomes "Janeiro ". The lookup is case-sensitive.
std::string TituloPalavra(std::string_view palavra)
{
    const std::string nua = Trim(palavra);
    if (std::find(std::begin(kPalavrasMinusculas), std::end(kPalavrasMinusculas), nua) !=
        std::end(kPalavrasMinusculas))
        return std::string(palavra);
    if (palavra.empty()) return {};
    std::size_t tamanho = 0;
    const char32_t primeira = runtime::utf8_next(palavra, 0, tamanho);
    std::string out;
    runtime::utf8_append(out, runtime::upper_char(primeira));
    // tamanho is the byte length of the first character, which may exceed one.
    out.append(palavra.substr(tamanho));
    return out;
}

}  // namespace

std::string LimpaTextoLog(std::string_view texto)
{
    std::u32string s = runtime::utf8_decode(texto);
    for (char32_t& c : s) {
        if (c == U'&')
            c = U'e';
        else if (c == 0x201C || c == 0x201D)
            c = U'"';
        else if (std::find(kParaInterrogacao.begin(), kParaInterrogacao.end(), c) !=
                 kParaInterrogacao.end())
            c = U'?';
    }
    return Trim(runtime::utf8_encode(s));
}

std::string TrocaCaracteresEspeciais(std::string_view texto)
{
    std::u32string s = runtime::utf8_decode(texto);
    // In a declaration of version 1.0 and encoding UTF-8, the closing "?" is at index 36, just
    // before the first index changed.
    for (std::size_t i = kInicioTroca; i < s.size(); ++i) {
        for (const Troca& t : kTrocas) {
            if (s[i] == t.de) {
                s[i] = t.para;
                break;
            }
        }
    }
    return runtime::utf8_encode(s);
}

std::string FormataTitulo(std::string_view texto)
{
    std::string resto = Trim(texto);
    std::string resultado;
    for (std::size_t branco = resto.find(' '); branco != std::string::npos;
         branco = resto.find(' ')) {
        // The blank stays with its word, so runs of blanks survive; each pass erases at least that
        // blank, which ends the loop.
        resultado += TituloPalavra(std::string_view(resto).substr(0, branco + 1));
        resto.erase(0, branco + 1);
    }
    if (!Trim(resto).empty()) resultado += TituloPalavra(Trim(resto));
    return resultado;
}

std::string ValorExibido(std::string_view valor)
{
    return Trim(valor).empty() ? std::string("<Vazio>") : std::string(valor);
}
