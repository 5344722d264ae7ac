// The host operations of a run: each finds the bank's plug-in class by name, runs one of its
// published operations on the run and a list of lines, and saves or reads the file.
#include <filesystem>
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "collection/host/gbCnab.h"
#include "collection/host/gbCobranca.h"
#include "collection/host/gbLayout.h"
#include "collection/host/gbPlugin.h"
#include "runtime/dialogs.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text.h"

// Carries out the host side of a collection run: choosing a plug-in class, calling its operation,
// and moving lines between the run and a file. The generating methods take the bank from the first
// title or cheque, let the plug-in fill a list and save it if the operation returns true. The
// reading methods empty the run's list, load the file, and tell layout and bank from the first
// line before the plug-in parses it. Both directions go through classe and chamar, which turn a
// missing class or operation into an exception. The title and bank lookups are reached through
// hooks that install_collection_host sets.
std::string linha_cheque(const TgbCheque& c);  // gbCheque.cpp

namespace {

// A failure text with the bank's code at "%s", put together only when the failure happens: the
// lookups below run for every title of a file (check digit, bar code).
struct falta {
    // Not explicit on purpose: callers can pass a plain literal where the text needs no bank code,
    // as GerarPagamento does.
    falta(const char* m) : mensagem(m) {}
    falta(std::string_view m, std::string_view c) : mensagem(m), codigo(c) {}
    std::string texto() const { return StringReplace(mensagem, "%s", codigo, rfNone); }
    // Both members are views and own nothing, so the message and the code must outlive this
    // object. Callers keep the code in a local variable that lives past the call.
    std::string_view mensagem;
    std::string_view codigo;
};

falta com_codigo(std::string_view mensagem, std::string_view codigo)
{
    return {mensagem, codigo};
}

// The code is filled with zeros to three characters because it is appended to class name prefixes
// and compared with literals such as "001". An unpadded code would miss both.
std::string codigo_banco(const TgbBanco& banco)
{
    return PreencherCampo(banco.Codigo(), 3, false, '0');
}

// The class of that name, or a failure with the given text.
const runtime::registered_class& classe(const std::string& nome, const falta& sem)
{
    // Done before each lookup here, so callers of classe need not register first. Code that calls
    // FindClass directly has to do it itself.
    register_collection_plugins();
    const auto* c = runtime::FindClass(nome);
    if (!c) throw std::runtime_error(sem.texto());
    return *c;
}

// Runs one operation the way the host always does: an instance of the class for the length of
// the call, freed also when the operation fails; the operation itself gets no instance.
template <class Sig, class... A>
auto chamar(const runtime::registered_class& c, std::string_view operacao,
            const falta& sem, A&&... args)
{
    const std::unique_ptr<runtime::registered_object> instancia = c.create();
    // The lookup is by name and signature together, so Sig has to be the type the plug-in
    // published the operation with. A null result becomes the caller's failure text, before
    // anything in the run is touched by the plug-in.
    Sig* op = c.method<Sig>(operacao);
    if (!op) throw std::runtime_error(sem.texto());
    return op(std::forward<A>(args)...);
}

// The file name without its folder, with either separator.
std::string parte_nome(const std::string& caminho)
{
    const auto barra = caminho.find_last_of("/\\");
    return barra == std::string::npos ? caminho : caminho.substr(barra + 1);
}

bool arquivo_existe(const std::string& nome)
{
    // With the error_code overload a path that can't be examined gives false instead of throwing a
    // filesystem exception, so carregar reports it with its own message. A folder gives false too.
    std::error_code erro;
    return !nome.empty() && std::filesystem::is_regular_file(nome, erro);
}

// Every bank file is saved the same way, whole or not at all: the lines as Windows-1252, each
// followed by CR LF.
void salvar_ansi(const TStringList& linhas, const std::string& nome)
{
    runtime::save_lines(nome, {linhas.begin(), linhas.end()});
}

// Bank 001 takes no blank lines and no line break after the last line.
void salvar_001(const TStringList& linhas, const std::string& nome)
{
    runtime::save_lines(nome, {linhas.begin(), linhas.end()},
                        {.skip_blank_lines = true, .break_after_last = false});
}

// Loads a return file, after the run's list was emptied: read once and, unless it is plain
// ASCII (the usual bank file, the same text in every encoding the loader knows), converted once
// by cnab::texto_do_retorno.
void carregar(const std::string& nome, TStringList& linhas)
{
    if (!arquivo_existe(nome)) throw std::runtime_error(com_codigo("O arquivo %s não foi localizado", nome).texto());
    std::string bytes = runtime::read_regular_file(nome);
    if (!runtime::is_ascii(bytes)) bytes = cnab::texto_do_retorno(bytes);
    cnab::linhas_do_retorno(bytes, linhas);
}

// A reader that fails leaves no half-read file in the run.
template <class Lista, class F>
bool ler_ou_esvaziar(Lista& lista, F&& leitura)
{
    try {
        // A reader that returns false without throwing keeps whatever it had already put in the
        // list; only an exception empties it.
        return leitura();
    } catch (...) {
        lista.Clear();
        throw;
    }
}

std::string nome_banco(const TgbBanco& banco)
{
    const std::string codigo = codigo_banco(banco);
    const auto& c =
        classe("TgbBanco" + codigo, com_codigo("O banco %s não está disponível", codigo));
    return chamar<gb_op_nome>(c, "GetNomeBanco",
                              com_codigo("O nome do banco %s não está disponível", codigo));
}

// Uses the bank of the title's own assignor account, not that of a run, so it works for a title
// that belongs to no run.
std::string digito_nosso_numero(const TgbTitulo& titulo)
{
    const std::string codigo = codigo_banco(titulo.Cedente.ContaBancaria.Banco);
    const auto& c = classe("TgbBanco" + codigo,
                           com_codigo("Os boletos para o banco %s não estão disponíveis", codigo));
    return chamar<gb_op_titulo>(
        c, "CalcularDigitoNossoNumero",
        com_codigo("O cálculo do dígito do nosso número para o banco %s não está disponível",
                   codigo),
        titulo);
}

std::unique_ptr<TgbCobCodBar> codigo_barra(const TgbTitulo& titulo)
{
    const std::string banco = codigo_banco(titulo.Cedente.ContaBancaria.Banco);
    const std::string fator =
        PreencherCampo(CalcularFatorVencimento(titulo.DataVencimento), 4, false, '0');
    // The amount goes in as cents, without a separator, in ten digits: 123.45 becomes 0000012345.
    const std::string valor = FormatCurr("0000000000", titulo.ValorDocumento * 100);
    const auto& c = classe("TgbBanco" + banco,
                           com_codigo("Os boletos para o banco %s não estão disponíveis", banco));
    const std::string livre = chamar<gb_op_titulo>(
        c, "GetCampoLivreCodigoBarra",
        com_codigo("A geração de código de barras para títulos do banco %s não está disponível",
                   banco),
        titulo);
    // This is the code without its check digit. The order is fixed: GetLinhaDigitavel later cuts
    // the same text by position.
    const std::string base = banco + "9" + fator + valor + livre;
    std::string digito = CalcularModulo11(base, 9, false);
    // The check digit is never left as "0"; "1" takes its place.
    if (digito == "0") digito = "1";
    auto codbar = std::make_unique<TgbCobCodBar>();
    // The digit covers the whole base and is then inserted as the fifth character, after the bank
    // and the "9". Factor and amount therefore sit at positions 6-19, where GetLinhaDigitavel
    // reads them.
    codbar->Codigo = base.substr(0, 4) + digito + base.substr(4);
    return codbar;
}

}  // namespace

