// The integrator as a user runs it: the window offscreen on fresh ERP and WMS databases holding
// the sample data, "Varnel.ini" with encrypted passwords, "Iniciar", cycles, "Parar"; then what
// the WMS, the ERP, the text logs and the SMTP server got. Also the faults it must come through
// without losing anything: the WMS restarted mid-cycle, the ERP connection killed between a
// job's WMS commit and its queue deletion, the SMTP server down, the log folder removed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include "base/uCriptografia.h"
#include "controls/Dbi.h"
#include "integration/uLogs.h"
#include "integration/uPrincipal.h"
#include "integration/uPrincipal_tarefas.h"
#include "runtime/stringlist.h"
#include "runtime/text.h"
#include "tests/integration/program_folder_fixture.h"
#include "tests/support/mail_text.h"
#include "tests/support/scratch_database.h"
#include "tests/support/smtp_server.h"
#include "tests/support/source_path.h"

using integration::jobs_ciclo;

namespace {

// std::string copies, so that whole log lines compare by content and not by pointer.
const std::string tracos(integration::logs::linha_tracos);
const std::string estrelas(integration::logs::linha_estrelas);
const std::string assunto_erro = "Erro na Integração do Torvik com o WMS";

// Returns the bytes of the file unchanged: binary mode keeps line ends as they are, and the
// accented text of the SQL files goes to the server as it was saved.
std::string le_arquivo(const std::string& caminho)
{
    std::ifstream in(caminho, std::ios::binary);
    // Without this throw an unreadable script would come back as an empty text, and a test would
    // go on against a database with no schema or no rows.
    if (!in)
        throw std::runtime_error("cannot read " + caminho);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The sample data with few items: every kind of row, small enough for one cycle to take it all.
std::string exemplo(const char* arquivo)
{
    // The setting goes ahead of the script in the same text, so it is in force in the session that
    // then runs the script.
    return "set varnel.itens = '100';\n" +
           le_arquivo(std::string(TEST_FIXTURE_DIR) + "/integration/" + arquivo);
}

// Runs a shell command, its output returned; throws when it fails.
std::string shell(const std::string& comando)
{
    // Standard error is folded into the output, so when the command fails the exception carries
    // what it had to say.
    std::string saida;
    FILE* p = ::popen((comando + " 2>&1").c_str(), "r");
    if (!p)
        throw std::runtime_error("cannot run " + comando);
    char buf[512];
    while (std::fgets(buf, sizeof buf, p))
        saida += buf;
    // pclose waits for the command to end and gives its exit status. A non-zero status throws, and
    // so does the -1 of a failed pclose.
    if (::pclose(p) != 0)
        throw std::runtime_error(comando + ": " + saida);
    return saida;
}

// A PostgreSQL cluster of the test's own, so that the test can restart its server.
class cluster_proprio {
public:
    // The process id in the folder name keeps test processes that run side by side apart. Two
    // objects alive in one process would share the folder, so a test creates one at most.
    cluster_proprio()
        : m_pasta(std::filesystem::temp_directory_path() /
                  ("varnel_cluster_" + std::to_string(::getpid())))
    {
        const std::string saida = shell(script() + " start " + m_pasta.string());
        // Picks one setting out of the script's "export NAME=value" lines. The value runs up to
        // the first blank or line end: "export PGPORT=6000" gives "6000". A setting that is absent
        // or empty throws with the whole output.
        const auto valor = [&](const std::string& nome) {
            const std::regex r("export " + nome + "=(\\S+)");
            std::smatch m;
            if (!std::regex_search(saida, m, r))
                throw std::runtime_error("pg_cluster gave no " + nome + ": " + saida);
            return m[1].str();
        };
        // Port and password must be known before the exec() below, because conecta() builds its
        // connection string from them.
        m_porta = valor("PGPORT");
        m_senha = valor("PGPASSWORD");
        // Goes through the "postgres" database because "wms" does not exist yet. template0 is the
        // template that accepts an encoding and locale other than its own. CREATE DATABASE cannot
        // run in a transaction, so it is sent as a single statement.
        exec("postgres", "create database wms encoding 'UTF8' template template0 locale 'C'");
    }
    ~cluster_proprio()
    {
        // An exception that left the destructor would end the whole test program, so a failing
        // stop is reported on stderr and the remaining tests go on.
        try {
            shell(script() + " stop " + m_pasta.string());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cluster_proprio: %s\n", e.what());
        }
    }

    // The same structure a scratch database gives, so escreve_ini() need not know which kind of
    // WMS the test uses.
    test_support::database_settings settings() const
    {
        return {"127.0.0.1", m_porta, "wms", "postgres", m_senha};
    }
    // Opens a connection for this one call, so it works again after reinicia() has cut the earlier
    // sessions. Several statements in one text run as one transaction unless the text controls
    // transactions itself, and the first error stops the rest.
    void exec(const std::string& base, const std::string& sql) const
    {
        PGconn* c = conecta(base);
        PGresult* r = PQexec(c, sql.c_str());
        const auto st = PQresultStatus(r);
        // The message is copied before PQfinish because its memory belongs to the connection.
        const std::string erro = PQerrorMessage(c);
        PQclear(r);
        PQfinish(c);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            throw std::runtime_error(erro);
    }
    // First column of the first row as text. An SQL null comes back as an empty text, while a
    // query that gives no row throws.
    std::string scalar(const std::string& sql) const
    {
        PGconn* c = conecta("wms");
        PGresult* r = PQexec(c, sql.c_str());
        std::string v;
        const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0;
        if (ok)
            v = PQgetvalue(r, 0, 0);
        const std::string erro = PQerrorMessage(c);
        PQclear(r);
        PQfinish(c);
        // A query that succeeds without a row leaves libpq's message empty, so the exception names
        // the query instead.
        if (!ok)
            throw std::runtime_error(erro.empty() ? "no row: " + sql : erro);
        return v;
    }
    // A fast shutdown, as an administrator restarting the server does: sessions are cut.
    void reinicia() const
    {
        // The shell picks the highest installed server version, with sort -V so that 10 counts as
        // higher than 9. With -w the call returns once the server takes connections again, so the
        // test can query straight after it.
        const std::string pg_ctl =
            "$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)/pg_ctl -D " +
            (m_pasta / "data").string() + " -m fast -w restart";
        // pg_ctl refuses to run as root, hence the change to the postgres user in that case. The
        // restarted server inherits pg_ctl's output streams: without the redirect it would hold
        // the pipe open, and shell() would wait for an end of output that does not come. The 2>&1
        // that shell() appends follows the redirect, so both streams go to /dev/null.
        shell("if [ $(id -u) -eq 0 ]; then runuser -u postgres -- " + pg_ctl + "; else " + pg_ctl +
              "; fi >/dev/null");
    }

private:
    static std::string script() { return std::string(TEST_FIXTURE_DIR) + "/../scripts/pg_cluster"; }
    // The caller owns the connection and must call PQfinish on it. With client_encoding fixed to
    // UTF8, texts read here compare with the literals in the tests whatever the server's default
    // is.
    PGconn* conecta(const std::string& base) const
    {
        const std::string info = "host=127.0.0.1 port=" + m_porta + " user=postgres password=" +
                                 m_senha + " dbname=" + base + " client_encoding=UTF8";
        PGconn* c = PQconnectdb(info.c_str());
        // libpq hands out a connection object even when connecting fails. It has to be released
        // before the throw, and its message copied before that.
        if (PQstatus(c) != CONNECTION_OK) {
            const std::string erro = PQerrorMessage(c);
            PQfinish(c);
            throw std::runtime_error(erro);
        }
        return c;
    }

    // The folder given to the script for start and stop; reinicia() uses the "data" folder beneath
    // it.
    std::filesystem::path m_pasta;
    std::string m_porta, m_senha;
};

// The end text of each task's last job: its cycle is over once this line is in its log.
const char* fim_do_ciclo(int tarefa)
{
    // Positions in jobs_ciclo. Task 1 runs jobs 0 to 3, task 2 jobs 4 and 5, task 3 job 6 and task
    // 4 job 7, so task 2 reads ultimo[1], which is 5. The task number must be 1 to 4. A job added
    // to jobs_ciclo shifts these positions.
    static const int ultimo[] = {3, 5, 6, 7};
    return jobs_ciclo[ultimo[tarefa - 1]].fim;
}

// One ERP database, one WMS and one window per test. The calls build on each other: first the WMS,
// either through prepara_wms_compartilhado() or a cluster with wms_cfg filled from it, then
// escreve_ini(), inicia(), a wait on the logs or the databases, and para() before the results are
// compared.
class Integrador : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // Shortens the program's pauses to a thousandth, so that cycles set in minutes pass
        // quickly. The scale outlives the test object, which is why TearDown sets it back to 1.
        runtime::set_pause_scale(0.001);
        erp_db.exec(exemplo("sample_erp.sql"));
    }
    void TearDown() override
    {
        // A test left early by a failed ASSERT may not have reached para(): a disabled "Iniciar"
        // means the tasks still run and must be stopped before the window goes. w is null when the
        // test failed before inicia().
        if (w && !w->btnIniciarProcesso->isEnabled())
            w->btnStopClick();
        // The window goes while the pauses are still short, and before the base class clears up
        // the program folder it works in.
        w.reset();
        runtime::set_pause_scale(1);
        ProgramFolderTest::TearDown();
    }

