#include "collection/host/gbCobranca.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text.h"

namespace {

[[noreturn]] void hook_missing(const char* property)
{
    throw std::logic_error(std::string("bank plug-in registry not installed: ") + property);
}

// The first Limite characters of Valor.
std::string cut_chars(std::string_view valor, std::size_t limite)
{
    return std::string(valor.substr(0, runtime::utf8_offset(valor, limite)));
}

// One to one: a character never becomes two, so a field's width always holds.
char32_t upper_simple(char32_t c)
{
    return QChar::toUpper(c);
}

bool allowed_in_field(char32_t c)
{
    return c >= 32 && c <= 126 && c != '?';
}

char plain_letter(char32_t c)
{
    if (allowed_in_field(c)) return static_cast<char>(c);
    if (c >= 192 && c <= 196) return 'A';
    if (c == 199) return 'C';
    if (c >= 200 && c <= 203) return 'E';
    if (c >= 204 && c <= 207) return 'I';
    if (c == 209) return 'N';
    if (c >= 210 && c <= 214) return 'O';
    if (c >= 217 && c <= 220) return 'U';
    return ' ';
}

bool is_ascii_alnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char ascii_upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The digits of a check-digit text, the rightmost first. A character that is not a digit goes
// through the platform's conversion, which refuses it with its own message.
// Check digits run for every title of a file: plain digits, the usual case, are walked in place.
template <class F>
void digits_from_right(std::string_view digitos, F&& f)
{
    if (std::all_of(digitos.begin(), digitos.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        for (std::size_t i = digitos.size(); i-- > 0;) f(digitos[i] - '0');
        return;
    }
    std::vector<int> result;
    std::size_t i = 0;
    while (i < digitos.size()) {
        const char c = digitos[i];
        if (c >= '0' && c <= '9') {
            result.push_back(c - '0');
            ++i;
            continue;
        }
        std::size_t length = 1;
        runtime::utf8_next(digitos, i, length);
        result.push_back(StrToInt(digitos.substr(i, length)));
        i += length;
    }
    for (auto d = result.rbegin(); d != result.rend(); ++d) f(*d);
}

// 07/10/1997, the first day of the due-date count.
constexpr double base_fator_vencimento = 35710;

}  // namespace

gb_plugin_hooks& plugin_hooks()
{
    static gb_plugin_hooks hooks;
    return hooks;
}

// ---- model ----

void TgbEndereco::Assign(const TgbEndereco& AEndereco)
{
    if (&AEndereco == this) return;
    Rua = AEndereco.Rua;
    Numero = AEndereco.Numero;
    Complemento = AEndereco.Complemento;
    Bairro = AEndereco.Bairro;
    Cidade = AEndereco.Cidade;
    SetEstado(AEndereco.Estado());
    SetCEP(AEndereco.CEP());
    EMail = AEndereco.EMail;
}

void TgbEndereco::SetEstado(std::string_view value)
{
    m_estado = cut_chars(value, 2);
}

void TgbEndereco::SetCEP(std::string_view value)
{
    m_cep = cut_chars(value, 8);
}

void TgbBanco::Assign(const TgbBanco& ABanco)
{
    SetCodigo(ABanco.Codigo());
}

void TgbBanco::SetCodigo(std::string_view value)
{
    std::string codigo = PreencherCampo(value, 3, false, '0');
    m_codigo = codigo == "000" ? std::string() : std::move(codigo);
}

std::string TgbBanco::GetDigito() const
{
    return m_codigo.empty() ? std::string() : CalcularModulo11(m_codigo, 9, false);
}

std::string TgbBanco::GetNome() const
{
    const auto& hook = plugin_hooks().nome_banco;
    if (!hook) hook_missing("TgbBanco.Nome");
    return hook(*this);
}

void TgbContaBancaria::Assign(const TgbContaBancaria& AContaBancaria)
{
    if (&AContaBancaria == this) return;
    Banco.Assign(AContaBancaria.Banco);
    CodigoAgencia = AContaBancaria.CodigoAgencia;
    DigitoAgencia = AContaBancaria.DigitoAgencia;
    CodigoAgenciaReceptora = AContaBancaria.CodigoAgenciaReceptora;
    DigitoAgenciaReceptora = AContaBancaria.DigitoAgenciaReceptora;
    NumeroConta = AContaBancaria.NumeroConta;
    DigitoConta = AContaBancaria.DigitoConta;
    ContaPoupanca = AContaBancaria.ContaPoupanca;
    NomeCliente = AContaBancaria.NomeCliente;
    NomeAgencia = AContaBancaria.NomeAgencia;
    // Some layouts keep part of the agreement here: a copy without it writes another account.
    CampoExtra = AContaBancaria.CampoExtra;
    PermiteDebitoConta = AContaBancaria.PermiteDebitoConta;
    CodTipoChavePIX = AContaBancaria.CodTipoChavePIX;
    IdentificadorBanco = AContaBancaria.IdentificadorBanco;
    NumChavePIX = AContaBancaria.NumChavePIX;
}

void TgbPessoa::Assign(const TgbPessoa& APessoa)
{
    if (&APessoa == this) return;
    TipoInscricao = APessoa.TipoInscricao;
    NumeroInscricao = APessoa.NumeroInscricao;
    NumeroCPFCGC = APessoa.NumeroCPFCGC;
    Nome = APessoa.Nome;
    Endereco.Assign(APessoa.Endereco);
    ContaBancaria.Assign(APessoa.ContaBancaria);
    TipoChavePix = APessoa.TipoChavePix;
    ChavePix = APessoa.ChavePix;
}

void TgbCedente::Assign(const TgbCedente& ACedente)
{
    if (&ACedente == this) return;
    TgbPessoa::Assign(ACedente);
    CodigoCedente = ACedente.CodigoCedente;
    DigitoCodigoCedente = ACedente.DigitoCodigoCedente;
    CodCompromisso = ACedente.CodCompromisso;
    ParametroTransmissao = ACedente.ParametroTransmissao;
}

void TgbTitulo::Assign(const TgbTitulo& ATitulo)
{
    if (&ATitulo == this) return;
    // Every plain property, the document kind, record kind and message included: a title added
    // to a list must not change kind (a GPS guide written as a DARF) or lose its message.
    static_cast<gb_titulo_fields&>(*this) = ATitulo;
    Cedente.Assign(ATitulo.Cedente);
    Sacado.Assign(ATitulo.Sacado);
    Instrucoes.Assign(ATitulo.Instrucoes);
}

void TgbTitulo::SetInstrucoes(const TStringList& value)
{
    Instrucoes.Assign(value);
}

std::string TgbTitulo::GetDigitoNossoNumero() const
{
    const auto& hook = plugin_hooks().digito_nosso_numero;
    if (!hook) hook_missing("TgbTitulo.DigitoNossoNumero");
    return hook(*this);
}

std::unique_ptr<TgbCobCodBar> TgbTitulo::GetCodigoBarra() const
{
    const auto& hook = plugin_hooks().codigo_barra;
    if (!hook) hook_missing("TgbTitulo.CodigoBarra");
    return hook(*this);
}

void TgbCheque::Assign(const TgbCheque& ACheque)
{
    if (&ACheque == this) return;
    static_cast<gb_cheque_fields&>(*this) = ACheque;
    Cedente.Assign(ACheque.Cedente);
    Emitente.Assign(ACheque.Emitente);
    m_cmc7Digitado = ACheque.GetCMC7Cheque();
}

std::string TgbCheque::GetCMC7Cheque() const
{
    if (UsarCMC7Digitado && FormaEntradaCheque == feCMC7) return m_cmc7Digitado;
    const auto& hook = plugin_hooks().linha_cheque;
    if (!hook) hook_missing("TgbCheque.CMC7Cheque");
    // A line that cannot be built is an empty line, never an error.
    try {
        return hook(*this);
    } catch (const std::exception&) {
        return {};
    }
}

void TgbCobranca::SetNomeFactory(std::string_view value)
{
    // Replaces what was held; upper case by the ASCII rule, as the factoring layouts compare it.
    m_nomeFactory = UpperCase(StringReplace(value, " ", "", rfReplaceAll));
}

// ---- lists ----

template <class T>
void gb_owning_list<T>::check_index(int Index, int limit) const
{
    if (Index < 0 || Index >= limit)
        throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
}

// An object held twice would be freed twice: the list keeps the one it has and refuses the other.
template <class T>
void gb_owning_list<T>::check_not_held(T* AItem, int except) const
{
    for (int i = 0; i < Count(); ++i)
        if (i != except && m_items[i].get() == AItem)
            throw std::invalid_argument("The object is already in the list (" +
                                        std::to_string(i) + ")");
}

template <class T>
void gb_owning_list<T>::Insert(int Index, std::unique_ptr<T> AItem)
{
    T* item = AItem.get();
    try {
        check_index(Index, Count() + 1);
        if (!item) throw std::invalid_argument("No object to insert");
        check_not_held(item, -1);
    } catch (...) {
        if (IndexOf(item) >= 0) AItem.release();
        throw;
    }
    m_items.insert(m_items.begin() + Index, std::move(AItem));
}

template <class T>
T& gb_owning_list<T>::GetItem(int Index) const
{
    check_index(Index, Count());
    return *m_items[Index];
}

template <class T>
void gb_owning_list<T>::SetItem(int Index, std::unique_ptr<T> AItem)
{
    T* item = AItem.get();
    try {
        check_index(Index, Count());
        if (!item) throw std::invalid_argument("No object to store");
        check_not_held(item, Index);
    } catch (...) {
        if (IndexOf(item) >= 0) AItem.release();
        throw;
    }
    if (m_items[Index].get() == item) {
        AItem.release();  // the same object again: nothing to free
        return;
    }
    m_items[Index] = std::move(AItem);
}

template <class T>
int gb_owning_list<T>::Remove(const T* AItem)
{
    const int index = IndexOf(AItem);
    if (index >= 0) m_items.erase(m_items.begin() + index);
    return index;
}

template <class T>
int gb_owning_list<T>::IndexOf(const T* AItem) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[i].get() == AItem) return i;
    return -1;
}