void SalvarArquivoRemessa(const TStringList& Linhas, const std::string& NomeArquivo,
                          const std::string& CodigoBanco)
{
    // The comparison is with the three-character code, as codigo_banco gives it; "1" would fall
    // through to the common format. Bank 748 gets the ascii option in place of the usual encoding.
    if (CodigoBanco == "001")
        salvar_001(Linhas, NomeArquivo);
    else if (CodigoBanco == "748")
        runtime::save_lines(NomeArquivo, {Linhas.begin(), Linhas.end()}, {.ascii = true});
    else
        salvar_ansi(Linhas, NomeArquivo);
}

// Has to run before anything calls through these four hooks. Running it again just stores the same
// functions.
void install_collection_host()
{
    auto& hooks = plugin_hooks();
    hooks.nome_banco = nome_banco;
    hooks.digito_nosso_numero = digito_nosso_numero;
    hooks.codigo_barra = codigo_barra;
    hooks.linha_cheque = linha_cheque;
}

bool TgbCobranca::GerarRemessa()
{
    // Checked first because the bank is taken from Titulos[0] below.
    if (Titulos.Count() == 0)
        throw std::runtime_error(
            "Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia");
    TStringList remessa;
    // A test run stays a test run; any other movement, such as one left by an earlier read,
    // becomes a normal remittance.
    if (TipoMovimento != tmRemessa && TipoMovimento != tmRemessaTeste) TipoMovimento = tmRemessa;
    // The first title decides the plug-in for the whole run, whatever banks the later titles
    // carry.
    const std::string banco = codigo_banco(Titulos[0].Cedente.ContaBancaria.Banco);
    const auto& c = classe(
        "TgbBanco" + banco,
        com_codigo("Processamento de arquivos remessa / retorno para o banco %s não está disponível",
                   banco));
    TgbCobranca& run = *this;
    const bool gerou = chamar<gb_op_gerar>(
        c, "GerarRemessa",
        com_codigo("A geração de arquivo remessa para o banco %s não está disponível", banco), run,
        remessa);
    // NomeArquivo is read after the operation, which receives the run and may have changed the
    // name. When the operation returns false, nothing is written.
    if (gerou) SalvarArquivoRemessa(remessa, NomeArquivo, banco);
    return gerou;
}

