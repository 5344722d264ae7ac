/*
 * Lets report code call C++ functions by name. A registry maps a name to a class, and Execute
 * finds the class, checks the argument count against the declared signature, runs the function and
 * hands back its result. Arguments and result share one list: the parameters come first and the
 * result sits just after them, so a function's signature and the positions it reads and writes
 * must agree. The function classes are thin: they convert arguments through Variant and pass them
 * to helpers, the largest being the one that writes an amount in words. FuncoesRAPInitialization
 * has to run before a report looks a function up.
 */
#include "base/FuncoesRAP.h"

#include <array>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "base/ConnLibrary.h"
#include "base/TkBibl.h"
#include "base/TkBibl_login.h"
#include "base/TkBibl_parametros.h"
#include "base/uCriptografia.h"  // TruncaCasasDecimais
#include "runtime/dialogs.h"
#include "runtime/format.h"
#include "runtime/program.h"
#include "runtime/strutils.h"
#include "runtime/text.h"

// Both globals are read at the moment a report function asks for them, so they must be filled
// before the report runs and may change between calls.
std::vector<TParametroRelatorio> ParametrosRelatorio;
std::string CaminhoRelatorio;

// ---- Registry

namespace {

// The list is built on first use, so a registration made during static initialisation of another
// unit would still find it ready.
std::vector<TraFunctionRegistry::TraFunctionEntry>& registro()
{
    static std::vector<TraFunctionRegistry::TraFunctionEntry> funcoes;
    return funcoes;
}

}  // namespace

// Names are compared without regard to case. Registering a name again replaces its class in place,
// so the list keeps its order and holds no duplicates.
void TraFunctionRegistry::Register(const std::string& name, const TraFunctionClass& cls)
{
    for (auto& e : registro())
        if (SameText(e.Name, name)) {
            e.Class = cls;
            return;
        }
    registro().push_back({name, cls});
}

const std::vector<TraFunctionRegistry::TraFunctionEntry>& TraFunctionRegistry::Functions() { return registro(); }

// Returns a pointer into the registry's vector, or null when the name is unknown. Registering a
// new name may move the vector's elements, so the pointer is for immediate use and not for
// keeping.
const TraFunctionClass* TraFunctionRegistry::Find(std::string_view name)
{
    for (const auto& e : registro())
        if (SameText(e.Name, name))
            return &e.Class;
    return nullptr;
}

// Counts parameter names between the first "(" and the last ")". "function Extenso(Valor:
// Currency; Moeda, Upper: Boolean): String;" has the groups "Valor" and "Moeda, Upper", so it
// gives 1 + 2 = 3. A signature without parentheses gives 0.
int TraParamCount(std::string_view signature)
{
    const auto abre = signature.find('(');
    const auto fecha = signature.rfind(')');
    if (abre == std::string_view::npos || fecha == std::string_view::npos || fecha < abre)
        return 0;
    int n = 0;
    // "var Query: TFDQuery; ParamName: String": groups by ";", names before ":" by ",".
    for (std::string_view resto = signature.substr(abre + 1, fecha - abre - 1); !resto.empty();) {
        const auto fim = resto.find(';');
        std::string_view grupo = resto.substr(0, fim);
        resto = fim == std::string_view::npos ? std::string_view{} : resto.substr(fim + 1);
        // Only the part before the colon is kept, so the type is never counted. A leading "var"
        // stays attached to its name, which does no harm because a name only has to be non-blank
        // to count.
        grupo = grupo.substr(0, grupo.find(':'));
        for (std::string_view nomes = grupo; !nomes.empty();) {
            const auto v = nomes.find(',');
            if (!Trim(nomes.substr(0, v)).empty())
                ++n;
            nomes = v == std::string_view::npos ? std::string_view{} : nomes.substr(v + 1);
        }
    }
    return n;
}

// Nine characters are compared, the space included, so a longer word that merely begins with
// "function" does not match. Whatever fails the test is treated as a procedure, with no result.
bool TraIsFunction(std::string_view signature)
{
    return SameText(Copy(TrimLeft(signature), 1, 9), "function ");
}