// After the member definitions: an explicit instantiation emits only the members defined above
// it (clang leaves the others out, and nothing that uses the lists links).
template class gb_owning_list<TgbTitulo>;
template class gb_owning_list<TgbCheque>;

// ---- field formatting and check digits ----

namespace {

std::string preencher_completo(std::string_view Texto, int Tamanho, bool AlinharEsquerda,
                               char Preenchimento)
{
    if (Tamanho <= 0) return {};
    const char fill = is_ascii_alnum(Preenchimento) ? ascii_upper(Preenchimento) : ' ';

    std::u32string chars = runtime::utf8_decode(Texto);
    for (char32_t& c : chars) c = upper_simple(c);
    std::size_t first = 0, last = chars.size();
    while (first < last && chars[first] <= 32) ++first;
    while (last > first && chars[last - 1] <= 32) --last;

    // Replaced in place: a character blanked at either end stays inside the field.
    std::string texto;
    texto.reserve(last - first);
    for (std::size_t i = first; i < last; ++i) texto += plain_letter(chars[i]);

    const std::size_t width = static_cast<std::size_t>(Tamanho);
    if (texto.size() >= width)
        return AlinharEsquerda ? texto.substr(0, width) : texto.substr(texto.size() - width);
    const std::string padding(width - texto.size(), fill);
    return AlinharEsquerda ? texto + padding : padding + texto;
}

unsigned upper_latin1(unsigned c)
{
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c >= 224 && c <= 254 && c != 247) return c - 32;
    return c;
}