bool TgbCobranca::LerRetorno()
{
    TStringList retorno;
    // Emptied before loading, so a missing or rejected file leaves no titles from an earlier read.
    Titulos.Clear();
    carregar(NomeArquivo, retorno);
    // Too short to be parsed: the result is false, not an exception, and LayoutArquivo and
    // TipoMovimento keep their old values.
    if (retorno.Count() < 3) return false;

    const std::string& primeira = retorno[0];
    std::string banco;
    // The length of the first line alone selects the layout; the checks inside each case then
    // confirm that it is a collection return.
    switch (Length(primeira)) {
    case 240:
        LayoutArquivo = laCNAB240;
        banco = Copy(primeira, 1, 3);
        // Position 143 must hold "2", except for bank 756 when CobrancaBancoVinculado is "BB" in
        // either case; that combination skips the check.
        if (!(banco == "756" && UpperCase(CobrancaBancoVinculado) == "BB") &&
            Copy(primeira, 143, 1) != "2")
            throw std::runtime_error(NomeArquivo +
                                     " não é um arquivo de retorno de cobrança com layout CNAB240");
        break;
    case 400: {
        LayoutArquivo = laCNAB400;
        // Accents are removed for the comparison, so a header with "COBRANÇA" matches as well. The
        // bank is still cut from the unchanged line.
        const std::string sem_acentos = RemoverAcentos(primeira);
        if (Copy(sem_acentos, 1, 19) != "02RETORNO01COBRANCA" &&
            Copy(sem_acentos, 1, 21) != "02RETORNO04EMPRESTIMO" &&
            Copy(sem_acentos, 1, 22) != "02RETORNO01FATURIZACAO")
            throw std::runtime_error(NomeArquivo +
                                     " não é um arquivo de retorno de cobrança com layout CNAB400");
        banco = Copy(primeira, 77, 3);
        if (banco == "000") banco = "999";  // the factoring layout
        break;
    }
    default:
        // The layout is recorded before the throw, so after this failure the run holds laOutro.
        LayoutArquivo = laOutro;
        throw std::runtime_error(
            NomeArquivo + " não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400");
    }
    // Set once the header has been accepted; a rejected file leaves the previous movement in
    // place.
    TipoMovimento = tmRetorno;

    const auto& c = classe(
        "TgbBanco" + banco,
        com_codigo("Processamento de arquivos remessa / retorno para o banco %s não está disponível",
                   banco));
    TgbCobranca& run = *this;
    // Only the plug-in call needs this guard, since Titulos is still empty if anything above
    // fails.
    return ler_ou_esvaziar(Titulos, [&] {
        return chamar<gb_op_ler>(
            c, "LerRetorno",
            com_codigo("O processamento de arquivo retorno do banco %s não está disponível", banco),
            run, retorno);
    });
}