// The argument list is a copy, so the caller's list does not grow. A data set in it is still a
// pointer, though, so functions such as Next move the caller's own data set. An unknown name or a
// wrong number of arguments raises std::invalid_argument before the function is created.
TraValor TraFunctionRegistry::Execute(std::string_view name, TraParamList arguments)
{
    const TraFunctionClass* cls = Find(name);
    if (!cls)
        throw std::invalid_argument("Função de relatório desconhecida: " + std::string(name));
    const std::string assinatura = cls->GetSignature();
    const int n = TraParamCount(assinatura);
    if (static_cast<int>(arguments.size()) != n)
        throw std::invalid_argument(std::string(name) + " espera " + IntToStr(n) + " parâmetro(s), recebeu " +
                                    IntToStr(static_cast<std::int64_t>(arguments.size())));
    const bool funcao = TraIsFunction(assinatura);
    // Makes room for the result at index n, right after the n parameters. For Extenso, n is 3: the
    // arguments are at 0 to 2 and the function writes its text at 3, which is read back below.
    if (funcao)
        arguments.emplace_back();
    cls->Create()->ExecuteFunction(arguments);
    // A procedure has no result slot, so reading index n would run past the end; it gets a default
    // value instead.
    return funcao ? arguments[static_cast<std::size_t>(n)] : TraValor{};
}

// ---- Amount in words

namespace {

// The tables are indexed directly by a digit. Zero is blank, so that nothing is written for it. In
// the table of tens, one is blank too, because 10 to 19 have words of their own in a separate
// table.
constexpr std::array<const char*, 10> unidades{"", "UM", "DOIS", "TRES", "QUATRO", "CINCO", "SEIS", "SETE", "OITO", "NOVE"};
constexpr std::array<const char*, 10> dez_a_dezenove{"DEZ",    "ONZE",      "DOZE",      "TREZE",   "QUATORZE",
                                                     "QUINZE", "DEZESSEIS", "DEZESSETE", "DEZOITO", "DEZENOVE"};
constexpr std::array<const char*, 10> dezenas{"", "", "VINTE", "TRINTA", "QUARENTA", "CINQUENTA", "SESSENTA",
                                              "SETENTA", "OITENTA", "NOVENTA"};
constexpr std::array<const char*, 10> centenas{"",           "CENTO",     "DUZENTOS",  "TREZENTOS",
                                               "QUATROCENTOS", "QUINHENTOS", "SEISCENTOS", "SETECENTOS",
                                               "OITOCENTOS", "NOVECENTOS"};

int digito(char c)
{
    if (c < '0' || c > '9')
        throw std::invalid_argument("ExtensoCentena: dígito inválido");
    return c - '0';
}

}  // namespace

// Writes a group of exactly three digits: "215" gives DUZENTOS E QUINZE and "121" gives CENTO E
// VINTE E UM. "000" gives an empty text, which ValorPorExtenso relies on to skip a group.
std::string ExtensoCentena(std::string_view digitos)
{
    if (digitos.size() != 3)
        throw std::invalid_argument("ExtensoCentena: três dígitos esperados");
    const int c = digito(digitos[0]), d = digito(digitos[1]), u = digito(digitos[2]);

    // CEM is used for exactly 100; with anything after it the hundred reads CENTO, as in "101",
    // CENTO E UM.
    std::string r = digitos == "100" ? "CEM" : centenas[static_cast<std::size_t>(c)];
    // From 10 to 19 one word covers both tens and units, so the function returns here; going on
    // would write the unit a second time.
    if (d == 1) {
        if (!r.empty()) r += " E ";
        r += dez_a_dezenove[static_cast<std::size_t>(u)];
        return r;
    }
    if (d > 1) {
        if (!r.empty()) r += " E ";
        r += dezenas[static_cast<std::size_t>(d)];
    }
    if (u > 0) {
        if (!r.empty()) r += " E ";
        r += unidades[static_cast<std::size_t>(u)];
    }
    return r;
}

