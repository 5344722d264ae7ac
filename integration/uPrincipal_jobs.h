#pragma once
// What the eight integration jobs share.
//
// A job is a TfrmPrincipal method without arguments returning bool (true: its run recorded no
// failure). Its run, on the pieces below:
//
//   integration::job_tarefa t{*this, 1};              // the task: pair, error text, job name
//   if (!t.verifica_conexoes()) return false;         // the check wrote the error text
//   auto qItens = t.nova_query_torvik();              // the run's queries, freed at its end
//   t.define_processo("CAD_ITEM");
//   t.inicia_transacoes();                            // ERP, then WMS, where none is active
//   try { ...statement texts, driving lists... }
//   catch (const std::exception& e) {
//       t.falha_substitui(cabecalho, e.what());       // preparation failure
//       t.desfaz_transacoes();
//       return false;
//   }
//   for each unit of work: t.inicia_transacoes(); ...; commits; on failure
//       t.falha_acrescenta(cabecalho, e.what()) and t.desfaz_transacoes().
//
// The cycle empties the error text before the job and commits and closes the pair after it, so
// a job never closes a connection and may leave a transaction open.
//
// Rows go into statements with copia_por_nome; integer keys written into "in (...)" come from
// lista_chaves; look-ups on rows already read use localiza_inteiro (one integer column) and
// filtro_igualdade (equality on several columns), both built once per list so that a look-up
// costs no scan of the list.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "integration/uPrincipal.h"
#include "runtime/db/connection.h"
#include "runtime/db/dataset.h"
#include "runtime/db/query.h"

namespace integration {

// A job's view of its task (1 master data, 2 stock movements, 3 exit orders, 4 goods receipts):
// the task's connection pair, query factories, error text, current job name and text log.
class job_tarefa {
public:
    job_tarefa(TfrmPrincipal& w, int tarefa);

    int tarefa() const { return m_tarefa; }
    runtime::db::connection& torvik() { return *m_torvik; }
    runtime::db::connection& wms() { return *m_wms; }
    std::string& erro() { return m_w.MensagemErro(m_tarefa); }

    // Opens whatever is closed in the pair; false with the connection failure in the error text.
    bool verifica_conexoes();
    // New queries on the pair's ERP and WMS connections, owned by the caller.
    std::unique_ptr<runtime::db::query> nova_query_torvik();
    std::unique_ptr<runtime::db::query> nova_query_wms();

    // The task's current job name (_sProcesso).
    void define_processo(std::string_view nome);

    // A transaction on the ERP connection unless one is active, then likewise on the WMS. With
    // instantaneo, an ERP transaction started here reads one snapshot from its first statement
    // to its end (repeatable read), so that what is deleted after a read is what was read.
    void inicia_transacoes(bool instantaneo = false);
    // Roll back one side or both. A rollback that fails (the connection lost) is not reported:
    // the server drops the transaction with the session, and the job's own failure is the one
    // worth telling.
    void desfaz_torvik();
    void desfaz_wms();
    void desfaz_transacoes();

    // The three shapes of the error text.
    // Append: the header when the text is empty, then [CR LF linha] CR LF "Mensagem de erro: "
    // and the message.
    void falha_acrescenta(std::string_view cabecalho, std::string_view mensagem,
                          std::string_view linha = {});
    // Replace: the header, CR LF, "Mensagem de erro: " and the message.
    void falha_substitui(std::string_view cabecalho, std::string_view mensagem);
    // Repeat: header, CR LF, "Mensagem de erro: " and the message added at every failure.
    void falha_repete(std::string_view cabecalho, std::string_view mensagem);

    // One line into the task's daily text log, unframed.
    void grava_log(const std::string& texto);

private:
    TfrmPrincipal& m_w;
    int m_tarefa;
    runtime::db::connection* m_torvik;
    runtime::db::connection* m_wms;
};

// Copies the current row of a data set into the parameters of the same names of a statement
// (letter case ignored, the field's value and type, null staying null) and runs the statement.
// Fields named in fora (exact, lower-case names as the server gives them) are left out; a copied
// field without a parameter makes the copy fail. The pairing of fields and parameters is worked
// out at the first copy and kept: make it once the source is open, and anew after the source
// has been opened again.
class copia_por_nome {
public:
    copia_por_nome(runtime::db::dataset& origem, runtime::db::query& destino,
                   std::initializer_list<std::string_view> fora = {});

    void copia();    // the parameters only, for a statement that gets more before it runs
    void executa();  // copia, then ExecSQL

private:
    void vincula();

