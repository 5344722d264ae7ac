/*
 * Holds the movement collection and the host that imports a bank statement file. A read empties
 * the movements, loads the file and sets the layout from the length of its first line, then looks
 * a reader class up by name in the runtime registry and calls its LerRetorno with the host and the
 * lines. LerRetorno picks the class from the bank code or the generic flag, while
 * LerRetornoPadraoFebran goes straight to class 000. The text and category routines at the end are
 * what the readers use to turn fields into movement values.
 */
#include "cheques/statements/uExtratoBancario.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>

#include "collection/host/gbCnab.h"
#include "runtime/strutils.h"
#include "runtime/text.h"

using namespace uExtratoBancario;

// ---- the collection ----

TMovimentoCollection& TMovimentoCollection::operator=(const TMovimentoCollection& other)
{
    if (&other == this) return *this;
    // The copy is built apart and moved in at the end, so an allocation that throws halfway leaves
    // this collection as it was.
    std::vector<std::unique_ptr<TMovimentoCollectionItem>> copia;
    copia.reserve(other.m_items.size());
    for (const auto& item : other.m_items)
        copia.push_back(std::make_unique<TMovimentoCollectionItem>(*item));
    m_items = std::move(copia);
    return *this;
}

TMovimentoCollectionItem& TMovimentoCollection::Add()
{
    m_items.push_back(std::make_unique<TMovimentoCollectionItem>());
    return *m_items.back();
}

