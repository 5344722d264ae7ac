// How long one run of CAD_ITEM and of MOV_ESTOQUE takes against a bare libpq loop that sends
// the same statements with the same commits, on the same fresh databases, in the same run.
//   varnel_bench [N ...]      (default: 1000 10000)
// Needs the test cluster's PGHOST, PGPORT, PGUSER and PGPASSWORD.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include <QApplication>
#include <libpq-fe.h>

#include "integration/uPrincipal.h"
#include "integration/uPrincipal_jobs.h"
#include "runtime/datetime.h"
#include "runtime/format.h"
#include "tests/support/scratch_database.h"

namespace {

using relogio = std::chrono::steady_clock;
using test_support::scratch_database;

// --- the bare loop's libpq ------------------------------------------------------------------

struct resultado {
    // Owned here from exec on and freed with the object; PQclear takes a null pointer without
    // harm.
    PGresult* r = nullptr;
    ~resultado() { PQclear(r); }
    int linhas() const { return PQntuples(r); }
    const char* valor(int linha, int coluna) const
    {
        // PQgetvalue gives an empty string for a NULL, so only PQgetisnull tells the two apart.
        // The null pointer returned here goes on as a NULL parameter in linha_convertida. The text
        // belongs to the PGresult and lasts no longer than this object.
        return PQgetisnull(r, linha, coluna) ? nullptr : PQgetvalue(r, linha, coluna);
    }
};

// One libpq connection, closed by the destructor. A statement or connection that fails becomes a
// runtime_error with libpq's message, so the loops check nothing themselves and a failure ends the
// run. A transaction still open when the connection closes is rolled back by the server.
class conexao {
public:
    conexao(const test_support::database_settings& s, const char* charset, const char* aplicacao)
    {
        // The two arrays run in parallel and each ends in a null pointer, which is how libpq finds
        // their length: a keyword added here needs its value at the same position below.
        const char* chaves[] = {"host", "port", "dbname", "user", "password", "application_name",
                                "client_encoding", nullptr};
        const char* valores[] = {s.host.c_str(), s.port.c_str(), s.database.c_str(), s.user.c_str(),
                                 s.password.c_str(), aplicacao, charset, nullptr};
        // The zero keeps libpq from expanding the database name as a connection string.
        m_c = PQconnectdbParams(chaves, valores, 0);
        if (PQstatus(m_c) != CONNECTION_OK)
            throw std::runtime_error(PQerrorMessage(m_c));
    }
    ~conexao() { PQfinish(m_c); }