    runtime::db::dataset& m_origem;
    runtime::db::query& m_destino;
    std::vector<std::string> m_fora;
    // Parameters stay where they are while the statement keeps its text.
    std::vector<std::pair<runtime::db::field*, runtime::db::param*>> m_pares;
    std::uint64_t m_versao_sql = ~std::uint64_t{0};
    int m_campos = -1;
};

// Integer keys (document or queue row numbers) as decimal text, for "in (" ... ")".
class lista_chaves {
public:
    void Add(std::int64_t chave);
    int Count() const { return static_cast<int>(m_chaves.size()); }
    bool vazia() const { return m_chaves.empty(); }
    void Clear() { m_chaves.clear(); }
    std::int64_t operator[](int i) const { return m_chaves.at(static_cast<std::size_t>(i)); }
    // The keys joined by ",", nothing else.
    std::string DelimitedText() const;
    // Replaces the keys by the integer column's values of every row of the data set.
    void Carrega(runtime::db::dataset& ds, std::string_view campo);

private:
    std::vector<std::int64_t> m_chaves;
};

// Locate by one integer column over a list read once: the first row whose column equals a value
// exactly (a null or a fraction equals no integer). Built from the rows visible when it is made.
class localiza_inteiro {
public:
    localiza_inteiro(runtime::db::dataset& ds, std::string_view campo);

    bool contem(std::int64_t valor) const { return m_primeira.count(valor) != 0; }
    // Moves the data set to that row; false, the cursor left alone, when there is none.
    bool Locate(std::int64_t valor);

private:
    runtime::db::dataset& m_ds;
    std::unordered_map<std::int64_t, int> m_primeira;  // value -> RecNo
};

// An equality filter ("a = x and b = y") over a list read once: the rows whose columns (names
// separated by ";") equal the values given in order, texts compared exactly, numbers by value,
// a null equal to nothing. Built from the rows visible when it is made.
class filtro_igualdade {
public:
    filtro_igualdade(runtime::db::dataset& ds, std::string_view campos);

    // Restricts to the matching rows and moves to the first; true when any remains.
    bool Filtra(const std::vector<runtime::db::value>& valores);
    // The rows (RecNo) of the last Filtra, in the data set's order.
    const std::vector<int>& linhas() const { return *m_atual; }
    bool vazio() const { return m_atual->empty(); }

private:
    std::string chave(const std::vector<runtime::db::value>& valores, bool& nulo) const;

    runtime::db::dataset& m_ds;
    std::vector<runtime::db::TFieldType> m_tipos;
    std::unordered_map<std::string, std::vector<int>> m_grupos;
    const std::vector<int>* m_atual;
    static const std::vector<int> nenhuma;
};

// A document's status in the WMS from its rows: the lowest value of the column among the given
// rows (RecNo), found by starting from 1000 and keeping any smaller value read.
int status_menor(runtime::db::dataset& ds, std::string_view campo, const std::vector<int>& linhas);

// What a document's line gets back when the document is complete: qtd_wms the executed quantity
// (0 when null), qtd_diferenca the ordered quantity less the executed one.
struct quantidades_executadas {
    double qtd_wms;
    double qtd_diferenca;
};
quantidades_executadas QuantidadesExecutadas(const runtime::db::field& qtde,
                                             const runtime::db::field& qtde_exec);

// The write-back of a finished document (goods receipt or exit order), the same for both jobs
// but for the names of the document's key and line.
struct retorno_documento {
    std::string_view campo_documento;  // the document's key among the WMS quantities
    std::string_view param_documento;  // the document's key in the ERP statements
    std::string_view param_linha;      // the line's number in the ERP line statement
    std::string_view param_contagem;   // the document's key in the two count statements

    // For each of the rows (RecNo) of the WMS quantities (qtde_exec, qtde, cod_item, seq_item):
    // the ERP line gets its executed quantities through the line statement (qtd_wms,
    // qtd_diferenca, the document, cod_item, the line).
    void quantidades(runtime::db::dataset& quantidades_wms, const std::vector<int>& linhas,
                     runtime::db::query& linha_torvik) const;
    // The ERP document's status (ind_status_wms, dta_atualizacao now, the document).
    void status(runtime::db::query& status_torvik, int documento, int status) const;
    // The number of rows a count statement ("qtdregistro") gives for the document.
    std::int64_t conta(runtime::db::query& contagem, int documento) const;
};

// A moment as "YYYY/MM/DD HH:MM:SS", for comparisons taken to whole seconds.
std::string texto_corte(TDateTime momento);

}  // namespace integration
