/*
 * Builds the fake plug-ins and registers them by class name, each with a table of operation names
 * and functions. Bank 901 works from layout tables: its writer hands the run to the header, detail
 * and trailer layouts, and its reader fills one title from segments T and U. The 902 functions
 * obey and record in the single object that roteiro() returns, which is how a test steers them and
 * sees what the host called. register_test_plugins() has to run before the host looks for these
 * classes.
 */
#include "tests/collection/test_plugins.h"

#include <mutex>
#include <stdexcept>

#include "collection/host/gbCnab.h"
#include "collection/host/gbLayout.h"
#include "collection/host/gbPlugin.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

namespace {

// ---- bank 901: a plug-in as the banks write theirs ----

const char* const codigo_901 = "901";

using namespace cnab;
using remessa_901 = position<TgbTitulo>;

// Positions count from 1 and the fields join without gaps up to 400, so changing one width means
// moving the fields after it. The cedente's code and name are taken from a title, the file date
// from the run.
const record_layout<remessa_901> header_400{"901 CNAB 400 header", 400, {
    {   1,   1, fixed("0") },
    {   2,   1, fixed("1") },
    {   3,   7, fixed("REMESSA") },
    {  10,   2, fixed("01") },
    {  12,  15, alfa,  [](const remessa_901&) { return "COBRANCA"; } },
    {  27,  20, num,   [](const remessa_901& r) { return r.item.Cedente.CodigoCedente; } },
    {  47,  30, alfa,  [](const remessa_901& r) { return r.item.Cedente.Nome; } },
    {  77,   3, num,   [](const remessa_901&) { return codigo_901; } },
    {  80,  15, alfa,  [](const remessa_901&) { return "BANCO DE TESTE"; } },
    {  95,   6, date("ddmmyy"), [](const remessa_901& r) { return r.run.DataArquivo; } },
    { 101, 294, blanks },
    { 395,   6, counter,   [](const remessa_901& r) { return std::to_string(r.sequence); } },
}};

// The blanks end at 394, since 109 + 286 = 395, where the sequence number starts in all three
// layouts.
const record_layout<remessa_901> detalhe_400{"901 CNAB 400 detalhe", 400, {
    {   1,   1, fixed("1") },
    {   2,  20, num,   [](const remessa_901& r) { return r.item.NossoNumero; } },
    {  22,  10, alfa,  [](const remessa_901& r) { return r.item.SeuNumero; } },
    {  32,   2, raw,   [](const remessa_901& r) { return r.item.TipoOcorrenciaInt; } },
    {  34,   6, date("ddmmyy"), [](const remessa_901& r) { return r.item.DataVencimento; } },
    {  40,  13, cents, [](const remessa_901& r) { return r.item.ValorDocumento; } },
    {  53,   8, date("ddmmyyyy"), [](const remessa_901& r) -> value {
           if (r.item.DataDesconto > 0) return r.item.DataDesconto;
           return {};  // zeros without a discount date
       } },
    {  61,  40, alfa,  [](const remessa_901& r) { return r.item.Sacado.Nome; } },
    { 101,   8, alfa_zeros, [](const remessa_901& r) { return r.item.Sacado.Endereco.CEP(); } },
    { 109, 286, blanks },
    { 395,   6, counter,   [](const remessa_901& r) { return std::to_string(r.sequence); } },
}};

const record_layout<remessa_901> trailer_400{"901 CNAB 400 trailer", 400, {
    {   1,   1, fixed("9") },
    {   2, 393, blanks },
    { 395,   6, counter,   [](const remessa_901& r) { return std::to_string(r.sequence); } },
}};

// Return, CNAB 240.
const return_layout<TgbTitulo> segmento_t{"901 CNAB 240 retorno segmento T", 240, {
    {  16,   2, [](TgbTitulo& t, const cut& v) { t.OcorrenciaOriginal = v.text(); } },
    {  38,  20, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    {  82,  15, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 149,  30, [](TgbTitulo& t, const cut& v) { t.Sacado.Nome = v.trimmed(); } },
    { 214,  10, [](TgbTitulo& t, const cut& v) { t.MotivoRejeicaoComando = v.text(); } },
}};

// Fills the same title as segment T: T brings the face value, U the amount paid and the date of
// the occurrence.
const return_layout<TgbTitulo> segmento_u{"901 CNAB 240 retorno segmento U", 240, {
    {  78,  15, [](TgbTitulo& t, const cut& v) { t.Valorpagamento = v.cents(); } },
    { 138,   8, [](TgbTitulo& t, const cut& v) { t.DataOcorrencia = v.date_ddmmyyyy(); } },
}};

std::string GetNomeBanco901() { return "BANCO DE TESTE"; }

std::string CalcularDigitoNossoNumero901(const TgbTitulo& t)
{
    return CalcularModulo11(PreencherCampo(t.NossoNumero, 11, false, '0'), 9, false);
}

std::string GetCampoLivreCodigoBarra901(const TgbTitulo& t)
{
    // 17 + 8 = 25 characters, the size of the free field in the 44-digit barcode of a Brazilian
    // bank slip.
    return PreencherCampo(t.NossoNumero, 17, false, '0') +
           PreencherCampo(t.Cedente.CodigoCedente, 8, false, '0');
}

bool GerarRemessa901(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // Any other layout is refused before a line is added to Remessa.
    if (ACobranca.LayoutArquivo != laCNAB400) return false;
    // Built on the first call and kept for later ones.
    static const remittance_400<TgbTitulo> remessa{
        .header = header_400, .details = {{detalhe_400}}, .trailer = trailer_400};
    remessa.write(ACobranca, Remessa);
    return true;
}

bool LerRetorno901(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // The first three characters, where CNAB 240 keeps the bank code, are checked against 901, and
    // a mismatch has its own message. The run's LayoutArquivo is not consulted.
    return return_240<TgbTitulo>{
        .checks = {{1, 1, 3, codigo_901,
                    [] { return std::string("Este não é um retorno de cobrança do banco 901 - BANCO DE TESTE"); }}},
        .group = {{'T', [](const record& r, TgbTitulo& titulo) {
                       segmento_t.read(r, titulo);
                       // Must follow the read, which puts the reason codes into the title; the
                       // field's ten characters have room for five two-character codes.
                       titulo.DescricaoMotivoRejeicaoComando =
                           describe_reasons(titulo.MotivoRejeicaoComando, motivo_901);
                   }},
                  {'U', [](const record& r, TgbTitulo& titulo) { segmento_u.read(r, titulo); }}},
        .close = [](TgbTitulo& titulo) { titulo.Cedente.ContaBancaria.Banco.SetCodigo(codigo_901); },
    }.read(ACobranca, Retorno);
}

// ---- bank 902: scripted ----

class TgbBanco902 : public gb_plugin {
public:
    // The count rises and falls with the plug-in objects, so a test can tell whether the host has
    // released them.
    TgbBanco902() { ++roteiro().instancias_vivas; }
    ~TgbBanco902() override { --roteiro().instancias_vivas; }
};

// Adds the scripted lines even when the scripted result is false, so a test can see what the host
// does with the output of a failed writer. An empty novo_nome leaves the file name alone.
bool gerar_902(TgbCobranca& ACobranca, TStringList& Remessa, const char* operacao)
{
    auto& r = roteiro();
    r.operacao = operacao;
    for (const auto& l : r.linhas) Remessa.Add(l);
    if (!r.novo_nome.empty()) ACobranca.NomeArquivo = r.novo_nome;
    return r.resultado;
}

// Serves both titles and cheques. The operation and lines are recorded before any failure, so they
// can be checked after the exception. With -1 nothing is added and the scripted result is
// returned; 0 raises at once; 2 adds two blank items and then raises, leaving a partly filled
// list.
template <class Lista, class Item>
bool ler_902(Lista& lista, const TStringList& Retorno, const char* operacao)
{
    auto& r = roteiro();
    r.operacao = operacao;
    r.lidas = Retorno;
    if (r.titulos_antes_de_falhar >= 0) {
        Item item;
        for (int i = 0; i < r.titulos_antes_de_falhar; ++i) lista.Add(item);
        throw std::runtime_error("falha do leitor 902");
    }
    return r.resultado;
}

bool GerarRemessa902(TgbCobranca& c, TStringList& l) { return gerar_902(c, l, "GerarRemessa"); }
bool GerarPagto902(TgbCobranca& c, TStringList& l) { return gerar_902(c, l, "GerarPagto"); }
bool GerarDarf902(TgbCobranca& c, TStringList& l) { return gerar_902(c, l, "GerarDarf"); }
bool GerarDeposito902(TgbCobranca& c, TStringList& l) { return gerar_902(c, l, "GerarDeposito"); }
bool LerRetorno902(TgbCobranca& c, const TStringList& l)
{
    return ler_902<TgbTituloList, TgbTitulo>(c.Titulos, l, "LerRetorno");
}
bool LerRetpagto902(TgbCobranca& c, const TStringList& l)
{
    return ler_902<TgbTituloList, TgbTitulo>(c.Titulos, l, "LerRetpagto");
}
bool LerRetDeposito902(TgbCobranca& c, const TStringList& l)
{
    return ler_902<TgbChequeList, TgbCheque>(c.Cheques, l, "LerRetDeposito");
}

}  // namespace

// An unknown code is kept in the text: 99 gives "99-?".
std::string motivo_901(std::string_view codigo)
{
    if (codigo == "01") return "01-Código do Banco Inválido";
    if (codigo == "08") return "08-Nosso Numero Inválido";
    return std::string(codigo) + "-?";
}

roteiro_902& roteiro()
{
    // Lives for the whole program, so what one test scripts stays for the next unless it is reset.
    static roteiro_902 r;
    return r;
}

void register_test_plugins()
{
    static std::once_flag once;
    // Each test may call this; the registrations run once. If one throws, the flag stays unset and
    // the next call tries again.
    std::call_once(once, [] {
        register_collection_plugins();
        // Registered on the plain base class, so 901 and 903 objects are not in the live count;
        // those registered with TgbBanco902 are.
        runtime::RegisterClass<gb_plugin>(
            "TgbBanco901", {{"GetNomeBanco", &GetNomeBanco901},
                            {"CalcularDigitoNossoNumero", &CalcularDigitoNossoNumero901},
                            {"GetCampoLivreCodigoBarra", &GetCampoLivreCodigoBarra901},
                            {"GerarRemessa", &GerarRemessa901},
                            {"LerRetorno", &LerRetorno901}});
        runtime::RegisterClass<TgbBanco902>("TgbBanco902", {{"GerarRemessa", &GerarRemessa902},
                                                            {"LerRetorno", &LerRetorno902}});
        runtime::RegisterClass<TgbBanco902>("TgbPagto902", {{"GerarPagto", &GerarPagto902},
                                                            {"LerRetpagto", &LerRetpagto902}});
        // The two 237 classes can only read returns; they publish no writer.
        runtime::RegisterClass<TgbBanco902>("TgbPagto237", {{"LerRetpagto", &LerRetpagto902}});
        runtime::RegisterClass<TgbBanco902>("TgbpagtoDarf", {{"GerarDarf", &GerarDarf902},
                                                             {"LerRetpagto", &LerRetpagto902}});
        runtime::RegisterClass<TgbBanco902>("TgbConvCheque902",
                                            {{"GerarDeposito", &GerarDeposito902},
                                             {"LerRetDeposito", &LerRetDeposito902}});
        runtime::RegisterClass<TgbBanco902>("TgbConvCheque237",
                                            {{"LerRetDeposito", &LerRetDeposito902}});
        // An empty table makes the class exist while its operations do not, a different case from
        // a bank with no class at all.
        runtime::RegisterClass<gb_plugin>("TgbBanco903", {});
        runtime::RegisterClass<gb_plugin>("TgbPagto903", {});
        runtime::RegisterClass<gb_plugin>("TgbConvCheque903", {});
    });
}