bool TgbCobranca::GerarPagamento()
{
    if (Titulos.Count() == 0)
        throw std::runtime_error(
            "Não há títulos para gerar arquivo pagamento. A coleção de títulos está vazia");
    // As in GerarRemessa, the test movement is kept and any other is replaced by the payment one.
    if (TipoMovimento != tmremPagto && TipoMovimento != tmRemessaTeste) TipoMovimento = tmremPagto;
    TStringList remessa;
    const std::string banco = codigo_banco(Titulos[0].Cedente.ContaBancaria.Banco);
    const auto& c = classe("TgbPagto" + banco,
                           com_codigo("Processamento de arquivos remessa pagamentos / retorno para "
                                      "o banco %s não está disponível",
                                      banco));
    TgbCobranca& run = *this;
    const bool gerou = chamar<gb_op_gerar>(
        c, "GerarPagto", "A geração de arquivo de pagamentos não está disponível", run, remessa);
    // Payment files take the common format for all banks; the special cases of
    // SalvarArquivoRemessa don't apply here.
    if (gerou) salvar_ansi(remessa, NomeArquivo);
    return gerou;
}

bool TgbCobranca::GerarPagtoDarf()
{
    if (Titulos.Count() == 0)
        throw std::runtime_error(
            "Não há títulos para gerar arquivo Darf. A coleção de títulos está vazia");
    // Set without a condition, so a test movement is replaced here too, unlike in GerarPagamento.
    TipoMovimento = tmremPagto;
    TStringList remessa;
    const std::string banco = codigo_banco(Titulos[0].Cedente.ContaBancaria.Banco);
    // One class serves all banks, so the first title's bank is used only in the failure text.
    const auto& c = classe("TgbpagtoDarf",
                           com_codigo("Processamento de arquivos remessa pagamentos de darfs / "
                                      "retorno para o banco %s não está disponível",
                                      banco));
    TgbCobranca& run = *this;
    const bool gerou = chamar<gb_op_gerar>(
        c, "GerarDarf", "A geração de arquivo de pagamentos de darf não está disponível", run,
        remessa);
    if (gerou) salvar_ansi(remessa, NomeArquivo);
    return gerou;
}

bool TgbCobranca::LerRetPgto()
{
    TStringList retorno;
    Titulos.Clear();
    carregar(NomeArquivo, retorno);
    if (retorno.Count() < 3) return false;

    const std::string& primeira = retorno[0];
    const std::string classe_falta =
        "Processamento de arquivos remessa / retorno para o banco %s não está disponível";
    std::string nome;
    std::string banco;
    bool sem_classe_e_falso = false;  // 400 and 500: a bank without a payment plug-in
    switch (Length(primeira)) {
    case 240:
        LayoutArquivo = laCNAB240;
        if (Copy(primeira, 143, 1) != "2")
            throw std::runtime_error(
                NomeArquivo + " não é um arquivo de retorno de pagamento com layout CNAB240");
        banco = Copy(primeira, 1, 3);
        // Assigned inside each case because the movement depends on the layout: 350 sets
        // TmRetDarf, the others tmRetPagto. It comes after the header check, so a rejected header
        // doesn't change it.
        TipoMovimento = tmRetPagto;
        nome = "Tgbpagto" + banco;
        break;
    case 350:
        LayoutArquivo = laDARF350;
        if (Copy(primeira, 1, 1) != "A")
            throw std::runtime_error(NomeArquivo +
                                     " não é um arquivo de retorno de pagamento darf ");
        // The line isn't asked for a bank in this layout. The class name is fixed, and this code
        // serves the failure texts.
        banco = "001";
        TipoMovimento = TmRetDarf;
        nome = "TgbPagtoDarf";
        break;
    case 400:
        LayoutArquivo = laCNAB400;
        if (Copy(primeira, 2, 1) != "2")
            throw std::runtime_error(
                NomeArquivo + " não é um arquivo de retorno de pagamento com layout CNAB400");
        banco = Copy(primeira, 77, 3);
        TipoMovimento = tmRetPagto;
        nome = "Tgbpagto" + banco;
        sem_classe_e_falso = true;
        break;
    case 500: {
        LayoutArquivo = laCNAB500;
        // Position 68 accepts two values, "1" or "2". The bank isn't read from the line but fixed
        // just below, so this layout leads to a single class.
        const std::string tipo = Copy(primeira, 68, 1);
        if (tipo != "1" && tipo != "2")
            throw std::runtime_error(
                NomeArquivo + " não é um arquivo de retorno de pagamento com layout CNAB500");
        banco = "237";
        TipoMovimento = tmRetPagto;
        nome = "Tgbpagto" + banco;
        sem_classe_e_falso = true;
        break;
    }
    default:
        LayoutArquivo = laOutro;
        throw std::runtime_error(NomeArquivo + " não é um arquivo de retorno de pagamento com "
                                               "layout CNAB240 ou CNAB400");
    }

    register_collection_plugins();
    // FindClass is called directly here, hence the registration just above. For 400 and 500 a
    // missing class gives false, with layout and movement already set; for 240 and 350 classe
    // throws instead.
    if (sem_classe_e_falso && !runtime::FindClass(nome)) return false;
    const auto& c = classe(nome, com_codigo(classe_falta, banco));
    TgbCobranca& run = *this;
    return ler_ou_esvaziar(Titulos, [&] {
        return chamar<gb_op_ler>(
            c, "LerRetpagto",
            com_codigo("O processamento de arquivo retorno do banco %s não está disponível", banco),
            run, retorno);
    });
}