    // For tests that leave the WMS server alone: a scratch database with the schema first, then
    // the sample rows. It also fills wms_cfg, which escreve_ini() reads.
    void prepara_wms_compartilhado()
    {
        wms_db = std::make_unique<test_support::scratch_database>("integration/wms.sql", "UTF8");
        wms_db->exec(exemplo("sample_wms.sql"));
        wms_cfg = wms_db->settings();
    }
    std::string wms_valor(const std::string& sql) const
    {
        // A test has either wms_db or cluster, and one of them must be set before this is called,
        // since cluster is used unchecked when wms_db is null.
        return wms_db ? wms_db->scalar(sql) : cluster->scalar(sql);
    }
    std::string erp_valor(const std::string& sql) const { return erp_db.scalar(sql); }

    // The ini file as the settings dialog writes it, passwords encrypted.
    void escreve_ini(int porta_smtp)
    {
        // wms_cfg must be filled by now, or the WMS keys would be written empty.
        const auto e = erp_db.settings();
        const auto& m = wms_cfg;
        std::string ini = "[Torvik_Integracao_WMS]\nAliasTorvik=" + e.database +
                          "\nServidorTorvik=" + e.host + "\nportaTorvik=" + e.port +
                          "\nusuarioTorvik=" + e.user + "\nsenhaTorvik=" +
                          CriptografaSenha(e.password) + "\nAliasWMS=" + m.database +
                          "\nServidorWMS=" + m.host + "\nportaWMS=" + m.port +
                          "\nusuarioWMS=" + m.user + "\nsenhaWMS=" + CriptografaSenha(m.password) +
                          "\n";
        // The keys come from the program's own list, so a flag added there is written here too.
        for (const auto& f : integration::flags_parada)
            ini += std::string(f.chave) + "=N\n";
        // The port decides whether mail gets through: the port of a running smtp_server collects
        // it, the port of one already closed makes sending fail.
        ini += "[Email_Torvik_Integracao_WMS]\nHost=127.0.0.1\nPorta=" + std::to_string(porta_smtp) +
               "\nTipoAutenticacao=0\nUsuario=integrador@teste.local\nSenha=" +
               CriptografaSenha("segredo") + "\nEnviar=administrador@teste.local\n";
        write_ini(ini);
    }

    // The two intervals in minutes. The ini file must be in place before this call. A failed
    // ASSERT in here leaves this function and not the test, which then fails at its first wait;
    // the message shows the dialogs collected by messages().
    void inicia(double m1, double m2)
    {
        w = std::make_unique<TfrmPrincipal>();
        // A desktop with a notification area: "Iniciar" hides the window into its icon.
        w->BandejaDisponivel = [] { return true; };
        w->show();
        w->ednTempoView->SetValue(m1);
        w->ednMovimentacao->SetValue(m2);
        w->btnIniciarProcesso->click();
        ASSERT_FALSE(w->btnIniciarProcesso->isEnabled()) << testing::PrintToString(messages());
    }
    // "Iniciar" has to be enabled as soon as the click returns, with no waiting, so the stop must
    // be complete within the click.
    void para()
    {
        w->btnStop->click();
        ASSERT_TRUE(w->btnIniciarProcesso->isEnabled());
    }

