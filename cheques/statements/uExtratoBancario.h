#pragma once
// Bank statement import: the host TExtratoBancario finds the statement reader of the bank that a
// file names and lets it fill a collection of movements, one per entry plus one balance per batch.
// The unit's enumerations live in their own namespace: the collection host has a TLayoutArquivo
// of its own with other members.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/class_registry.h"
#include "runtime/currency.h"
#include "runtime/datetime.h"
#include "runtime/stringlist.h"

namespace uExtratoBancario {

// The ordinals are part of the interface.
enum TLayoutArquivo : std::uint8_t { laCNAB240, laCNAB400, laOutro };

enum TTipoLancamento : std::uint8_t { tlCredito, tlDebito, tlNaoInformado };

enum TCategoriaLancamento : std::uint8_t {
    // debits
    cldCheques, cldEncargos, cldEstornos, cldLancamentoAvisado, cldTarifas, cldAplicacao,
    cldEmprestimoFinan, cldCambio, cldCPMF, cldIOF, cldImpostoRenda, cldPagtoFornecedores,
    cldPagtoFuncinarios, cldSaqueEletronico, cldAcoes, cldTransfEntreContas,
    cldDevolucaoCompensacao, cldDevolucaoChequeDepositado, cldDOCTEDEnviado,
    cldAntecipacaoFornecedores, cldOC_AEROPS,
    // credits
    clcDeposito, clcLiquidoCobranca, clcDevolucaoCheques, clcEstornos, clcLancamentoAvisado,
    clcResgateAplicacao, clcEmprestimoFinan, clcCambio, clcDOCTEDRecebido, clcAcoes,
    clcDividendos, clcSeguro, clcTransEntreContas, clcDepositosEspeciais,
    clcDevolucaoCompensacao, clcOCT,
    clSaldo,        // the balance movement of a batch
    clDesconhecido  // any code the table does not know
};

}  // namespace uExtratoBancario

// One statement entry, or the balance of a batch.
class TMovimento {
public:
    std::int32_t CodBanco = 0;
    std::string CodConvenio;
    std::string Agencia;
    std::string DvAgencia;
    std::string Conta;
    std::string DvConta;
    TDateTime DataLancamento = 0;
    TDateTime DataConciliacao = 0;
    Currency ValorMovimento;
    uExtratoBancario::TTipoLancamento TipoLancamento = uExtratoBancario::tlCredito;
    std::string NumeroDocumento;
    std::string HistoricoLancamento;
    uExtratoBancario::TCategoriaLancamento CategoriaLancamento = uExtratoBancario::cldCheques;
    std::string CodCategoriaLancamento;
    std::string ComplementoLancamento;
    std::string CodigoNaturezaLancamento;
    std::string CodigoHistorico;
    std::int32_t NumRegistroLote = 0;
    std::string AgenciaContaOrigemLancamento;
    std::string SegundaLinhaExtrato;

    bool operator==(const TMovimento&) const = default;
};

// An item of the collection: it owns its movement.
class TMovimentoCollectionItem {
public:
    TMovimento Movimento;
};

// An owning collection of movements. Copying it copies every movement, so the copy and the
// original never share one.
class TMovimentoCollection {
public:
    TMovimentoCollection() = default;
    TMovimentoCollection(const TMovimentoCollection& other) { *this = other; }
    TMovimentoCollection& operator=(const TMovimentoCollection& other);
    TMovimentoCollection(TMovimentoCollection&&) noexcept = default;
    TMovimentoCollection& operator=(TMovimentoCollection&&) noexcept = default;

    int Count() const { return static_cast<int>(m_items.size()); }
    // A new item with a zeroed movement, at the end.
    TMovimentoCollectionItem& Add();
    // An index outside the collection throws "List index out of bounds (n)".
    TMovimentoCollectionItem& GetItem(int Index);
    const TMovimentoCollectionItem& GetItem(int Index) const;
    // Copies the movement of Value into the item at Index.
    void SetItem(int Index, const TMovimentoCollectionItem& Value);
    TMovimentoCollectionItem& operator[](int Index) { return GetItem(Index); }
    const TMovimentoCollectionItem& operator[](int Index) const { return GetItem(Index); }
    void Clear() { m_items.clear(); }
    // Moves every item of other to the end of this collection.
    void Append(TMovimentoCollection&& other);

private:
    void check_index(int Index) const;
    // Items stay where they are while the collection grows: callers hold references to them.
    std::vector<std::unique_ptr<TMovimentoCollectionItem>> m_items;
};

class TExtratoBancario {
public:
    TExtratoBancario() = default;
    TExtratoBancario(const TExtratoBancario&) = delete;
    TExtratoBancario& operator=(const TExtratoBancario&) = delete;

    // For the caller; the readers name it when they refuse a layout.
    std::int32_t CodBanco = 0;
    // Emptied at the start of each read. Assigning another collection copies its movements into
    // this same object.
    TMovimentoCollection Movimentos;
    TDateTime DataGeracaoArquivo = 0;
    std::string HoraGeracaoArquivo;  // hh:mm:ss
    std::string Arquivo;
    uExtratoBancario::TLayoutArquivo LayoutArquivo = uExtratoBancario::laCNAB240;
    // Kept for the caller: the import adds every movement whatever its category.
    uExtratoBancario::TCategoriaLancamento FiltroCategoriaLancamento = uExtratoBancario::cldCheques;
    // Read with the generic reader whatever bank the file names. The host sets it itself when a
    // 240-position file names a bank without a reader, and leaves it set for the caller to reset.
    bool LeArquivoGenerico = false;

    // Reads Arquivo through the reader of the bank its first line names; false, with nothing
    // read, for a file of fewer than three lines; otherwise the reader's result.
    bool LerRetorno();
    // Reads Arquivo through the generic reader whatever bank it names.
    bool LerRetornoPadraoFebran();

private:
    bool carregar(TStringList& linhas);
};

// The operation every statement reader publishes as "LerRetorno": the file's lines, line 1 at
// index 0. A reader appends to AExtratoBancario.Movimentos and never empties it.
using extrato_op_ler = bool(TExtratoBancario& AExtratoBancario, const TStringList& Retorno);

// The base of every statement reader class: no fields, no state.
using extrato_leitor = runtime::registered_object;

// Upper case, the characters a statement field may hold (accented letters as plain ones, any
// other character a blank), cut or filled to Tamanho; a null fill is a blank. Right-aligned, a
// longer text keeps its last characters.
std::string FormatarCampoExtrato(std::string_view Texto, int Tamanho, bool AlinharEsquerda,
                                 char Preenchimento);

// The category of a three-digit category code.
uExtratoBancario::TCategoriaLancamento MapearCategoriaLancamento(int Codigo);

// The one registration list of the statement readers (cheques/statements/uExtratoRegistro.cpp).
// Runs once, whoever calls it first; the host calls it before any look-up.
void register_statement_readers();