// Turns the amount into fixed-width digits, words them three at a time and then adds the currency
// and the cents. 1234,56 becomes "000000001234,56" and reads UM MIL, DUZENTOS E TRINTA E QUATRO
// REAIS E CINQUENTA E SEIS CENTAVOS. The sign is dropped, so a negative amount reads like the
// positive one.
std::string ValorPorExtenso(Currency valor, bool moeda, bool maiusculas)
{
    // Everything is decided on the amount as it is written, in cents: 0,999 reads UM REAL,
    // not an empty text, and 1,9999 reads DOIS REAIS.
    const std::int64_t bruto = valor.raw();
    // The negation is done on the unsigned value because the smallest 64-bit integer has no
    // positive counterpart, and negating it as signed would overflow.
    const std::uint64_t modulo = bruto < 0 ? 0 - static_cast<std::uint64_t>(bruto) : static_cast<std::uint64_t>(bruto);
    // The raw value counts ten-thousandths, so half a cent is 50 and is rounded up: 0,999 is 9990,
    // plus 50 is 10040, which gives 100 cents; 0,9949 is 9949, plus 50 is 9999, which gives 99.
    const std::uint64_t centavos_total = (modulo + 50) / 100;
    constexpr std::uint64_t limite = 100'000'000'000'000ULL;  // a trillion, in cents
    // This limit also protects the padding below: the whole part has at most twelve digits, so 12
    // minus its length cannot wrap around to a huge count.
    if (centavos_total >= limite)
        throw std::out_of_range("O valor " + FormatCurr("#,##0.00", valor) +
                                " é grande demais para ser escrito por extenso (o maior é 999.999.999.999,99)");

    const std::uint64_t inteiro = centavos_total / 100;
    const std::uint64_t centavos = centavos_total % 100;
    // Groups of billions, millions, thousands and units, a comma, then the cents.
    std::string texto = IntToStr(static_cast<std::int64_t>(inteiro));
    // Leading zeros put the groups at fixed offsets: billions at 0, millions at 3, thousands at 6,
    // units at 9, the comma at 12 and the cents at 13. The substr calls below depend on this
    // layout.
    texto.insert(0, 12 - texto.size(), '0');
    texto += ',';
    texto += static_cast<char>('0' + centavos / 10);
    texto += static_cast<char>('0' + centavos % 10);

    const std::string_view t = texto;
    std::string r = ExtensoCentena(t.substr(0, 3));
    if (t.substr(0, 3) == "001")
        r += " BILHAO";
    else if (!r.empty())
        r += " BILHOES";

    if (const std::string w = ExtensoCentena(t.substr(3, 3)); !w.empty()) {
        if (!r.empty()) r += ", ";
        r += w + (t.substr(3, 3) == "001" ? " MILHAO" : " MILHOES");
    }
    if (const std::string w = ExtensoCentena(t.substr(6, 3)); !w.empty()) {
        if (!r.empty()) r += ", ";
        r += w + " MIL";
    }
    if (const std::string w = ExtensoCentena(t.substr(9, 3)); !w.empty()) {
        // The units are joined with "E" only when they end the number. 1200,00 reads UM MIL E
        // DUZENTOS REAIS, while with cents to follow a comma is used and the "E" is left for the
        // cents.
        if (!r.empty()) r += centavos != 0 ? ", " : " E ";
        r += w;
    }
    // The currency must be added before the cents, since it belongs to the whole part. One million
    // has only zeros in its last six digits and reads UM MILHAO DE REAIS.
    if (moeda) {
        // Whole millions and billions read "DE REAIS".
        if (t.substr(6, 6) == "000000")
            r += " DE REAIS";
        else
            r += inteiro == 1 ? " REAL" : " REAIS";
    }
    // With no whole part, the step above can have left a currency with no number before it. It is
    // cleared so that the cents stand alone: 0,50 reads CINQUENTA CENTAVOS.
    if (inteiro == 0)
        r.clear();

    // A leading zero makes the two cents digits a group of three, so the same routine can word
    // them. The word CENTAVO or CENTAVOS is added whether or not moeda is set.
    if (const std::string w = ExtensoCentena("0" + std::string(t.substr(13, 2))); !w.empty()) {
        if (!r.empty()) r += " E ";
        r += w + (w == "UM" ? " CENTAVO" : " CENTAVOS");
    }
    // Tested on the rounded cents, so 0,0049 also reads ZERO. No currency follows it, even when
    // moeda is set.
    if (centavos_total == 0)
        r = "ZERO";
    return maiusculas ? r : LowerCase(r);
}

// ---- The functions