    std::vector<std::string> log(int tarefa) const
    {
        // The path is asked for again on each call with the present time, so it follows the
        // program if that moves on to another file.
        const auto f = integration::logs::arquivo(w->DiretorioLog, tarefa, Now());
        std::vector<std::string> linhas;
        std::error_code ec;
        // Before a task's first write there is no file. That counts as an empty log, which lets
        // espera() poll from the start.
        if (!std::filesystem::exists(f, ec))
            return linhas;
        TStringList l;
        // The log is read as Windows-1252 text, so its accented lines can be compared with the
        // literals in the tests.
        l.Text(runtime::read_text_file_1252(f));
        for (int i = 0; i < l.Count(); ++i)
            linhas.push_back(l[i]);
        return linhas;
    }
    // How many lines of the task's log begin with the text.
    int conta(int tarefa, const std::string& inicio) const
    {
        // rfind with position 0 tries the match at the start of the line alone, so the text found
        // further along does not count.
        int n = 0;
        for (const auto& l : log(tarefa))
            n += l.rfind(inicio, 0) == 0 ? 1 : 0;
        return n;
    }
    bool ciclos_completos(int tarefa, int ciclos) const
    {
        // In tasks 1 and 2 the last job writes its end text once per cycle, while the jobs before
        // it write theirs twice, as the expected logs in the first test show. That is why counting
        // this line counts cycles. The >= lets a poll that comes late still succeed.
        return conta(tarefa, fim_do_ciclo(tarefa)) >= ciclos;
    }
    // Dates and times become "D", the version text "V".
    std::vector<std::string> normalizado(int tarefa) const
    {
        // The time is optional in the pattern, so a date with its time and a bare date both become
        // a single "D". A line ending in date, time and version thus ends in "D V".
        static const std::regex data(R"(\d\d/\d\d/\d{4}( \d\d:\d\d:\d\d)?)");
        std::vector<std::string> r;
        for (auto l : log(tarefa)) {
            l = std::regex_replace(l, data, "D");
            const auto v = l.find(w->Versao);
            if (v != std::string::npos)
                l.replace(v, w->Versao.size(), "V");
            r.push_back(l);
        }
        return r;
    }

    // What the WMS must hold after a cycle took the sample's queues, each side as one text.
    void confere_itens() const
    {
        // Both sides are rendered as one ordered text, so a missing, extra or differing row shows
        // up in a single comparison. The WMS keeps the codes as text: without ::int item 10 would
        // sort before item 2 and the order would differ from the ERP's. The cast to numeric(10,5)
        // gives the weight the same decimals on both sides. The status is the fixed letter A
        // because the ERP query takes active items alone.
        EXPECT_EQ(
            wms_valor("select string_agg(format('%s|%s|%s|%s|%s|%s|%s|%s', cod_item, empresa,"
                      " desc_tecnica, referencia, um, peso, qtde_emb, situacao), ';'"
                      " order by empresa::int, cod_item::int) from v_wms_item"),
            erp_valor("select string_agg(format('%s|%s|%s|%s|%s|%s|%s|A', a.cod_item, c.cod_empresa,"
                      " a.des_item, d.des_subgrupo_item, b.sgl_unidade,"
                      " coalesce(a.qtd_peso_bruto, 0)::numeric(10,5), b.num_fator_conversao), ';'"
                      " order by c.cod_empresa, a.cod_item)"
                      " from tab_item a join tab_unidade b on b.cod_unidade = a.cod_unidade"
                      " join tab_item_empresa c on c.cod_item = a.cod_item"
                      " join tab_subgrupo_item d on d.cod_subgrupo_item = a.cod_subgrupo_item"
                      " where c.ind_item_ativo = 'S' and c.ind_controlado_wms = 'S'"
                      " and c.cod_empresa in (1, 2)"));
        // Only the company the WMS does not serve keeps its queue.
        EXPECT_EQ(erp_valor("select count(*) from tab_wms_item where cod_empresa <> 3"), "0");
    }
    void confere_codigos_barra() const
    {
        // Type 1 and a quantity of 1.0000 are fixed for these rows, since the ERP side gives just
        // the item's own code. Unlike the item queue, this queue must end up wholly empty.
        EXPECT_EQ(wms_valor("select string_agg(format('%s|%s|%s|%s|%s', cod_item, empresa, tipo,"
                            " cod_barra, qtde_unid_emb), ';' order by empresa::int, cod_item::int)"
                            " from v_wms_codbarras"),
                  erp_valor("select string_agg(format('%s|%s|1|%s|1.0000', a.cod_item, b.cod_empresa,"
                            " a.cod_barra), ';' order by b.cod_empresa, a.cod_item)"
                            " from tab_item a join tab_item_empresa b on b.cod_item = a.cod_item"
                            " where b.ind_controlado_wms = 'S' and b.cod_empresa in (1, 2)"));
        EXPECT_EQ(erp_valor("select count(*) from tab_wms_item_cod_barra"), "0");
    }
    void confere_estoque() const
    {
        // The run empties the queue, so the expected rows come from the copy made by
        // guarda_fila_estoque(); without that call the table is missing and the query fails. The
        // doubled bar in the format is the empty lot, the distribution centre equals the company,
        // and the stock type is 2 for a deactivated warehouse and 1 otherwise. The balance is
        // worked out by the ERP's own function for the present day.
        EXPECT_EQ(wms_valor("select string_agg(format('%s|%s|%s|%s|%s|%s|%s|%s', cod_item, empresa,"
                            " cod_almox, cd, lote, qtde, tp_est, custo), ';'"
                            " order by empresa::int, cod_almox::int, cod_item::int) from v_wms_estoque"),
                  erp_valor("select string_agg(format('%s|%s|%s|%s||%s|%s|%s', a.cod_item,"
                            " b.cod_empresa, c.cod_almoxarifado, b.cod_empresa,"
                            " sp_obtem_saldo_item_qtde(b.cod_empresa, a.cod_item, c.cod_almoxarifado,"
                            " current_date, 'N')::numeric(14,7),"
                            " case when c.ind_desativado = 'S' then 2 else 1 end,"
                            " b.val_custo_unitario::numeric(10,4)), ';'"
                            " order by b.cod_empresa, c.cod_almoxarifado, a.cod_item)"
                            " from tab_item a join tab_item_empresa b on b.cod_item = a.cod_item"
                            " join tab_almoxarifado c on c.cod_empresa = b.cod_empresa"
                            " join tmp_wms_mov_estoque_antes d on d.cod_item = a.cod_item"
                            " and d.cod_almoxarifado = c.cod_almoxarifado"
                            " where b.ind_controlado_wms = 'S' and c.ind_controla_wms = 'S'"
                            " and b.cod_empresa in (1, 2)"));
        // What stays queued are the rows no job can take: warehouses the WMS does not control
        // or serve, items it does not control.
        EXPECT_EQ(erp_valor("select string_agg(cod_item || '/' || cod_almoxarifado, ','"
                            " order by cod_item, cod_almoxarifado) from tmp_wms_mov_estoque"),
                  "1/13,2/31,40/11,80/11");
    }
    // The stock queue as the sample has it, kept aside before the run.
    void guarda_fila_estoque() const
    {
        // Has to come before inicia(), because the first cycle already deletes from the queue.
        erp_db.exec("create table tmp_wms_mov_estoque_antes as select * from tmp_wms_mov_estoque");
    }