void TMovimentoCollection::check_index(int Index) const
{
    // Tested as int, before the callers cast: -1 would otherwise become a huge std::size_t.
    if (Index < 0 || Index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
}

TMovimentoCollectionItem& TMovimentoCollection::GetItem(int Index)
{
    check_index(Index);
    return *m_items[static_cast<std::size_t>(Index)];
}

const TMovimentoCollectionItem& TMovimentoCollection::GetItem(int Index) const
{
    check_index(Index);
    return *m_items[static_cast<std::size_t>(Index)];
}

void TMovimentoCollection::SetItem(int Index, const TMovimentoCollectionItem& Value)
{
    // Only the movement is replaced. The item object stays in place, so references to it remain
    // valid and see the new values.
    GetItem(Index).Movimento = Value.Movimento;
}

void TMovimentoCollection::Append(TMovimentoCollection&& other)
{
    // Appending a collection to itself would push into the vector being iterated and then clear
    // it.
    if (&other == this) return;
    // With the room reserved up front, the loop cannot reallocate or fail midway. It moves
    // pointers, so references to the items of other still hold, now owned here.
    m_items.reserve(m_items.size() + other.m_items.size());
    for (auto& item : other.m_items) m_items.push_back(std::move(item));
    other.m_items.clear();
}

// ---- the host ----

namespace {

std::string com_codigo(std::string_view mensagem, std::string_view codigo)
{
    return StringReplace(mensagem, "%s", codigo, rfNone);
}

bool arquivo_existe(const std::string& nome)
{
    // The error_code overload reports a failed look-up as false instead of throwing, so an
    // unreadable path, like a directory, ends in the caller's "não foi localizado".
    std::error_code erro;
    return !nome.empty() && std::filesystem::is_regular_file(nome, erro);
}

// A reader instance lives for the length of its call and is freed also when the call fails; the
// operation itself gets no instance.
bool chamar_leitor(const runtime::registered_class& classe, const std::string& falta,
                   TExtratoBancario& extrato, const TStringList& linhas)
{
    const std::unique_ptr<runtime::registered_object> instancia = classe.create();
    extrato_op_ler* ler = classe.method<extrato_op_ler>("LerRetorno");
    if (!ler) throw std::runtime_error(falta);
    return ler(extrato, linhas);
}

}  // namespace

// Empties the movements, loads the file and decides the layout from its first line; false when
// the file has fewer than three lines.
bool TExtratoBancario::carregar(TStringList& linhas)
{
    // Cleared before anything can fail: a missing, short or refused file leaves an empty
    // collection, not the movements of the previous read.
    Movimentos.Clear();
    if (!arquivo_existe(Arquivo))
        throw std::runtime_error(com_codigo("O arquivo %s não foi localizado.", Arquivo));
    // As TStringList::LoadFromFile reads it, a CR CR LF being one line break, a byte-order mark
    // skipped as every return's.
    cnab::linhas_do_retorno(cnab::texto_do_retorno(runtime::read_file_bytes(Arquivo)), linhas);
    // LayoutArquivo keeps its previous value on this path.
    if (linhas.Count() < 3) return false;
    switch (Length(linhas[0])) {
    case 240:
        LayoutArquivo = uExtratoBancario::laCNAB240;
        break;
    // Accepted here, but ler_extrato takes only laCNAB240, so a reader built on it refuses a
    // 400-position file with its own message.
    case 400:
        LayoutArquivo = uExtratoBancario::laCNAB400;
        break;
    default:
        LayoutArquivo = uExtratoBancario::laOutro;
        throw std::runtime_error(Arquivo +
                                 " não é um arquivo de retorno de extrato bancário válido.");
    }
    return true;
}

bool TExtratoBancario::LerRetorno()
{
    TStringList linhas;
    if (!carregar(linhas)) return false;
    register_statement_readers();
    // Copy counts from 1: a first line starting with "237" selects the class TExtratoBanco237.
    std::string codigo = LeArquivoGenerico ? "000" : Copy(linhas[0], 1, 3);
    const runtime::registered_class* classe = runtime::FindClass("TExtratoBanco" + codigo);
    // A bank without a reader of its own may still write the FEBRABAN layout. Only a bank's
    // code falls back: a code with a blank or another byte among its three digits is a damaged
    // file, not another bank's, which the generic reader would read at other positions.
    if (!classe && !LeArquivoGenerico && Length(linhas[0]) == 240) {
        const cnab::record primeira(linhas[0], 1);
        const cnab::cut banco = primeira.field(1, 3);
        // Called for its check alone, the number being dropped. It comes before the flag is set,
        // so a refused code leaves LeArquivoGenerico untouched.
        banco.number(banco.bytes(), 999, "is not a valid integer value");
        // While this stays set, the next LerRetorno goes to class 000 even for a bank that has its
        // own reader.
        LeArquivoGenerico = true;
        codigo = "000";
        classe = runtime::FindClass("TExtratoBanco" + codigo);
    }
    if (!classe)
        throw std::runtime_error(com_codigo(
            "Processamento de arquivos de Extrato Bancário / retorno para o banco %s não está "
            "disponível",
            codigo));
    return chamar_leitor(
        *classe,
        com_codigo("O processamento de arquivo retorno do banco %s não está disponível", codigo),
        *this, linhas);
}

bool TExtratoBancario::LerRetornoPadraoFebran()
{
    TStringList linhas;
    if (!carregar(linhas)) return false;
    register_statement_readers();
    const runtime::registered_class* classe = runtime::FindClass("TExtratoBanco000");
    if (!classe)
        throw std::runtime_error("Processamento de arquivos de Extrato Bancário / retorno para o "
                                 "padrão Febraban não está disponível");
    return chamar_leitor(*classe,
                         "O processamento de arquivo retorno padrão febran não está disponível",
                         *this, linhas);
}

// ---- shared routines of the readers ----

namespace {

bool permitido(char32_t c)
{
    // Every character accepted here is ASCII, which is what lets FormatarCampoExtrato cast it to
    // one char without loss.
    if (c == U' ' || (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') ||
        (c >= U'A' && c <= U'Z'))
        return true;
    static const std::u32string sinais = U"`~'\"!@#$%^&*()_-+=|/\\{}[]:;,.<>";
    return sinais.find(c) != std::u32string::npos;
}

char sem_acento(char32_t c)
{
    // The two strings run in parallel, so an addition must go at the same index in both: Ç is at
    // 5, and sem[5] is C. Capitals suffice because the caller upper-cases first.
    static const std::u32string com = U"ÀÁÂÃÄÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜ";
    static const char sem[] = "AAAAACEEEEIIIINOOOOOUUUU";
    const auto at = com.find(c);
    return at == std::u32string::npos ? ' ' : sem[at];
}

}  // namespace

std::string FormatarCampoExtrato(std::string_view Texto, int Tamanho, bool AlinharEsquerda,
                                 char Preenchimento)
{
    const std::u32string chars = runtime::utf8_decode(Trim(AnsiUpperCase(Texto)));
    // Every character left is a single byte from here on.
    std::string texto;
    texto.reserve(chars.size());
    for (const char32_t c : chars)
        texto += permitido(c) ? static_cast<char>(c) : sem_acento(c);

    // A zero or negative Tamanho gives an empty result. The comparison below keeps the unsigned
    // subtraction from wrapping when the text is longer than the field.
    const std::size_t largura = Tamanho > 0 ? static_cast<std::size_t>(Tamanho) : 0;
    const std::string preenchimento(largura > texto.size() ? largura - texto.size() : 0,
                                    Preenchimento == '\0' ? ' ' : Preenchimento);
    const std::size_t mantidos = std::min(largura, texto.size());
    // With width 4, "1234567" gives "1234" left-aligned and "4567" right-aligned; "12"
    // right-aligned with a '0' fill gives "0012".
    const std::string resultado = AlinharEsquerda
                                      ? texto.substr(0, mantidos) + preenchimento
                                      : preenchimento + texto.substr(texto.size() - mantidos);
    // The text is already in capitals; this pass also covers a letter used as the fill.
    return AnsiUpperCase(resultado);
}

TCategoriaLancamento MapearCategoriaLancamento(int Codigo)
{
    // The position is the code: entry 0 is 101 and the last, cldOC_AEROPS, is 122. An entry
    // inserted in the middle would shift every code after it.
    static const TCategoriaLancamento debitos[] = {
        cldCheques,           cldEncargos,     cldEstornos,
        cldLancamentoAvisado, cldTarifas,      cldAplicacao,
        cldEmprestimoFinan,   cldCambio,       cldCPMF,
        cldIOF,               cldImpostoRenda, cldPagtoFornecedores,
        cldPagtoFuncinarios,  cldSaqueEletronico, cldAcoes,
        clcSeguro,  // 116: there is no debit member for insurance
        cldTransfEntreContas, cldDevolucaoCompensacao, cldDevolucaoChequeDepositado,
        cldDOCTEDEnviado,     cldAntecipacaoFornecedores, cldOC_AEROPS,
    };
    // Same scheme from 201, clcDeposito, to 216, clcOCT.
    static const TCategoriaLancamento creditos[] = {
        clcDeposito,         clcLiquidoCobranca,  clcDevolucaoCheques,   clcEstornos,
        clcLancamentoAvisado, clcResgateAplicacao, clcEmprestimoFinan,   clcCambio,
        clcDOCTEDRecebido,   clcAcoes,            clcDividendos,         clcSeguro,
        clcTransEntreContas, clcDepositosEspeciais, clcDevolucaoCompensacao, clcOCT,
    };
    constexpr int n_debitos = static_cast<int>(std::size(debitos));
    constexpr int n_creditos = static_cast<int>(std::size(creditos));
    if (Codigo >= 101 && Codigo < 101 + n_debitos) return debitos[Codigo - 101];
    if (Codigo >= 201 && Codigo < 201 + n_creditos) return creditos[Codigo - 201];
    // Reached by codes such as 0, 123 or 217. clSaldo is in neither table; ler_saldo sets it
    // directly.
    return clDesconhecido;
}