namespace {

// Execute has already checked the count, so this guards against a function run directly with a
// short list, or one that reads beyond its own signature. The message counts parameters from 1.
const TraValor& arg(const TraParamList& p, std::size_t i)
{
    if (i >= p.size())
        throw std::invalid_argument("Parâmetro " + IntToStr(static_cast<std::int64_t>(i + 1)) + " não informado");
    return p[i];
}

// Stores the result. The position must equal the number of parameters in the signature, because
// that is the slot Execute reads. Through Execute the slot already exists; the resize serves a
// direct call with only the arguments.
void devolve(TraParamList& p, std::size_t posicao, TraValor v)
{
    if (p.size() <= posicao)
        p.resize(posicao + 1);
    p[posicao] = std::move(v);
}

// Gives the readers below a single conversion path, so a scalar argument need not arrive in the
// exact type its signature declares; Variant decides what converts. An empty value becomes an
// empty Variant, and a data set is refused.
Variant como_variant(const TraValor& v)
{
    struct conversor {
        Variant operator()(std::monostate) const { return {}; }
        Variant operator()(bool b) const { return Variant::boolean(b); }
        Variant operator()(int i) const { return Variant(i); }
        Variant operator()(double d) const { return Variant(d); }
        Variant operator()(Currency c) const { return Variant(c); }
        Variant operator()(const std::string& s) const { return Variant(s); }
        Variant operator()(const Variant& x) const { return x; }
        Variant operator()(TDataSet*) const { throw std::invalid_argument("Um conjunto de dados não é um valor"); }
    };
    return std::visit(conversor{}, v);
}

std::string texto(const TraParamList& p, std::size_t i) { return como_variant(arg(p, i)).AsString(); }
int inteiro(const TraParamList& p, std::size_t i) { return como_variant(arg(p, i)).AsInteger(); }
double numero(const TraParamList& p, std::size_t i) { return como_variant(arg(p, i)).AsFloat(); }
TDateTime data(const TraParamList& p, std::size_t i) { return como_variant(arg(p, i)).AsDateTime(); }
bool logico(const TraParamList& p, std::size_t i) { return como_variant(arg(p, i)).AsBoolean(); }
Currency dinheiro(const TraParamList& p, std::size_t i) { return como_variant(arg(p, i)).AsCurrency(); }

// Refuses both an argument of another kind and a null data set, so callers can use the reference
// without a further test.
TDataSet& conjunto(const TraParamList& p, std::size_t i)
{
    const auto* ds = std::get_if<TDataSet*>(&arg(p, i));
    if (!ds || !*ds)
        throw std::invalid_argument("Parâmetro " + IntToStr(static_cast<std::int64_t>(i + 1)) +
                                    " não é um conjunto de dados");
    return **ds;
}

// The argument list carries queries as plain data sets, so the actual class has to be checked at
// run time. A data set that is not a query raises an error.
TFDQuery& consulta(const TraParamList& p, std::size_t i)
{
    auto* q = dynamic_cast<TFDQuery*>(&conjunto(p, i));
    if (!q)
        throw std::invalid_argument("Parâmetro " + IntToStr(static_cast<std::int64_t>(i + 1)) + " não é uma consulta");
    return *q;
}

// The form library's colour names: the sixteen basic colours, four extra ones, the system
// colours (their index with the high byte set) and the two special values.
struct nome_cor {
    const char* nome;
    // Red is in the lowest byte and blue in the third, the reverse of the usual web notation:
    // clRed is 0x0000FF and clBlue is 0xFF0000.
    std::uint32_t cor;
};
constexpr nome_cor cores[] = {
    {"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000}, {"clPurple", 0x800080}, {"clTeal", 0x808000}, {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF}, {"clLime", 0x00FF00}, {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000}, {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
    {"clScrollBar", 0xFF000000}, {"clBackground", 0xFF000001}, {"clActiveCaption", 0xFF000002},
    {"clInactiveCaption", 0xFF000003}, {"clMenu", 0xFF000004}, {"clWindow", 0xFF000005},
    {"clWindowFrame", 0xFF000006}, {"clMenuText", 0xFF000007}, {"clWindowText", 0xFF000008},
    {"clCaptionText", 0xFF000009}, {"clActiveBorder", 0xFF00000A}, {"clInactiveBorder", 0xFF00000B},
    {"clAppWorkSpace", 0xFF00000C}, {"clHighlight", 0xFF00000D}, {"clHighlightText", 0xFF00000E},
    {"clBtnFace", 0xFF00000F}, {"clBtnShadow", 0xFF000010}, {"clGrayText", 0xFF000011},
    {"clBtnText", 0xFF000012}, {"clInactiveCaptionText", 0xFF000013}, {"clBtnHighlight", 0xFF000014},
    {"cl3DDkShadow", 0xFF000015}, {"cl3DLight", 0xFF000016}, {"clInfoText", 0xFF000017},
    {"clInfoBk", 0xFF000018}, {"clHotLight", 0xFF00001A}, {"clGradientActiveCaption", 0xFF00001B},
    {"clGradientInactiveCaption", 0xFF00001C}, {"clMenuHighlight", 0xFF00001D}, {"clMenuBar", 0xFF00001E},
    {"clNone", 0x1FFFFFFF}, {"clDefault", 0x20000000},
};

// A colour name, or a number in decimal or in hexadecimal after "$" or "0x".
TColor cor_do_texto(const std::string& s)
{
    // Names come first and ignore case; the text is read as a number only when no name matches.
    for (const auto& c : cores)
        if (SameText(s, c.nome))
            return static_cast<TColor>(c.cor);
    std::string_view h = s;
    bool negativo = false;
    if (!h.empty() && (h.front() == '-' || h.front() == '+')) {
        negativo = h.front() == '-';
        h.remove_prefix(1);
    }
    std::size_t prefixo = 0;
    if (!h.empty() && h.front() == '$')
        prefixo = 1;
    else if (h.size() > 1 && h[0] == '0' && (h[1] == 'x' || h[1] == 'X'))
        prefixo = 2;
    // A decimal goes to StrToInt whole, sign included. The stripped copy served only to look for a
    // prefix.
    if (prefixo == 0)
        return StrToInt(s);
    h.remove_prefix(prefixo);
    // Eight hexadecimal digits fill 32 bits exactly, so with this limit the accumulation below
    // cannot lose high digits. A prefix with nothing after it is refused as well.
    if (h.empty() || h.size() > 8)
        throw runtime::EConvertError("'" + s + "' is not a valid integer value");
    std::uint32_t v = 0;
    for (const char c : h) {
        const int d = c >= '0' && c <= '9' ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (d < 0)
            throw runtime::EConvertError("'" + s + "' is not a valid integer value");
        // For "$FF" the value goes from 0 to 15 and then to 15 * 16 + 15 = 255, the same colour as
        // clRed.
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    // A minus sign is applied in unsigned arithmetic, which wraps: "-$1" becomes 0xFFFFFFFF before
    // the cast.
    return static_cast<TColor>(negativo ? 0 - v : v);
}

// The file stays inside the program's folder: the name comes from a report template, which
// users edit, so it may not climb out of the folder or name an absolute path.
std::filesystem::path arquivo_da_imagem(const std::string& nome)
{
    // The checks run on the converted text, which is also what gets joined to the folder, so what
    // is tested and what is used are the same path.
    const std::string relativo = runtime::to_unix_path(nome);
    const std::filesystem::path p(relativo);
    bool valido = !relativo.empty() && relativo.front() != '/' && !p.has_root_name() && relativo.find(':') == std::string::npos;
    for (const auto& parte : p)
        if (parte == "..")
            valido = false;
    // A name ending in a slash has no file part and is refused here. Subfolders are allowed as
    // long as none of the parts is "..".
    if (!valido || !p.has_filename())
        throw std::invalid_argument("Nome de arquivo inválido para a imagem: " + nome);
    // Joining an absolute path would discard the program's folder altogether, so this line depends
    // on the checks above.
    return runtime::program_folder() / p;
}

// Saves the first field of the query's first row to a file and returns its full path, for the
// report to load. The name is checked before anything is removed or queried.
std::string GetImageSQL(const std::string& sql, const std::string& nome)
{
    const std::filesystem::path arquivo = arquivo_da_imagem(nome);
    // A stale image of an earlier run must not be printed in place of a missing one. Removed
    // through its folder reached without a link: a linked "Imagens" removes nothing it names.
    try {
        runtime::remove_program_file(arquivo);
    } catch (const std::exception&) {
        // Not there, or not this user's to remove: the write below replaces it or says why.
    }

    auto q = NovaQuery();
    q->SQL.Add(sql);
    q->Open();
    // With no row, no field or a null there is nothing to write, and the report gets an empty
    // path. The earlier file has already been removed by then.
    if (q->IsEmpty() || q->FieldCount() == 0 || q->Fields(0).IsNull())
        return {};
    runtime::write_program_file(arquivo, q->Fields(0).AsString(), false);
    return arquivo.string();
}

// The classes, in the order they are registered.

class TFuncaoExtenso : public TFuncoesQuorra {
public:
    // Execute counts the parameters from this text, so it is more than documentation. Adding or
    // removing one here means moving the indexes below, the result's included; the same holds for
    // the classes that follow.
    static std::string GetSignature() { return "function Extenso(Valor: Currency; Moeda, Upper: Boolean): String;"; }
    static bool HasParams() { return true; }
    void ExecuteFunction(TraParamList& p) override { devolve(p, 3, ValorPorExtenso(dinheiro(p, 0), logico(p, 1), logico(p, 2))); }
};

class TFuncaoPrompt : public TFuncoesQuorra {
public:
    static std::string GetSignature() { return "function Prompt(Titulo, Descricao, ValorPadrao: String): String;"; }
    static bool HasParams() { return true; }
    void ExecuteFunction(TraParamList& p) override
    {
        const std::string padrao = texto(p, 2);
        // The default is both offered in the dialog and returned when the dialog gives no value,
        // so a cancelled prompt does not stop the report.
        devolve(p, 3, runtime::dialogs().input({texto(p, 0), texto(p, 1), padrao}).value_or(padrao));
    }
};

class TFuncaoObtemValorParametro : public TFuncoesQuorra {
public:
    static std::string GetSignature() { return "function ObtemValorParametro(Parametro: String): String;"; }
    static bool HasParams() { return true; }
    void ExecuteFunction(TraParamList& p) override
    {
        const std::string nome = texto(p, 0);
        std::string valor;
        // The loop does not stop at a match, so the last of several parameters with the same name
        // wins. An unknown name gives an empty text, not an error.
        for (const auto& par : ParametrosRelatorio)
            if (SameText(par.NomParametro, nome))
                valor = par.ValParametro.AsString();
        devolve(p, 1, valor);
    }
};

class TFuncaoObtemNomeEmpresa : public TFuncoesQuorra {
public:
    static std::string GetSignature() { return "function ObtemNomeEmpresa: String;"; }
    static bool HasParams() { return false; }
    void ExecuteFunction(TraParamList& p) override { devolve(p, 0, DadosEmpresa.NomRazaoSocial); }
};

class TFuncaoObtemUsuarioCorrente : public TFuncoesQuorra {
public:
    static std::string GetSignature() { return "function ObtemUsuarioCorrente: String;"; }
    static bool HasParams() { return false; }
    void ExecuteFunction(TraParamList& p) override { devolve(p, 0, DadosUsuario.NomUsuario); }
};

class TFuncaoFuncaoPrimeiroDiaMes : public TFuncoesQuorra {
public:
    static std::string GetSignature() { return "function FuncaoPrimeiroDiaMes(dData : Tdatetime): TDatetime;"; }
    static bool HasParams() { return true; }
    void ExecuteFunction(TraParamList& p) override { devolve(p, 1, PrimeiroDiaMes(data(p, 0))); }
};

class TFuncaoObtemCodigoEmpresa : public TFuncoesQuorra {
public:
    static std::string GetSignature() { return "function ObtemCodigoEmpresa: Integer;"; }
    static bool HasParams() { return false; }
    void ExecuteFunction(TraParamList& p) override { devolve(p, 0, DadosEmpresa.CodEmpresa); }
};

class TFuncaoParametroSistema : public TFuncoesQuorra {
public:
    static std::string GetSignature() { return "function ParametroSistema(Parametro: Integer): String;"; }
    static bool HasParams() { return true; }
    void ExecuteFunction(TraParamList& p) override { devolve(p, 1, ObtemParametroSistema(inteiro(p, 0))); }
};

class TFuncaoObtemValorCampo : public TFuncoesQuorra {
public:
    static std::string GetSignature()
    {
        return "function ObtemValorCampo(Tabela: String; Campo: String; Condicao: String; Default: Variant): Variant;";
    }
    static bool HasParams() { return true; }
    void ExecuteFunction(TraParamList& p) override
    {
        devolve(p, 4, ObtemValorCampoPadrao(texto(p, 0), texto(p, 1), texto(p, 2), "", como_variant(arg(p, 3))));
    }
};

// A procedure, so nothing is stored as a result: the effect is on the query itself, which the
// argument points to.
class TFuncaoSetParametroQuery : public TFuncoesQuorra {
public:
    static std::string GetSignature()
    {
        return "procedure SetParametroQuery(var Query: TFDQuery; ParamName: String; Value: Variant);";
    }
    static bool HasParams() { return true; }
    void ExecuteFunction(TraParamList& p) override
    {
        DefineParametroQuery(consulta(p, 0), texto(p, 1), como_variant(arg(p, 2)));
    }
};

// Next, Prior, Last and First move the data set the report passed in, so whatever else reads that
// data set sees the new position too.
class TFuncaoNext : public TFuncoesQuorra {
public:
    static std::string GetSignature() { return "procedure Next(var DataSet: TDataSet);"; }
    static bool HasParams() { return true; }
    void ExecuteFunction(TraParamList& p) override { conjunto(p, 0).Next(); }
};

class TFuncaoPrior : public TFuncoesQuorra {
public:
    static std::string GetSignature() { return "procedure Prior(var DataSet: TDataSet);"; }
    static bool HasParams() { return true; }
    void ExecuteFunction(TraParamList& p) override { conjunto(p, 0).Prior(); }
};

class TFuncaoLast : public TFuncoesQuorra {
public:
    static std::string GetSignature() { return "procedure Last(var DataSet: TDataSet);"; }
    static bool HasParams() { return true; }
    void ExecuteFunction(TraParamList& p) override { conjunto(p, 0).Last(); }
};

class TFuncaoFirst : public TFuncoesQuorra {
public:
    static std::string GetSignature() { return "procedure First(var DataSet: TDataSet);"; }
    static bool HasParams() { return true; }
    void ExecuteFunction(TraParamList& p) override { conjunto(p, 0).First(); }
};

class TFuncaoEof : public TFuncoesQuorra {
public:
    static std::string GetSignature() { return "function Eof(var DataSet: TDataSet): Boolean;"; }
    static bool HasParams() { return true; }
    void ExecuteFunction(TraParamList& p) override { devolve(p, 1, conjunto(p, 0).Eof()); }
};

class TFuncaoBof : public TFuncoesQuorra {
public:
    static std::string GetSignature() { return "function Bof(var DataSet: TDataSet): Boolean;"; }
    static bool HasParams() { return true; }
    void ExecuteFunction(TraParamList& p) override { devolve(p, 1, conjunto(p, 0).Bof()); }
};

class TFuncaoGetValorCampoQuery : public TFuncoesQuorra {
public:
    static std::string GetSignature() { return "function GetValorCampoQuery(var Query: TFDQuery; Campo: String): Variant;"; }
    static bool HasParams() { return true; }
    // The field's value is returned as a Variant, so it keeps its own type and a null need not be
    // turned into text.
    void ExecuteFunction(TraParamList& p) override { devolve(p, 2, consulta(p, 0).FieldByName(texto(p, 1)).Value()); }
};

class TFuncaoFormatar : public TFuncoesQuorra {
public:
    static std::string GetSignature()
    {
        return "function formatar(Texto: String; TamanhoDesejado: Integer; AcrescentarADireita: Boolean; "
               "CaracterAcrescentar: Char): String;";
    }
    static bool HasParams() { return true; }
    void ExecuteFunction(TraParamList& p) override
    {
        // The text is decoded first so that an accented character, several bytes long in UTF-8,
        // counts as one. Only the first character is used, and an empty text passes the null
        // character.
        const std::u32string caracter = runtime::utf8_decode(texto(p, 3));
        devolve(p, 4, Formatar(texto(p, 0), inteiro(p, 1), logico(p, 2), caracter.empty() ? U'\0' : caracter[0]));
    }
};

// Reports call this as ExecutaSQL, the name it is registered under; the class name plays no part
// in the lookup.
class TFuncaoExecuteSQL : public TFuncoesQuorra {
public:
    static std::string GetSignature() { return "procedure ExecutaSQL(SQL: String);"; }
    static bool HasParams() { return true; }
    void ExecuteFunction(TraParamList& p) override { ExecutaSQL(texto(p, 0)); }
};

class TFuncaoFormataDataExtenso : public TFuncoesQuorra {
public:
    static std::string GetSignature() { return "function FormataDataExtenso(Data: TDateTime): String;"; }
    static bool HasParams() { return true; }
    void ExecuteFunction(TraParamList& p) override { devolve(p, 1, FormataDataExtenso(data(p, 0))); }
};

class TFuncaoObtemCaminhoRelatorio : public TFuncoesQuorra {
public:
    static std::string GetSignature() { return "function ObtemCaminhoRelatorio: String;"; }
    static bool HasParams() { return false; }
    void ExecuteFunction(TraParamList& p) override { devolve(p, 0, CaminhoRelatorio); }
};

class TFuncaoTruncaValor : public TFuncoesQuorra {
public:
    static std::string GetSignature() { return "function TruncaValor(Valor: Double; CasasDecimais: Integer): Double;"; }
    static bool HasParams() { return true; }
    // The order is swapped on purpose: reports give the value first and the decimal places second,
    // while TruncaCasasDecimais takes the places first.
    void ExecuteFunction(TraParamList& p) override { devolve(p, 2, TruncaCasasDecimais(inteiro(p, 1), numero(p, 0))); }
};

class TFuncaoStringToColor : public TFuncoesQuorra {
public:
    static std::string GetSignature() { return "function StringToColor(sColor: String): TColor;"; }
    static bool HasParams() { return true; }
    void ExecuteFunction(TraParamList& p) override { devolve(p, 1, cor_do_texto(texto(p, 0))); }
};

class TFuncaoGetImageSQL : public TFuncoesQuorra {
public:
    static std::string GetSignature() { return "function GetImageSQL(SQL, FileName: String): String;"; }
    static bool HasParams() { return true; }
    void ExecuteFunction(TraParamList& p) override { devolve(p, 2, GetImageSQL(texto(p, 0), texto(p, 1))); }
};

// Ownership leaves the unique_ptr here, so a query the report does not free is leaked. It travels
// as a TDataSet pointer, the form the list can hold, and consulta recovers the query type when the
// report passes it to SetParametroQuery or GetValorCampoQuery.
class TFuncaoNewQuery : public TFuncoesQuorra {
public:
    static std::string GetSignature() { return "function NewQuery: TFDQuery;"; }
    static bool HasParams() { return true; }  // so it was always declared, though it takes none
    // The report code that asked for the query frees it.
    void ExecuteFunction(TraParamList& p) override { devolve(p, 0, static_cast<TDataSet*>(NovaQuery().release())); }
};

}  // namespace

// The names given here are the ones Execute looks up; they are not checked against the signatures,
// so both have to be changed together. Running this twice is harmless, since a known name is
// replaced and not added again.
void FuncoesRAPInitialization()
{
    TraFunctionRegistry::Register("Extenso", ClassOf<TFuncaoExtenso>());
    TraFunctionRegistry::Register("Prompt", ClassOf<TFuncaoPrompt>());
    TraFunctionRegistry::Register("ObtemValorParametro", ClassOf<TFuncaoObtemValorParametro>());
    TraFunctionRegistry::Register("ObtemNomeEmpresa", ClassOf<TFuncaoObtemNomeEmpresa>());
    TraFunctionRegistry::Register("ObtemUsuarioCorrente", ClassOf<TFuncaoObtemUsuarioCorrente>());
    TraFunctionRegistry::Register("FuncaoPrimeiroDiaMes", ClassOf<TFuncaoFuncaoPrimeiroDiaMes>());
    TraFunctionRegistry::Register("ObtemCodigoEmpresa", ClassOf<TFuncaoObtemCodigoEmpresa>());
    TraFunctionRegistry::Register("ParametroSistema", ClassOf<TFuncaoParametroSistema>());
    TraFunctionRegistry::Register("ObtemValorCampo", ClassOf<TFuncaoObtemValorCampo>());
    TraFunctionRegistry::Register("SetParametroQuery", ClassOf<TFuncaoSetParametroQuery>());
    TraFunctionRegistry::Register("Next", ClassOf<TFuncaoNext>());
    TraFunctionRegistry::Register("Prior", ClassOf<TFuncaoPrior>());
    TraFunctionRegistry::Register("Last", ClassOf<TFuncaoLast>());
    TraFunctionRegistry::Register("First", ClassOf<TFuncaoFirst>());
    TraFunctionRegistry::Register("Eof", ClassOf<TFuncaoEof>());
    TraFunctionRegistry::Register("Bof", ClassOf<TFuncaoBof>());
    TraFunctionRegistry::Register("GetValorCampoQuery", ClassOf<TFuncaoGetValorCampoQuery>());
    TraFunctionRegistry::Register("Formatar", ClassOf<TFuncaoFormatar>());
    TraFunctionRegistry::Register("ExecutaSQL", ClassOf<TFuncaoExecuteSQL>());
    TraFunctionRegistry::Register("FormataDataExtenso", ClassOf<TFuncaoFormataDataExtenso>());
    TraFunctionRegistry::Register("ObtemCaminhoRelatorio", ClassOf<TFuncaoObtemCaminhoRelatorio>());
    TraFunctionRegistry::Register("TruncaValor", ClassOf<TFuncaoTruncaValor>());
    TraFunctionRegistry::Register("StringToColor", ClassOf<TFuncaoStringToColor>());
    TraFunctionRegistry::Register("GetImageSQL", ClassOf<TFuncaoGetImageSQL>());
    TraFunctionRegistry::Register("NewQuery", ClassOf<TFuncaoNewQuery>());
}