    // The ERP is LATIN1 and the scratch WMS is UTF8, so accented texts must survive a change of
    // encoding on their way between the two.
    test_support::scratch_database erp_db{"integration/erp.sql", "LATIN1"};
    // Either this or cluster is set, depending on whether the test needs to restart the server.
    std::unique_ptr<test_support::scratch_database> wms_db;
    std::unique_ptr<cluster_proprio> cluster;
    test_support::database_settings wms_cfg;
    // Declared last, so that even without TearDown the window would be destroyed before the
    // databases it is connected to.
    std::unique_ptr<TfrmPrincipal> w;
};

}  // namespace

// Runs each task once and compares all results. Most expected values are queried from the source
// database, so they follow the sample data; the records numbered 800 and above are special cases
// whose outcome is written out by hand.
TEST_F(Integrador, OneCycleOfEachTaskBringsBothDatabasesInStep)
{
    prepara_wms_compartilhado();
    guarda_fila_estoque();
    test_support::smtp_server smtp;
    escreve_ini(smtp.port());
    // The interval must be long enough for no second cycle to begin before para(): the log
    // comparisons below are exact, and another cycle would add its lines.
    inicia(minutos_ciclo_unico, minutos_ciclo_unico + 1);
    for (int n = 1; n <= 4; ++n)
        ASSERT_TRUE(espera([&] { return ciclos_completos(n, 1); })) << "task " << n;
    // The end text that the wait looks for is followed by a separator line. The logs are compared
    // after the stop, when the cycle has written that too.
    para();

    // Master data.
    confere_itens();
    EXPECT_EQ(wms_valor("select string_agg(format('%s|%s|%s|%s|%s|%s|%s|%s|%s|%s', cod_transp,"
                        " empresa, descricao, cnpj, inscr_est, endereco, bairro, cidade, uf, cep), ';'"
                        " order by cod_transp, empresa) from v_wms_transportadoras"),
              erp_valor("select string_agg(format('%s|%s|%s|%s|%s|%s|%s|%s|%s|%s', a.cod_pessoa,"
                        " e.cod_empresa, a.nom_pessoa, a.num_cnpj_cpf, a.num_ie_rg, a.des_logradouro,"
                        " a.nom_bairro, b.nom_cidade, c.sgl_estado, a.num_cep), ';'"
                        " order by a.cod_pessoa, e.cod_empresa) from tab_pessoa a"
                        " join tab_cidade b on b.cod_cidade = a.cod_cidade"
                        " join tab_estado c on c.cod_estado = b.cod_estado"
                        " cross join (values (1), (2)) e(cod_empresa)"
                        " where a.ind_transportadora = 'S'"));
    // The sample's T7 must stay out of the WMS. The expected log below agrees, with lines for T1
    // to T6 alone.
    EXPECT_EQ(wms_valor("select count(*) from v_wms_transportadoras where cod_transp = 'T7'"), "0");
    confere_codigos_barra();
    confere_estoque();

    // Transfers made in the WMS are ERP transfers now; the one into a deactivated warehouse waits.
    EXPECT_EQ(erp_valor("select string_agg(format('%s|%s|%s|%s|%s|%s|%s|%s', h.num_documento,"
                        " h.ind_tipo_transferencia, h.cod_almoxarifado_origem,"
                        " h.cod_almoxarifado_destino, h.dta_transferencia = current_date - 1,"
                        " h.nom_usuario, i.cod_item, i.qtd_movimento), ';'"
                        " order by substr(h.num_documento, 3)::int)"
                        " from tab_transferencia_almoxarifado h"
                        " join tab_transf_almox_item i on i.seq_transferencia = h.seq_transferencia"),
              wms_valor("select string_agg(format('W/%s|M|11|14|t|operador.wms|%s|%s', id,"
                        " cod_item, qtde::numeric(17,5)), ';' order by id) from tb_wms_movimentacoes"
                        " where tipo = 'TRA' and dthr::date = current_date - 1 and cod_almox_dest = '14'"));
    // The transfers left out of the comparison above. The one into warehouse 12 keeps status 0, so
    // it is still waiting. The one into 14 was filtered out by its date, not its warehouse, and
    // stands at status 1.
    EXPECT_EQ(wms_valor("select string_agg(cod_almox_dest || ':' || status, ',' order by id)"
                        " from tb_wms_movimentacoes where tipo = 'TRA'"
                        " and not (dthr::date = current_date - 1 and cod_almox_dest = '14')"),
              "12:0,14:1");

    // Inventories: 1 handed over at its status, 900's counts back in the ERP.
    EXPECT_EQ(wms_valor("select string_agg(format('%s|%s|%s|%s|%s|%s|%s', cod_item, qtde_erp,"
                        " coalesce(qtde_wms::text, 'null'), status, empresa, cd, cod_almox), ';'"
                        " order by cod_item::int) from tb_wms_inventario where num_inventario = 1"),
              erp_valor("select string_agg(format('%s|%s|null|1|1|1|11', cod_item,"
                        " qtd_saldo_sistema), ';' order by cod_item) from tab_contagem_inventario"
                        " where seq_inventario = 1"));
    // The last item was counted as zero, and that zero must reach all three columns. A count that
    // was not written would be null, which format prints as nothing, so the entry would read "//".
    EXPECT_EQ(erp_valor("select string_agg(format('%s/%s/%s', qtd_contagem_1, qtd_contagem_aceita,"
                        " qtd_wms), ',' order by cod_item) from tab_contagem_inventario"
                        " where seq_inventario = 900"),
              "91.0000/91.0000/91.0000,92.0000/92.0000/92.0000,93.0000/93.0000/93.0000,"
              "94.0000/94.0000/94.0000,95.0000/95.0000/95.0000,96.0000/96.0000/96.0000,"
              "97.0000/97.0000/97.0000,98.0000/98.0000/98.0000,99.0000/99.0000/99.0000,"
              "0.0000/0.0000/0.0000");
    // Inventory 1 moved to status 1 when it was handed over, 2 keeps status 0, and 900 reached 3
    // once its counts were back.
    EXPECT_EQ(erp_valor("select string_agg(seq_inventario || ':' || ind_status_wms, ','"
                        " order by seq_inventario) from tab_inventario_estoque"),
              "1:1,2:0,900:3");
    // Inventory 2 must leave no rows in the WMS either, in line with its unchanged status.
    EXPECT_EQ(wms_valor("select count(*) from tb_wms_inventario where num_inventario = 2"), "0");

    // Exit orders: the stock lines of every approved pre-sale, once each; 900 and 901 followed.
    EXPECT_EQ(wms_valor("select string_agg(format('%s|%s|%s|%s|%s|%s|%s|%s|%s', nrodoc, num_item,"
                        " cod_item, qtde, status, tpdoc, cod_cliente, desc_cliente, obs_item), ';'"
                        " order by nrodoc::int, num_item::int) from tb_wms_pedidos"
                        " where nrodoc::int < 900"),
              erp_valor("select string_agg(format('%s|%s|%s|%s|0|1|%s|%s|%s', a.seq_pre_venda,"
                        " b.seq_item, b.cod_item, b.qtd_item_convertido, a.cod_pessoa_cliente,"
                        " replace(c.nom_pessoa, 'FERLANDA LTDA -', ''), coalesce(b.des_observacao, '')),"
                        " ';' order by a.seq_pre_venda, b.seq_item) from tab_pre_venda a"
                        " join tab_item_pre_venda b on b.seq_pre_venda = a.seq_pre_venda"
                        " join tab_pessoa c on c.cod_pessoa = a.cod_pessoa_cliente"
                        " where a.ind_status = 'AP' and b.cod_natureza_operacao = 1"
                        " and a.seq_pre_venda < 900"));
    // count(distinct) leaves nulls out, so this is false for a repeated id and for a missing one
    // alike.
    EXPECT_EQ(wms_valor("select count(distinct saida_id) = count(*) from tb_wms_pedidos"), "t");
    // The blank at the front belongs there: the prefix that the query above removes ends at the
    // hyphen, so the blank after it stays in the name.
    EXPECT_EQ(wms_valor("select count(*) from tb_wms_pedidos where desc_cliente = ' Filial Centro'"),
              "2");
    // coalesce keeps an order without a status visible as "-". Joining a null with || gives null,
    // and string_agg would drop that order from the list unnoticed.
    EXPECT_EQ(erp_valor("select string_agg(seq_pre_venda || ':' || coalesce(ind_status_wms, '-'), ','"
                        " order by seq_pre_venda) from tab_wms_pre_venda where seq_pre_venda >= 900"),
              "900:6,901:4");
    EXPECT_EQ(erp_valor("select string_agg(format('%s/%s/%s/%s', seq_pre_venda, seq_item, qtd_wms,"
                        " qtd_diferenca), ',' order by seq_pre_venda, seq_item)"
                        " from tab_wms_item_pre_venda where seq_pre_venda >= 900"),
              "900/1/3.0000/0.0000,900/2/2.5000/0.5000,901/1/0.0000/0.0000,901/2/0.0000/0.0000");

    // Goods receipts: every line of the released receipts, once; 900 and 901 followed.
    EXPECT_EQ(wms_valor("select string_agg(format('%s|%s|%s|%s|%s|%s|%s|%s', seq_nota_entrada, linha,"
                        " cod_item, nrodoc, tpdoc, qtde, status, desc_forn), ';'"
                        " order by seq_nota_entrada, linha::int) from tb_wms_entrada"
                        " where seq_nota_entrada < 900"),
              erp_valor("select string_agg(format('%s|%s|%s|%s|%s|%s|0|%s', a.seq_wms_entrada,"
                        " b.seq_wms_item, b.cod_item,"
                        " case when a.ind_tipo_nota = 'E' then b.seq_pedido else b.seq_nota end,"
                        " case when a.ind_tipo_nota = 'E' then 1 else 2 end, b.qtd_enviar_wms,"
                        " c.nom_pessoa), ';' order by a.seq_wms_entrada, b.seq_wms_item)"
                        " from tab_wms_entrada a"
                        " join tab_wms_item_entrada b on b.seq_wms_entrada = a.seq_wms_entrada"
                        " join tab_pessoa c on c.cod_pessoa = a.cod_pessoa"
                        " where a.ind_status_wms = '0' and a.dta_cadastro >= current_date - 90"
                        " and a.seq_wms_entrada < 900"));
    // As with the exit orders, one distinct id for each row and no null among them.
    EXPECT_EQ(wms_valor("select count(distinct entrada_id) = count(*) from tb_wms_entrada"), "t");
    EXPECT_EQ(erp_valor("select string_agg(seq_wms_entrada || ':' || coalesce(ind_status_wms, '-'),"
                        " ',' order by seq_wms_entrada) from tab_wms_entrada"
                        " where seq_wms_entrada >= 800"),
              "800:A,801:-,802:0,900:3,901:1");
    EXPECT_EQ(erp_valor("select string_agg(format('%s/%s/%s/%s', seq_wms_entrada, seq_wms_item,"
                        " coalesce(qtd_wms::text, '-'), coalesce(qtd_diferenca::text, '-')), ','"
                        " order by seq_wms_entrada, seq_wms_item) from tab_wms_item_entrada"
                        " where seq_wms_entrada >= 900"),
              "900/1/20.0000/0.0000,900/2/18.0000/2.0000,901/1/-/-,901/2/-/-");

    // The text logs: the master-data log line by line, the others framed as their cycles write.
    std::vector<std::string> cad = {
        "Iniciando processo de integração do cadastro dos itens - D V", tracos,
        "Finalizado o processo cadastro dos itens - D V", " V", tracos,
        tracos, "Finalizado o processo cadastro dos itens - D V", " V",
        "Iniciando processo de integração do cadastro das transportadoras - D V", tracos};
    // Six carriers for two companies give twelve lines, both companies of a carrier next to each
    // other.
    for (int t = 1; t <= 6; ++t)
        for (int e = 1; e <= 2; ++e)
            cad.push_back("Transportadora T" + std::to_string(t) + " D");
    // A braced list in a range-for needs a single element type, so the separators are passed as
    // c_str() beside the literals; l turns each back into a std::string.
    for (const std::string l :
         {"Finalizando proceso - cadastro das transportadorasD V", " V", tracos.c_str(),
          tracos.c_str(), "Finalizando proceso - cadastro das transportadorasD V", " V",
          "Iniciando processo de integração do cadastro dos cod. barra - D V", tracos.c_str(),
          "Finalizando proceso - cadastro dos cód. barraD V", " V", tracos.c_str(),
          tracos.c_str(), "Finalizando proceso - cadastro dos cód. barraD V", " V",
          "Iniciando processo de integração do cadastro da quantidade do estoque - D V",
          tracos.c_str(), "Finalizando proceso cadastro da quantidade do estoque - D V",
          tracos.c_str()})
        cad.push_back(l);
    // Compares the complete log, so an extra line, such as an error entry, fails here too.
    EXPECT_EQ(normalizado(1), cad);

    // Transfers of one day come in no set order: their lines are compared as a set.
    const std::vector<std::string> mov_inicio = {
        "Iniciando Processo de integração de movimentação de transferência de almoxarifado - D V",
        tracos};
    const std::vector<std::string> mov_fim = {
        "Finalizando processo de integração de movimentação de transferência de almoxarifado - D V",
        " V", tracos, tracos,
        "Finalizando processo de integração de movimentação de transferência de almoxarifado - D V",
        " V", "Iniciando Processo de integração do Inventário - D V", tracos,
        "Finalizando Processo do Invetário - D V", " V", tracos};
    std::vector<std::string> transferencias;
    {
        // The expected lines are built from the WMS rows themselves. Inside an aggregate "order by
        // 1" is a constant and not a column number, so it sets no order; the sort below does. The
        // bar can separate the lines because it does not occur in the text.
        const std::string todas = wms_valor(
            "select string_agg(format('Realizando a trasnferência de almoxarifado do item %s da"
            " empresa 1 do almoxarifaod de origem 11 para o almoxarifado de destino %s D', cod_item,"
            " cod_almox_dest), '|' order by 1) from tb_wms_movimentacoes where tipo = 'TRA'"
            " and dthr::date = current_date - 1");
        std::size_t i = 0;
        // Takes the text up to each bar. For "a|b" the loop pushes "a" and sets i to 2, then finds
        // no further bar; the "b" that is left is pushed after the loop.
        for (std::size_t j; (j = todas.find('|', i)) != std::string::npos; i = j + 1)
            transferencias.push_back(todas.substr(i, j - i));
        transferencias.push_back(todas.substr(i));
        std::sort(transferencias.begin(), transferencias.end());
    }
    const auto mov = normalizado(2);
    // Must be an ASSERT: the ranges below step 2 forward from the start and mov_fim.size() back
    // from the end, and in a shorter log they would run outside the vector.
    ASSERT_EQ(mov.size(), mov_inicio.size() + transferencias.size() + mov_fim.size());
    EXPECT_EQ(std::vector<std::string>(mov.begin(), mov.begin() + 2), mov_inicio);
    // What lies between the fixed start and the fixed end are the transfer lines, sorted by the
    // same comparison as the expected ones.
    std::vector<std::string> meio(mov.begin() + 2, mov.end() - static_cast<long>(mov_fim.size()));
    std::sort(meio.begin(), meio.end());
    EXPECT_EQ(meio, transferencias);
    EXPECT_EQ(std::vector<std::string>(mov.end() - static_cast<long>(mov_fim.size()), mov.end()),
              mov_fim);

    // Tasks 3 and 4 have one job each, at position n + 3 of jobs_ciclo: 6 for task 3 and 7 for
    // task 4. Its start text therefore opens the log and its end text closes it.
    for (int n : {3, 4}) {
        SCOPED_TRACE(n);
        const auto l = normalizado(n);
        // Two lines are checked from the front and three from the back. With fewer than five they
        // would overlap, or size() - 3 would wrap around.
        ASSERT_GE(l.size(), 5u);
        EXPECT_EQ(l[0], std::string(jobs_ciclo[n + 3].inicio) + "D V");
        EXPECT_EQ(l[1], tracos);
        EXPECT_EQ(l[l.size() - 3], std::string(jobs_ciclo[n + 3].fim) + "D V");
        EXPECT_EQ(l[l.size() - 2], " V");
        EXPECT_EQ(l.back(), tracos);
        // The line of stars precedes an error entry, so none of them means that the cycle reported
        // no failure.
        EXPECT_EQ(std::count(l.begin(), l.end(), estrelas), 0);
    }
    // One line for each receipt at status 0, 1 or 3 from the last 90 days. The statuses are read
    // after the cycle, as the cycle left them.
    EXPECT_EQ(conta(4, "Processo de envio/retorno da entrada: "),
              std::stoi(erp_valor("select count(*) from tab_wms_entrada where ind_status_wms in"
                                  " ('0', '1', '3') and dta_cadastro >= current_date - 90")));
    // One line for each order line that this cycle sent; the orders from 900 on are left out
    // because the cycle followed them up and did not insert them.
    EXPECT_EQ(conta(3, "Inserindo o item: "),
              std::stoi(wms_valor("select count(*) from tb_wms_pedidos where nrodoc::int < 900")));

    // Nothing failed: no error mail, nothing in the ERP's log table; only the stop notice.
    EXPECT_EQ(erp_valor("select count(*) from tab_wms_log"), "0");
    const auto m = smtp.messages(1);
    // A single mail, so no failure was mailed. ASSERT, because the next line reads m[0].
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(test_support::mail_body(m[0].data), "A integração foi parada");
}