// PreencherCampo appended in place, for a value of ASCII and Latin-1 letters (the usual names
// and addresses): upper case, blanks and control characters dropped at either end, accents
// made plain, anything else blanked, padded or cut. Any other text takes the full formatter.
}  // namespace

void PreencherCampoEm(char* dest, std::string_view text, int width, bool left, char fill)
{
    if (width <= 0) return;
    const char pad = is_ascii_alnum(fill) ? ascii_upper(fill) : ' ';
    const std::size_t w = static_cast<std::size_t>(width);
    // What each ASCII character becomes in a field.
    static const auto mapa = [] {
        std::array<char, 128> m{};
        for (unsigned c = 0; c < 128; ++c) m[c] = plain_letter(upper_latin1(c));
        return m;
    }();
    constexpr std::size_t most = 256;
    unsigned chars[most];
    std::size_t n = 0;
    bool latin1 = false;
    if (!SomenteAscii(text)) {
        // Latin-1 letters in two bytes; anything else (and µ and ÿ, whose upper cases lie
        // outside Latin-1) takes the full formatter.
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto b = static_cast<unsigned char>(text[i]);
            unsigned c = b;
            if (b >= 0x80) {
                if ((b != 0xC2 && b != 0xC3) || i + 1 >= text.size() ||
                    (static_cast<unsigned char>(text[i + 1]) & 0xC0) != 0x80)
                    n = most;
                else
                    c = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3Fu);
                if (c == 0xB5 || c == 0xFF) n = most;
            }
            if (n == most) {
                const std::string campo = preencher_completo(text, width, left, fill);
                std::memcpy(dest, campo.data(), w);
                return;
            }
            chars[n++] = c;
        }
        latin1 = true;
    }
    const std::size_t count = latin1 ? n : text.size();
    auto at = [&](std::size_t k) -> unsigned {
        return latin1 ? chars[k] : static_cast<unsigned char>(text[k]);
    };
    std::size_t first = 0, last = count;
    while (first < last && at(first) <= 32) ++first;
    while (last > first && at(last - 1) <= 32) --last;
    const std::size_t size = last - first;
    const std::size_t keep = std::min(size, w);
    const std::size_t from = left ? first : last - keep;
    if (keep < w) std::memset(left ? dest + keep : dest, pad, w - keep);
    char* d = left ? dest : dest + (w - keep);
    if (latin1)
        for (std::size_t k = 0; k < keep; ++k) d[k] = plain_letter(upper_latin1(chars[from + k]));
    else
        for (std::size_t k = 0; k < keep; ++k) d[k] = mapa[static_cast<unsigned char>(text[from + k])];
}