    std::unique_ptr<resultado> exec(const std::string& sql,
                                    const std::vector<const char*>& parametros = {})
    {
        // The result is wrapped before its status is looked at, so that the throw below frees it
        // too.
        auto r = std::make_unique<resultado>();
        // Parameters and results travel as text and the server infers the parameter types, so no
        // types, lengths or formats are passed. A null pointer among the parameters is a NULL.
        // This call takes a single statement, which is why BEGIN and SET TRANSACTION are sent
        // apart.
        r->r = PQexecParams(m_c, sql.c_str(), static_cast<int>(parametros.size()), nullptr,
                            parametros.data(), nullptr, nullptr, 0);
        const auto st = PQresultStatus(r->r);
        // A statement without rows ends in COMMAND_OK, a SELECT in TUPLES_OK even when it finds
        // nothing.
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            throw std::runtime_error(PQerrorMessage(m_c));
        return r;
    }

private:
    PGconn* m_c = nullptr;
};

// The ERP speaks LATIN1, the WMS UTF-8: every text crosses over.
std::string latin1_utf8(const char* s)
{
    std::string out;
    for (; *s; ++s) {
        // Unsigned, or on a platform with signed char the accented letters would be negative and
        // pass for ASCII.
        const auto c = static_cast<unsigned char>(*s);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // LATIN1 codes equal the first 256 Unicode code points, so two bytes are enough: é is
            // 0xE9, which gives 0xC0 | 3 = 0xC3 here and 0x80 | 0x29 = 0xA9 next.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Converted values of one row, with the pointers libpq takes.
struct linha_convertida {
    // Owns the converted bytes that ponteiros points into; both are kept from row to row so that
    // their storage is reused.
    std::vector<std::string> textos;
    std::vector<const char*> ponteiros;
    // Parameter $k of the statement gets result column colunas[k - 1]. The pointers hold until the
    // next call, which overwrites the texts.
    void de(const resultado& r, int linha, const std::vector<int>& colunas)
    {
        // Sized before a pointer is taken: growing the vector later would move the strings and
        // leave the earlier pointers dangling.
        textos.resize(colunas.size());
        ponteiros.resize(colunas.size());
        for (std::size_t i = 0; i < colunas.size(); ++i) {
            const char* v = r.valor(linha, colunas[i]);
            if (!v) {
                // textos[i] may still hold an earlier row's value, but nothing points to it.
                ponteiros[i] = nullptr;
                continue;
            }
            textos[i] = latin1_utf8(v);
            ponteiros[i] = textos[i].c_str();
        }
    }
};

// --- statements (as the jobs send them, ":name" made "$n") -----------------------------------

const char* const sql_empresas =
    "SELECT a.cod_empresa\nFROM tab_empresa a\nWHERE Exists(SELECT 1\nFROM tab_parametro_Empresa aa\n"
    "WHERE aa.cod_parametro = 291\nAND coalesce(aa.val_parametro, 'N') = 'S'\n"
    "and aa.cod_empresa = a.cod_empresa)\nORDER BY a.cod_empresa asc";

// $1 is the cutoff and $2 the company. The first 20 columns stand in the order of the parameters
// of sql_insere_item; the 21st, the uncast cod_empresa, is not inserted. A column added or moved
// must change in both statements.
const char* const sql_itens =
    "SELECT distinct on (a.cod_item)\ncast(a.cod_item as varchar(20)) as COD_ITEM\n"
    ", cast(a.des_item as varchar(100)) as desc_tecnica\n"
    ", cast(d.des_subgrupo_item as VARCHAR(20)) as referencia\n"
    ", cast(b.sgl_unidade as varchar(5)) as UM\n"
    ", cast(coalesce(a.qtd_peso_bruto,0) as numeric(10,5)) as Peso\n"
    ", cast(b.num_fator_conversao as numeric(17,4)) as qtde_emb\n"
    ", cast('N' as varchar(1)) as CONTR_VALIDADE\n, cast('N' as varchar(1)) as CONTR_SERIE\n"
    ", cast('N' as varchar(1)) as CONTR_LOTE\n, cast(case when coalesce(c.ind_item_ativo,'N') = 'S'\n"
    "then 'A'\nelse 'I'\nend as varchar(1)) as situacao\n, cast(0 as Numeric(10,6)) as Cubagem\n"
    ", cast(0 as numeric(5)) as qtde_lastro\n, cast(0 as numeric(5)) as lastro\n"
    ", cast(0 as numeric(5)) as qtde_palete\n, cast('N' as varchar(1)) as inspecao\n"
    ", cast(0 as numeric(3)) as perc_tol_mais\n, cast(0 as numeric(3)) as perc_tol_menos\n"
    ", cast('N' as varchar(1)) as sep_qtde_variavel\n, cast(0 as numeric(5)) as dias_validade\n"
    ", cast(c.cod_empresa as Varchar(5)) as EMPRESA\n, c.cod_empresa\nFROM tab_item a\n"
    "join tab_unidade b on b.cod_unidade = a.cod_unidade\n"
    "join tab_item_empresa c on c.cod_item = a.cod_item\n"
    "join tab_subgrupo_item d on d.cod_subgrupo_item = a.cod_subgrupo_item\n"
    "WHERE coalesce(c.ind_item_ativo, 'N') = 'S'\nand coalesce(c.ind_controlado_wms,'N') = 'S'\n"
    "and c.cod_empresa = $2\nAND Exists(Select 1\nfrom tab_wms_item aa\n"
    "where aa.cod_item = a.cod_item\nand aa.cod_empresa = c.cod_empresa\n"
    "and to_timestamp(to_char(aa.dta_registro, 'YYYY/MM/DD HH24:MI:SS'), 'YYYY/MM/DD HH24:MI:SS') <=\n"
    "to_timestamp($1, 'YYYY/MM/DD HH24:MI:SS'))\norder by a.cod_item asc";

const char* const sql_insere_item =
    "INSERT INTO V_WMS_ITEM ( Cod_item\n, desc_tecnica\n, referencia\n, UM\n, Peso\n, qtde_emb\n"
    ", CONTR_VALIDADE\n, CONTR_SERIE\n, CONTR_LOTE\n, situacao\n, Cubagem\n, qtde_lastro\n"
    ", lastro\n, qtde_palete\n, inspecao\n, perc_tol_mais\n, perc_tol_menos\n"
    ", sep_qtde_variavel\n, dias_validade\n, EMPRESA)\nVALUES( $1\n, $2\n, $3\n, $4\n, $5\n"
    ", $6\n, $7\n, $8\n, $9\n, $10\n, $11\n, $12\n, $13\n, $14\n, $15\n, $16\n, $17\n, $18\n"
    ", $19\n, $20);";

// Compares to the whole second against the same cutoff as sql_itens, so that rows queued after the
// cutoff stay for another run.
const char* const sql_exclui_itens =
    "DELETE\nFROM tab_wms_item a\n"
    "WHERE to_timestamp(to_char(a.dta_registro, 'YYYY/MM/DD HH24:MI:SS'), 'YYYY/MM/DD HH24:MI:SS') <=\n"
    "to_timestamp($1, 'YYYY/MM/DD HH24:MI:SS')\nAND a.cod_empresa = $2";

// The limit caps a run at 500 queued movements: with N at 1000 or at 10000 the loop writes 500
// rows, while sql_chaves_estoque still reads all N keys.
const char* const sql_estoque =
    "SELECT cast(a.cod_item as varchar(20)) as cod_item\n, d.seq_wms_mov_estoque\n"
    ", cast('' as varchar(50)) as lote\n, cast((Select *\nfrom sp_obtem_saldo_item_qtde( b.cod_empresa\n"
    ", a.cod_item\n, c.cod_almoxarifado\n, CURRENT_DATE\n, 'N') ) as numeric(14,7)) as QTDE\n"
    ", cast(case when c.ind_desativado = 'S'\nthen 2\nelse 1\nend as numeric(1)) as TP_EST\n"
    ", cast(b.val_custo_unitario as numeric(10,4)) as Custo\n"
    ", cast(b.cod_empresa as varchar(5)) as Empresa\n, cast(b.cod_empresa as Varchar(5)) as CD\n"
    ", cast(c.cod_almoxarifado as Varchar(15)) as cod_almox\nFROM tab_item a\n"
    "JOIN tab_item_empresa b on b.cod_item = a.cod_item\nAND b.cod_empresa in(SELECT aa.cod_empresa\n"
    "FROM tab_parametro_Empresa aa\nWHERE aa.cod_parametro = 291\nAND aa.val_parametro = 'S')\n"
    "JOIN tab_almoxarifado c on c.cod_empresa = b.cod_empresa\n"
    "and coalesce(c.ind_controla_wms,'N') = 'S'\nJOIN tmp_wms_mov_estoque d on d.cod_item = a.cod_item\n"
    "and d.cod_almoxarifado = c.cod_almoxarifado\nWHERE coalesce(b.ind_controlado_wms, 'N') = 'S'\n"
    "ORDER BY d.seq_wms_mov_estoque, a.cod_item, b.cod_empresa, c.cod_almoxarifado asc\nlimit 500";

// The casts to INTEGER bring the keys to plain digits, so that their text can be compared with the
// ERP's. Column order is item, company, warehouse, CD.
const char* const sql_chaves_estoque =
    "Select cast(a.cod_item as INTEGER) as cod_item\n, cast(a.empresa as INTEGER) as empresa\n"
    ", cast(a.cod_almox as INTEGER) as cod_almox\n, cast(a.cd as INTEGER) as cd\n"
    "from v_wms_estoque a\nORDER BY cast(a.cod_item as Integer)\n, cast(a.empresa as Integer)\n"
    ", cast(a.cod_almox as Integer) asc";

// CD comes before the warehouse here, the other way round from the key query.
const char* const sql_insere_estoque =
    "INSERT INTO v_wms_estoque ( Cod_item\n, Lote\n, QTDE\n, TP_EST\n, Custo\n, Empresa\n, CD\n"
    ", cod_almox)\nVALUES ( $1\n, $2\n, $3\n, $4\n, $5\n, $6\n, $7\n, $8);";

// The new values come first and the four key fields last, so the columns are taken in another
// order than for the insert.
const char* const sql_atualiza_estoque =
    "Update v_wms_estoque set\nLote = $1\n, QTDE = $2\n, TP_EST = $3\n, Custo = $4\n"
    "where cod_item = $5\nand empresa = $6\nand cod_almox = $7\nand CD = $8";

// --- data ------------------------------------------------------------------------------------

// n items of company 1 (served), each queued once an hour ago and with stock in warehouse 11.
std::string dados_erp(int n)
{
    // Each table gets n rows that join one to one, so each queue yields n rows before any limit.
    // Parameter 291 set to 'S' is what both jobs' queries ask of a company. The closing analyze
    // gives the planner statistics on tables just filled.
    const std::string s = std::to_string(n);
    return "insert into tab_empresa values (1);"
           "insert into tab_parametro_empresa values (291, 1, 'S');"
           "insert into tab_unidade values (1, 'UN', 1);"
           "insert into tab_subgrupo_item values (1, 'Ferragens elétricas');"
           "insert into tab_item select i, 'Item de demonstração nº ' || i, 1, 1, i * 0.125, "
           "  '789' || lpad(i::text, 10, '0') from generate_series(1, " + s + ") i;"
           "insert into tab_item_empresa select i, 1, 'S', 'S', 10.25 from generate_series(1, " + s + ") i;"
           "insert into tab_almoxarifado values (11, 1, 'S', 'N');"
           "insert into tab_tipo_movimento_estoque values (1, 'E');"
           "insert into tab_movimento_estoque (cod_item, cod_empresa, cod_almoxarifado, dta_movimento,"
           "  qtd_movimento_estoque, cod_tipo_movimento)"
           "  select i, 1, 11, current_date - 1, 100 + i % 7, 1 from generate_series(1, " + s + ") i;"
           "insert into tab_wms_item (cod_item, cod_empresa, dta_registro)"
           "  select i, 1, localtimestamp - interval '1 hour' from generate_series(1, " + s + ") i;"
           "insert into tmp_wms_mov_estoque (cod_item, cod_almoxarifado)"
           "  select i, 11 from generate_series(1, " + s + ") i;"
           "analyze;";
}

// The WMS already holds every item's stock row: MOV_ESTOQUE reads n keys and updates.
std::string dados_wms(int n)
{
    // Item 7 gets the key 7|1|11|1, the same that estoque_direto builds from the ERP row, so the
    // update branch is the one taken. No WMS items are loaded, which item_direto relies on.
    return "insert into tb_wms_estoque select i::text, '', 0, 1, 0, '1', '1', '11' "
           "from generate_series(1, " + std::to_string(n) + ") i; analyze;";
}

// A fresh pair for each measurement, since a run empties the queue it reads and fills the WMS.
// Both databases exist, with their schemas, before the constructor's body loads the rows.
struct bases {
    scratch_database erp{"integration/erp.sql", "LATIN1"};
    scratch_database wms{"integration/wms.sql", "UTF8"};
    explicit bases(int n)
    {
        erp.exec(dados_erp(n));
        wms.exec(dados_wms(n));
    }
};

// --- the jobs on the window ------------------------------------------------------------------

double cronometra(const std::function<void()>& f)
{
    // An exception from f passes through, and no time is returned.
    const auto t0 = relogio::now();
    f();
    return std::chrono::duration<double>(relogio::now() - t0).count();
}

// Times one run of a job through the window. Loading the databases, building the window and
// closing its connections stay outside the clock. A job that returns false becomes an exception,
// so that a failed run's time never reaches the table.
double pelo_job(int n, bool (TfrmPrincipal::*job)(), const char* nome)
{
    // Declared before the window, so the databases outlive it.
    bases b{n};
    TfrmPrincipal w;
    const auto e = b.erp.settings();
    const auto m = b.wms.settings();
    w.AliasTorvik = e.database;
    w.ServidorTorvik = e.host;
    w.portaTorvik = e.port;
    w.usuarioTorvik = e.user;
    w.senhaTorvik = e.password;
    w.AliasWMS = m.database;
    w.ServidorWMS = m.host;
    w.portaWMS = m.port;
    w.usuarioWMS = m.user;
    w.senhaWMS = m.password;
    bool ok = false;
    const double s = cronometra([&] { ok = (w.*job)(); });
    if (!ok)
        throw std::runtime_error(std::string(nome) + " failed: " + w.MensagemErroCad);
    w.FechaConexoes(1);
    return s;
}

// --- the bare loops --------------------------------------------------------------------------

double item_direto(int n)
{
    // Loading stays outside the clock; connecting and disconnecting are inside it, as both
    // connections are local to the lambda.
    bases b{n};
    return cronometra([&] {
        // Taken once, so that the SELECT and the DELETE of each company work on the same cutoff.
        const std::string corte = integration::texto_corte(Now());
        conexao erp{b.erp.settings(), "LATIN1", "Integrador Torvik com WMS"};
        conexao wms{b.wms.settings(), "UTF8", "Integrador Torvik com WMS"};
        // Columns 0 to 19 in their own order, leaving out the 21st.
        const std::vector<int> colunas = [] {
            std::vector<int> c;
            for (int i = 0; i < 20; ++i)
                c.push_back(i);
            return c;
        }();
        erp.exec("BEGIN");
        // Must follow BEGIN and precede the first query of the transaction. The item SELECT and
        // the later DELETE then share one snapshot, so a row queued between them by another
        // session is not deleted unread.
        erp.exec("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
        wms.exec("BEGIN");
        const auto empresas = erp.exec(sql_empresas);
        // They follow the explicit transactions only. The ERP's lasts for a whole company, the
        // WMS's ends at the first item written.
        bool em_transacao_erp = true, em_transacao_wms = true;
        linha_convertida linha;
        for (int e = 0; e < empresas->linhas(); ++e) {
            const std::string empresa = empresas->valor(e, 0);
            // The first company uses the transactions opened above; later ones find the ERP's
            // committed, and the WMS's too if an item was written.
            if (!em_transacao_erp) {
                erp.exec("BEGIN");
                erp.exec("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
                em_transacao_erp = true;
            }
            if (!em_transacao_wms) {
                wms.exec("BEGIN");
                em_transacao_wms = true;
            }
            const auto itens = erp.exec(sql_itens, {corte.c_str(), empresa.c_str()});
            const auto chaves = wms.exec(
                "SELECT cast(a.cod_item as Integer) as cod_item\nFROM V_WMS_ITEM a\n"
                " WHERE cast(a.empresa as Integer) = " + empresa);
            // Numbers rather than text, so that the comparison does not depend on how each side
            // writes the code.
            std::unordered_set<long> tem;
            for (int i = 0; i < chaves->linhas(); ++i)
                tem.insert(std::atol(chaves->valor(i, 0)));
            for (int i = 0; i < itens->linhas(); ++i) {
                // An item already there would need another statement than the insert timed here,
                // so the run stops instead of measuring a different path.
                if (tem.count(std::atol(itens->valor(i, 0))))
                    throw std::runtime_error("the bench's WMS holds no item");
                linha.de(*itens, i, colunas);
                wms.exec(sql_insere_item, linha.ponteiros);
                // The commit per item: after the first, each write is its own transaction.
                if (em_transacao_wms) {
                    wms.exec("COMMIT");
                    em_transacao_wms = false;
                }
            }
            // The queue is cleared only after all the company's items are written. If an insert
            // throws, the ERP transaction is rolled back and the queue stays, though items already
            // committed in the WMS remain.
            erp.exec(sql_exclui_itens, {corte.c_str(), empresa.c_str()});
            erp.exec("COMMIT");
            em_transacao_erp = false;
        }
        // Still open only when no company was served.
        if (em_transacao_erp)
            erp.exec("COMMIT");
        // Still open when no item was written at all.
        if (em_transacao_wms)
            wms.exec("COMMIT");
    });
}

double estoque_direto(int n)
{
    bases b{n};
    return cronometra([&] {
        conexao erp{b.erp.settings(), "LATIN1", "Integrador Torvik com WMS"};
        conexao wms{b.wms.settings(), "UTF8", "Integrador Torvik com WMS"};
        erp.exec("BEGIN");
        wms.exec("BEGIN");
        // libpq holds the whole result in memory, so the rows can be read on through the commits
        // of the loop.
        const auto linhas = erp.exec(sql_estoque);
        const auto chaves = wms.exec(sql_chaves_estoque);
        std::unordered_set<std::string> tem;
        for (int i = 0; i < chaves->linhas(); ++i)
            tem.insert(std::string(chaves->valor(i, 0)) + "|" + chaves->valor(i, 1) + "|" +
                       chaves->valor(i, 2) + "|" + chaves->valor(i, 3));
        // Sequence numbers of the rows handled, for the one DELETE at the end.
        std::string lista;
        bool em_transacao = true;
        linha_convertida atualizacao, insercao;
        // Columns: cod_item 0, seq 1, lote 2, QTDE 3, TP_EST 4, Custo 5, Empresa 6, CD 7, almox 8.
        for (int i = 0; i < linhas->linhas(); ++i) {
            // The first row runs in the transactions that did the reading; each later one opens
            // its own pair, as the previous row closed both.
            if (!em_transacao) {
                erp.exec("BEGIN");
                wms.exec("BEGIN");
                em_transacao = true;
            }
            lista.append(lista.empty() ? "" : ",").append(linhas->valor(i, 1));
            // Company, warehouse and CD are columns 6, 8 and 7 here: the order must be that of the
            // key query, or no row would match and each would be inserted.
            const std::string chave = std::string(linhas->valor(i, 0)) + "|" + linhas->valor(i, 6) +
                                      "|" + linhas->valor(i, 8) + "|" + linhas->valor(i, 7);
            if (tem.count(chave)) {
                // Lote, QTDE, TP_EST and Custo for the SET, then item, company, warehouse and CD
                // for the WHERE.
                atualizacao.de(*linhas, i, {2, 3, 4, 5, 0, 6, 8, 7});
                wms.exec(sql_atualiza_estoque, atualizacao.ponteiros);
            } else {
                insercao.de(*linhas, i, {0, 2, 3, 4, 5, 6, 7, 8});
                wms.exec(sql_insere_estoque, insercao.ponteiros);
            }
            // The ERP has nothing to write at this point; its commit is sent because the loop pays
            // for the same commits as the job.
            erp.exec("COMMIT");
            wms.exec("COMMIT");
            em_transacao = false;
        }
        // After at least one row both transactions are closed and a new pair is needed for the
        // DELETE; with no rows the first pair is still open.
        if (!em_transacao) {
            erp.exec("BEGIN");
            wms.exec("BEGIN");
        }
        // An empty list would make "in ()", which is a syntax error in PostgreSQL.
        if (!lista.empty())
            erp.exec("Delete\nfrom tmp_wms_mov_estoque a\n where a.seq_wms_mov_estoque in (" +
                     lista + ")");
        erp.exec("COMMIT");
        wms.exec("COMMIT");
    });
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plug-in while QApplication is built, so this has to come first; the
    // window then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    runtime::force_brazilian_formats();
    runtime::set_pause_scale(0);
    std::vector<int> tamanhos;
    for (int i = 1; i < argc; ++i)
        tamanhos.push_back(std::atoi(argv[i]));
    if (tamanhos.empty())
        tamanhos = {1000, 10000};

    // The machine is shared: each side runs three times, alternating, and keeps its best time.
    constexpr int vezes = 3;
    std::printf("%-12s %8s %10s %10s %7s\n", "job", "N", "job (s)", "libpq (s)", "ratio");
    try {
        for (int n : tamanhos) {
            // Larger than any real run, so the first measurement replaces it.
            double item_job = 1e9, item_libpq = 1e9, estoque_job = 1e9, estoque_libpq = 1e9;
            for (int i = 0; i < vezes; ++i) {
                // Each call builds its own databases, so neither side finds rows left by the
                // other.
                item_libpq = std::min(item_libpq, item_direto(n));
                item_job = std::min(item_job, pelo_job(n, &TfrmPrincipal::IntegraCadItem, "CAD_ITEM"));
            }
            // Above 1 the job is the slower: 1.5 s against 1.2 s prints 1.25.
            std::printf("%-12s %8d %10.3f %10.3f %7.2f\n", "CAD_ITEM", n, item_job, item_libpq,
                        item_job / item_libpq);
            // Shows the row at once even when the output goes to a file or a pipe.
            std::fflush(stdout);
            for (int i = 0; i < vezes; ++i) {
                estoque_libpq = std::min(estoque_libpq, estoque_direto(n));
                estoque_job = std::min(
                    estoque_job, pelo_job(n, &TfrmPrincipal::IntegraMovEstoque, "MOV_ESTOQUE"));
            }
            std::printf("%-12s %8d %10.3f %10.3f %7.2f\n", "MOV_ESTOQUE", n, estoque_job,
                        estoque_libpq, estoque_job / estoque_libpq);
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        // The first failure on either side ends the whole bench; rows already flushed remain.
        std::fprintf(stderr, "varnel_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