namespace {

// A trigger that holds the first session to fire it (where the condition holds) in pg_sleep
// until the test cuts that session: the job stops at exactly that point, however slow the
// machine. The sequence keeps count outside any transaction, so later firings pass. The hold
// ends by itself after ten minutes, so that a test that failed before the cut still ends.
std::string armadilha(const std::string& tabela, const std::string& evento, bool por_linha,
                      const std::string& condicao = "true")
{
    // The condition is tested in an outer "if" so that the sequence moves just for rows that meet
    // it: the session to be cut takes 1 and the retry gets 2. A row trigger must return new,
    // because null from a "before" trigger would skip the row; a statement trigger's result is
    // ignored. A condition that mentions new needs por_linha. The names are fixed, so a database
    // takes one trap.
    return "create sequence armadilha_vez;"
           "create function dorme() returns trigger language plpgsql as $$ begin"
           "  if " + condicao + " then"
           "    if nextval('armadilha_vez') = 1 then"
           "      for i in 1..600 loop perform pg_sleep(1); end loop;"
           "    end if;"
           "  end if;"
           "  return " + (por_linha ? "new" : "null") + "; end $$;"
           "create trigger armadilha " + evento + " on " + tabela + " for each " +
           (por_linha ? "row" : "statement") + " execute function dorme();";
}

bool algum_email(const test_support::smtp_server& s, const std::string& inicio, std::size_t& total)
{
    // Looks at the mails as they stand, which suits polling through espera(). total is set on each
    // call to the number of mails of any kind, even when the result is false.
    const auto m = s.messages(0, 0);
    total = m.size();
    for (const auto& x : m)
        if (test_support::mail_body(x.data).rfind(inicio, 0) == 0)
            return true;
    return false;
}

}  // namespace