void AcrescentarCampo(std::string& out, std::string_view text, int width, bool left, char fill)
{
    if (width <= 0) return;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(width));
    PreencherCampoEm(out.data() + at, text, width, left, fill);
}

bool SomenteAscii(std::string_view Texto)
{
    return runtime::is_ascii(Texto);
}

std::string PreencherCampo(std::string_view Texto, int Tamanho, bool AlinharEsquerda,
                           char Preenchimento)
{
    std::string campo;
    AcrescentarCampo(campo, Texto, Tamanho, AlinharEsquerda, Preenchimento);
    return campo;
}

std::string RemoverAcentos(std::string_view Texto)
{
    static const std::u32string com = U"àâêôûãõáéíóúçüÀÂÊÔÛÃÕÁÉÍÓÚÇÜ";
    static const std::u32string sem = U"aaeouaoaeioucuAAEOUAOAEIOUCU";
    std::string result;
    result.reserve(Texto.size());
    std::size_t i = 0;
    while (i < Texto.size()) {
        std::size_t length = 1;
        const char32_t c = runtime::utf8_next(Texto, i, length);
        const auto at = com.find(c);
        if (at != std::u32string::npos)
            result += static_cast<char>(sem[at]);
        else
            result.append(Texto.substr(i, length));  // untouched, invalid bytes too
        i += length;
    }
    return result;
}

std::string ExtrairDigitos(std::string_view Texto)
{
    std::string result;
    for (char c : Texto)
        if (c >= '0' && c <= '9') result += c;
    return result;
}

std::string SuprimirZerosEsquerda(std::string_view Texto)
{
    const auto first = Texto.find_first_not_of('0');
    return first == std::string_view::npos ? std::string() : std::string(Texto.substr(first));
}

std::string CalcularModulo10(std::string_view Digitos)
{
    int soma = 0;
    int peso = 2;
    digits_from_right(Digitos, [&](int d) {
        const int produto = d * peso;
        soma += produto / 10 + produto % 10;
        peso = peso == 2 ? 1 : 2;
    });
    const int digito = 10 - soma % 10;
    return std::to_string(digito == 10 ? 0 : digito);
}

std::string CalcularModulo11(std::string_view Digitos, int Base, bool Resto)
{
    std::int64_t soma = 0;
    int peso = 2;
    digits_from_right(Digitos, [&](int d) {
        soma += static_cast<std::int64_t>(d) * peso;
        peso = peso < Base ? peso + 1 : 2;
    });
    const int resto = static_cast<int>(soma % 11);
    if (Resto) return std::to_string(resto);
    const int digito = 11 - resto;
    return std::to_string(digito >= 10 ? 0 : digito);
}

std::string CalcularFatorVencimento(TDateTime Data)
{
    const std::int64_t dias = Trunc(Data - base_fator_vencimento);
    // The four digits ran out on 21/02/2025 (9999): the banks restart the count at 1000 the next
    // day, and again every 9000 days, so a slip due today still carries a valid factor.
    if (dias <= 9999) return std::to_string(dias);
    return std::to_string(1000 + (dias - 10000) % 9000);
}