bool TgbCobranca::GerarDepCheque()
{
    if (Cheques.Count() == 0)
        throw std::runtime_error(
            "Não há cheques para gerar arquivo de depósito. A coleção de cheques está vazia.");
    TipoMovimento = tmRemCheque;
    const std::string banco = codigo_banco(Cheques[0].Cedente.ContaBancaria.Banco);
    // Remembered before the operation runs, because the plug-in may put another name into
    // NomeArquivo to suit its layout.
    const std::string nome_escolhido = parte_nome(NomeArquivo);
    TStringList remessa;
    const auto& c = classe("TgbConvCheque" + banco,
                           com_codigo("Processamento de arquivos remessa depósito / retorno para o "
                                      "banco %s não está disponível",
                                      banco));
    TgbCobranca& run = *this;
    const bool gerou = chamar<gb_op_gerar>(
        c, "GerarDeposito", "A geração de arquivo de depósitos não está disponível", run,
        remessa);
    // Saved under the name the plug-in left, before the warning, so the file is already on disk
    // when the user reads about the change.
    if (gerou) salvar_ansi(remessa, NomeArquivo);
    const std::string nome_alterado = parte_nome(NomeArquivo);
    // Only the names without folders are compared, so a change of folder alone gives no warning.
    // The comparison also happens when nothing was generated.
    if (nome_alterado != nome_escolhido)
        runtime::dialogs().warning(
            "Aviso",
            "Houve alteração no nome do arquivo para atender ao Layout especificado.\r\nNome "
            "Escolhido : " +
                nome_escolhido + "\r\nNome Alterado : " + nome_alterado);
    return gerou;
}

bool TgbCobranca::LerRetCheques()
{
    TStringList retorno;
    // Cheque returns fill Cheques, so this list is emptied and Titulos is left alone.
    Cheques.Clear();
    carregar(NomeArquivo, retorno);
    if (retorno.Count() < 3) return false;

    const std::string& primeira = retorno[0];
    const std::string classe_falta =
        "Processamento de arquivos remessa / retorno para o banco %s não está disponível";
    std::string banco;
    switch (Length(primeira)) {
    case 160:
        LayoutArquivo = laCNAB160;
        banco = Copy(primeira, 1, 3);
        if (banco == "000") {
            // A header with bank "000" doesn't identify the bank, so it is taken from positions
            // 56-58 of the second line, where "237" is the one value accepted. The earlier count
            // check guarantees that this line exists.
            banco = Copy(retorno[1], 56, 3);
            if (banco != "237") throw std::runtime_error(com_codigo(classe_falta, banco).texto());
        }
        break;
    case 240:
        LayoutArquivo = laCNAB240;
        if (Copy(primeira, 143, 1) != "2")
            throw std::runtime_error(
                NomeArquivo +
                " não é um arquivo de retorno de custodia de cheques com layout CNAB240");
        banco = Copy(primeira, 1, 3);
        break;
    default:
        LayoutArquivo = laOutro;
        throw std::runtime_error(
            NomeArquivo + " não é um arquivo de retorno de custodia de cheques com layout CNAB240");
    }
    TipoMovimento = tmRetCheque;
    const auto& c = classe("TgbConvCheque" + banco, com_codigo(classe_falta, banco));
    TgbCobranca& run = *this;
    // Guards Cheques, the list this operation fills: an exception halfway through leaves it empty
    // and still reaches the caller.
    return ler_ou_esvaziar(Cheques, [&] {
        return chamar<gb_op_ler>(
            c, "LerRetDeposito",
            com_codigo("O processamento de arquivo retorno do banco %s não está disponível", banco),
            run, retorno);
    });
}