// Uses a cluster of its own because a restart cuts all sessions of the server, including those of
// other tests on a shared one.
TEST_F(Integrador, WmsRestartedMidCycleLosesNothingAndSendsNothingTwice)
{
    cluster = std::make_unique<cluster_proprio>();
    // The schema has to be there before the sample rows, and both before the trap, which hangs on
    // a table.
    cluster->exec("wms", le_arquivo(std::string(TEST_FIXTURE_DIR) + "/integration/wms.sql"));
    cluster->exec("wms", exemplo("sample_wms.sql"));
    // The item job stops in the middle of company 1, its first items committed.
    cluster->exec("wms", armadilha("tb_wms_item", "before insert", true, "new.cod_item = '51'"));
    wms_cfg = cluster->settings();
    guarda_fila_estoque();
    test_support::smtp_server smtp;
    escreve_ini(smtp.port());
    // Short intervals, unlike the single-cycle tests: the job that fails has to come round again
    // to send what is left.
    inicia(1, 2);
    // A session shown waiting in PgSleep is the one caught in the trap. No filter on the database
    // is needed, as the cluster serves this test alone.
    ASSERT_TRUE(espera([&] {
        return cluster->scalar("select count(*) from pg_stat_activity where wait_event = 'PgSleep'")
               != "0";
    }));
    // Read over another connection, so just committed rows are seen. The insert of item 51 is held
    // by the trap and is not among the 48.
    EXPECT_EQ(cluster->scalar("select count(*) from tb_wms_item"), "48");
    cluster->reinicia();

    const std::string cabecalho = "Falha ao atualizar os dados dos itens na integração.";
    std::size_t total = 0;
    // The mail proves that the job noticed the cut. Counting cycles before it came could count one
    // that ended before the failure.
    ASSERT_TRUE(espera([&] { return algum_email(smtp, cabecalho, total); }));
    // Two more cycles are awaited, not one: the first may have been under way when the count was
    // taken, but the second started after it. With 1 end line counted here, the wait ends at 3.
    const int depois = conta(1, fim_do_ciclo(1));
    ASSERT_TRUE(espera([&] { return ciclos_completos(1, depois + 2); }));
    para();

    // In the text log. The ERP's log table gets no row for it: storing one opens the whole pair
    // again, and the WMS was still down.
    const auto l = log(1);
    // Searches for the whole line, so the header must stand alone on it, with the stars directly
    // before and the error message directly after.
    const auto f = std::find(l.begin(), l.end(), cabecalho);
    ASSERT_NE(f, l.end());
    EXPECT_EQ(*(f - 1), estrelas);
    EXPECT_EQ((f + 1)->rfind("Mensagem de erro: ", 0), 0u);
    // Everything queued arrived, once.
    confere_itens();
    confere_codigos_barra();
    confere_estoque();
    // False as soon as an item arrives twice for the same company, which is what resending after
    // the restart could cause. The checks below ask the same of receipts, orders and inventories
    // by their own keys.
    EXPECT_EQ(wms_valor("select count(*) = count(distinct (cod_item, empresa)) from v_wms_item"), "t");
    EXPECT_EQ(wms_valor("select count(*) = count(distinct (seq_nota_entrada, linha, cod_item))"
                        " from tb_wms_entrada"),
              "t");
    EXPECT_EQ(wms_valor("select count(*) = count(distinct (nrodoc, num_item, cod_item))"
                        " from tb_wms_pedidos"),
              "t");
    EXPECT_EQ(wms_valor("select count(*) = count(distinct (num_inventario, cod_item))"
                        " from tb_wms_inventario"),
              "t");
    // A transfer booked again in a repeated cycle would raise this number, and a lost one would
    // lower it.
    EXPECT_EQ(erp_valor("select count(*) from tab_transferencia_almoxarifado"), "5");
}

// One queue of the master-data task: the ERP table whose deletion is interrupted, which also names
// the test, and the opening of the mail that the failing job must send.
struct fila_caso {
    const char* tabela;
    const char* cabecalho;
};

// A class apart, so that the tests of Integrador stay without a parameter while these share all of
// its helpers.
class IntegradorFila : public Integrador, public testing::WithParamInterface<fila_caso> {};

// Holds the job at the point where the WMS has the rows and the ERP still has them queued. After
// the cut the queue is intact, so the next cycle sends the same rows again, and the WMS must end
// up with one of each.
TEST_P(IntegradorFila, ErpConnectionKilledBeforeTheQueueDeletionLosesNothing)
{
    prepara_wms_compartilhado();
    guarda_fila_estoque();
    // A statement trigger fires once for a DELETE, before any row is gone, so the whole deletion
    // is still to come when the session is cut.
    erp_db.exec(armadilha(GetParam().tabela, "before delete", false));
    test_support::smtp_server smtp;
    escreve_ini(smtp.port());
    inicia(1, 2);
    std::string pid;
    ASSERT_TRUE(espera([&] {
        // min() over no session is null, which coalesce turns into 0, the sign to keep waiting.
        // The database filter matters on a shared server, where another test's session may be
        // asleep too.
        pid = erp_valor("select coalesce(min(pid), 0) from pg_stat_activity"
                        " where wait_event = 'PgSleep' and datname = current_database()");
        return pid != "0";
    }));
    // The job's WMS side is committed; its ERP session goes before the deletion is.
    erp_db.exec("select pg_terminate_backend(" + pid + ")");

    std::size_t total = 0;
    ASSERT_TRUE(espera([&] { return algum_email(smtp, GetParam().cabecalho, total); }));
    // As in the restart test, the second further cycle is certain to have begun after the failure
    // was mailed.
    const int depois = conta(1, fim_do_ciclo(1));
    ASSERT_TRUE(espera([&] { return ciclos_completos(1, depois + 2); }));
    para();

    confere_itens();
    confere_codigos_barra();
    confere_estoque();
    // The rows were sent twice, so this is where a repeated insert would show.
    EXPECT_EQ(wms_valor("select count(*) = count(distinct (cod_item, empresa, cod_barra))"
                        " from v_wms_codbarras"),
              "t");
}

// The header is compared from its first character on, so the blank at the end of the stock text
// has to match as well.
INSTANTIATE_TEST_SUITE_P(
    Filas, IntegradorFila,
    testing::Values(fila_caso{"tab_wms_item", "Falha ao atualizar os dados dos itens na integração."},
                    fila_caso{"tab_wms_item_cod_barra", "Erro na integração do código de barra."},
                    fila_caso{"tmp_wms_mov_estoque", "Erro na integração do saldo de estoque. "}),
    [](const testing::TestParamInfo<fila_caso>& i) {
        // The table name becomes the end of the test's name; googletest accepts letters, digits
        // and underscores there, and these names hold nothing else.
        return std::string(i.param.tabela);
    });

TEST_F(Integrador, SmtpServerDownLeavesTheReasonInTheTextLog)
{
    prepara_wms_compartilhado();
    // More than warehouse 11 holds: refused, so the transfer job fails and mails.
    wms_db->exec("insert into tb_wms_movimentacoes (tipo, status, dthr, cod_item, qtde, empresa,"
                 " cod_almox_orig, cod_almox_dest, usuario) values ('TRA', '0',"
                 " current_date - 1 + time '15:00', '6', 100000, '1', '11', '14', 'operador.wms')");
    // Finds a port on which nothing listens: a server is opened to get a port, then closed at the
    // end of the block. The mailer's connection to it is then refused.
    int porta = 0;
    {
        test_support::smtp_server fechado;
        porta = fechado.port();
    }
    escreve_ini(porta);
    inicia(minutos_ciclo_unico, minutos_ciclo_unico + 1);
    for (int n = 1; n <= 4; ++n)
        ASSERT_TRUE(espera([&] { return ciclos_completos(n, 1); })) << "task " << n;
    para();

    const auto l = log(2);
    // The version with a blank before it. The mail failure text already ends in a blank, so that
    // line holds two blanks ahead of the version.
    const std::string V = " " + w->Versao;
    auto tem = [&](const std::string& inicio) {
        return std::any_of(l.begin(), l.end(), [&](const std::string& x) { return x.rfind(inicio, 0) == 0; });
    };
    // Task 2's log must hold both failures: that the mail could not go out, and the original
    // reason of the refused transfer, which would otherwise be lost with the mail.
    EXPECT_TRUE(tem("Não foi possível enviar o e-mail: " + V));
    EXPECT_TRUE(tem("Erro ao enviar o e-mail: "));
    EXPECT_TRUE(tem("Mensagem de erro: "));
    EXPECT_TRUE(tem("Itens com saldo insuficiente para fazer a tranferência no almoxarifado de origem."));
    // The stop notice could not go out either: its reason is in all four logs.
    for (int n = 1; n <= 4; ++n) {
        // Searches for the complete line, version included, in the log of each task.
        const auto ln = log(n);
        EXPECT_NE(std::find(ln.begin(), ln.end(), "A integração foi parada" + V), ln.end()) << n;
    }
    // The refusal stopped nothing else.
    EXPECT_EQ(erp_valor("select count(*) from tab_transferencia_almoxarifado"), "5");
    confere_itens();
}

TEST_F(Integrador, LogFolderRemovedWhileTasksRunStopsNoDataOnceItIsBack)
{
    prepara_wms_compartilhado();
    test_support::smtp_server smtp;
    escreve_ini(smtp.port());
    // Repeated cycles again: the tasks have to meet the missing folder, and later pick up their
    // work once it is back.
    inicia(1, 2);
    for (int n = 1; n <= 4; ++n)
        ASSERT_TRUE(espera([&] { return ciclos_completos(n, 1); })) << "task " << n;

    // The tasks may write a file into it while it goes: remove until it is gone.
    ASSERT_TRUE(espera([&] {
        // With an error_code remove_all reports a failure and does not throw, so espera() can try
        // again when a task has written a new file meanwhile. The existence check covers a folder
        // that was made again after the removal.
        std::error_code falha;
        std::filesystem::remove_all(w->DiretorioLog, falha);
        return !falha && !std::filesystem::exists(w->DiretorioLog);
    }));
    // A change made while no log can be written.
    erp_db.exec("update tab_item set des_item = 'Alterado sem log' where cod_item = 7;"
                "insert into tab_wms_item (cod_item, cod_empresa) values (7, 1)");
    // These mails open directly with the error message, without a job's own header. At least four
    // mails in all are awaited, so that the failure is not judged by a single one.
    std::size_t total = 0;
    // Every job block fails at its first write and mails why.
    ASSERT_TRUE(espera([&] { return algum_email(smtp, "Mensagem de erro: ", total) && total >= 4; }));

    // Brought back from the notification area, the window makes the folder again.
    w->TryWMSDblClick();
    // Checked without waiting: the folder must exist by the time the double click returns.
    ASSERT_TRUE(std::filesystem::is_directory(w->DiretorioLog));
    // The change queued while the logs were gone must leave the queue without being entered again.
    // Company 3 stays out of the count because its rows are not taken.
    ASSERT_TRUE(espera([&] {
        return erp_valor("select count(*) from tab_wms_item where cod_empresa <> 3") == "0";
    }));
    // The old logs went with the folder, so the count starts from zero and one end line proves a
    // complete cycle after the folder came back.
    ASSERT_TRUE(espera([&] { return ciclos_completos(1, 1); }));
    para();
    // An empty queue alone would not show that the data arrived, so the new description is read
    // from the WMS itself.
    EXPECT_EQ(wms_valor("select desc_tecnica from v_wms_item where cod_item = '7' and empresa = '1'"),
              "Alterado sem log");
    EXPECT_EQ(erp_valor("select count(*) from tab_wms_item where cod_empresa <> 3"), "0");
}
