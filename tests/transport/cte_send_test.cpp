// CT-e transmission, situation query, cancellation and voiding against the tax-authority
// stand-in, on a real ERP database (LATIN1).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "base/TkBibl.h"
#include "runtime/base64.h"
#include "runtime/compression.h"
#include "runtime/dialogs.h"
#include "runtime/program.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/support/erp_base_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/source_path.h"
#include "tests/transport/fiscal_stand_ins.h"
#include "transport/cte/uCTe.h"
#include "transport/cte/uCTe_exclusao.h"
#include "transport/mdfe/uConhecimentoProprio.h"

namespace {

namespace fs = std::filesystem;
using test_support::fiscal_stand_ins;

// The key is 44 digits long, the length that FileNamesComeOnlyFromAccessKeys demands before a key
// may name a file. Its digits 7 to 20, 11222333000181, are the issuer's CNPJ that SetUp gives lib,
// so the key looks like one of this issuer's own. dois_autorizados stores it on bill 15, and
// protocolo, situacao and situacao_cancelada fall back on it.
const std::string chave_resposta = "35240111222333000181570010000001231000001233";

// A SOAP answer: the body in the operation's result; a header, when given, holds its own text,
// which is no part of the answer.
std::string envelope(const std::string& result, const std::string& body, const std::string& header = "")
{
    // Body and header go in as they are, with no escaping, so a caller can join two answers in one
    // body or put an authorisation in the header. An empty header leaves the soap:Header element
    // out altogether instead of writing an empty one. The result element's name is the one thing
    // here that differs from service to service; its namespace is the same for all of them.
    return "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">" +
           (header.empty() ? "" : "<soap:Header>" + header + "</soap:Header>") + "<soap:Body><" + result +
           " xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/x\">" + body + "</" + result +
           "></soap:Body></soap:Envelope>";
}

// The receipt time is fixed, and the tests expect it back as 2024-01-31 10:20:30, the local time
// without its offset. An empty nProt leaves the element out, which is how a refused or denied bill
// is answered; an empty element is a different case, made by lying::with_protocol. The accented
// xMotivo takes UTF-8 text through the reader and into the LATIN1 database.
std::string protocolo(int cStat, const std::string& nProt, const std::string& chave = chave_resposta)
{
    return "<protCTe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><chCTe>" + chave +
           "</chCTe><dhRecbto>2024-01-31T10:20:30-03:00</dhRecbto>" +
           (nProt.empty() ? "" : "<nProt>" + nProt + "</nProt>") + "<cStat>" + std::to_string(cStat) +
           "</cStat><xMotivo>Motivo " + std::to_string(cStat) + " ção</xMotivo></infProt></protCTe>";
}

// The answer to one bill's request: its protocol under its own key (none when cStat is 0).
std::string autorizacao(int cStat, const std::string& chave, const std::string& nProt = "135240000000001")
{
    // Two statuses travel here: 104 for the message as a whole and cStat for the bill, inside its
    // protocol. The protocol number is passed on for 100 alone, so autorizacao(204, key) gives a
    // protocol with key and date but no nProt, whatever the caller passed. With cStat 0 just the
    // 104 is left.
    return envelope("cteRecepcaoResult", "<retCTe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\">"
                                         "<tpAmb>2</tpAmb><cStat>104</cStat><xMotivo>Lote processado</xMotivo>" +
                                             (cStat == 0 ? "" : protocolo(cStat, cStat == 100 ? nProt : "", chave)) +
                                             "</retCTe>");
}

// A message refused as a whole: the status in the answer itself, no protocol.
std::string recusa(int cStat, const std::string& cStatAnswer = "")
{
    // cStatAnswer replaces the status as written while xMotivo keeps the number: recusa(100,
    // "100abc") answers a cStat of 100abc with the reason "Rejeição 100". This lets a test send a
    // status that merely begins with digits.
    return envelope("cteRecepcaoResult", "<retCTe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\">"
                                         "<tpAmb>2</tpAmb><cStat>" + (cStatAnswer.empty() ? std::to_string(cStat) : cStatAnswer) +
                                             "</cStat><xMotivo>Rejeição " + std::to_string(cStat) +
                                             "</xMotivo></retCTe>");
}

// The protocol inside carries status 100 and chave_resposta whatever cStat says, so a test that
// passes a protocol number needs a bill stored under that key. An empty nProt gives an answer with
// a status and no protocol, the form used for the rejection 217 and the denial 301.
std::string situacao(int cStat, const std::string& nProt)
{
    return envelope("cteConsultaCTResult",
                    "<retConsSitCTe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><tpAmb>2</tpAmb>"
                    "<cStat>" + std::to_string(cStat) + "</cStat><xMotivo>Situação " + std::to_string(cStat) +
                        "</xMotivo>" + (nProt.empty() ? "" : protocolo(100, nProt)) + "</retConsSitCTe>");
}

// The answer to an event, as the event service and the situation query carry it.
std::string retEvento(int cStat, const std::string& chave, const std::string& nProt,
                      const std::string& tpEvento = "110111",
                      const std::string& xMotivo = "Evento registrado e vinculado a CT-e")
{
    // The answer comes without an envelope so that it can stand in an event service's result,
    // inside procEventoCTe, in a SOAP header, or twice in one body. Status and protocol are
    // independent, so a refusal has to pass an empty nProt itself. The registration time is fixed
    // and comes back in the tests as the cancellation date 2024-02-01 09:00:05.
    return "<retEventoCTe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><infEvento>"
           "<tpAmb>2</tpAmb><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo><chCTe>" +
           chave + "</chCTe><tpEvento>" + tpEvento + "</tpEvento><nSeqEvento>1</nSeqEvento>"
           "<dhRegEvento>2024-02-01T09:00:05-03:00</dhRegEvento>" +
           (nProt.empty() ? "" : "<nProt>" + nProt + "</nProt>") + "</infEvento></retEventoCTe>";
}

// The reason text can't be chosen here, so a refusal made this way still says "Evento registrado e
// vinculado a CT-e"; CancelaRecordsTheEventOrRaises expects just that text after its 220. A test
// that needs another reason wraps retEvento in envelope itself.
std::string evento(int cStat, const std::string& chave, const std::string& nProt,
                   const std::string& tpEvento = "110111")
{
    return envelope("cteRecepcaoEventoResult", retEvento(cStat, chave, nProt, tpEvento));
}

// The situation of a bill the authority cancelled, with the cancellation's event.
std::string situacao_cancelada(const std::string& nProtCan, const std::string& chave_evento = chave_resposta)
{
    // The answer holds two protocol numbers: the authorisation's in infProt, under chave_resposta,
    // and the cancellation's in infEvento, under chave_evento. Passing another bill's key as
    // chave_evento changes the event alone, which gives a cancelled bill whose proof of
    // cancellation belongs to somebody else.
    return envelope("cteConsultaCTResult",
                    "<retConsSitCTe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><tpAmb>2</tpAmb>"
                    "<cStat>101</cStat><xMotivo>Cancelamento de CT-e homologado</xMotivo>" +
                        protocolo(100, "135240000000001") + "<procEventoCTe versao=\"4.00\">" +
                        retEvento(135, chave_evento, nProtCan) + "</procEventoCTe></retConsSitCTe>");
}

// SetUp loads the bills into the database, starts the authority's server, writes the services file
// that points at it and configures lib. A test then scripts answers by path with
// stand_ins->answer, calls lib and compares database, files and mails with strings built by q,
// linha and the estado helpers. Several tests declare a local estado that hides the one here
// because they watch other columns.
class CTeSend : public ErpBase {
protected:
    // What an operation may change: the two documents, 15 and 16, the voidings and the folder's
    // files.
    std::string estado()
    {
        // Joining everything into one string lets a single comparison with the value taken before
        // the call prove that a refused answer changed nothing. Bill 12 enters through
        // estado_dos_dois with its status and cancellation protocol; bills 15 and 16 enter with
        // their full linha as well.
        return estado_dos_dois() + " " + linha(15) + " " + linha(16) + " " +
               q("select count(*) from tab_tr_inutilizacao_numeracao") + test_support::names_and_sizes(folder);
    }
    // ErpBase gets the general transport schema here. The bills, the sending tables and the
    // manifest tables are added on top of it in SetUp, once the database is there.
    CTeSend() : ErpBase("transport/erp_transport.sql") {}
    void SetUp() override
    {
        ErpBase::SetUp();
        stand_ins = std::make_unique<fiscal_stand_ins>();
        // Naming the folder after the running test keeps the tests' files apart, so a check that
        // CTe/XML is empty speaks about this test alone.
        folder = fs::temp_directory_path() /
                 ("cte_send_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that was killed never reached TearDown and leaves its folder behind. An old answer
        // file in it would break the checks that nothing was saved, so the folder is emptied
        // before it is made.
        fs::remove_all(folder);
        fs::create_directories(folder);
        runtime::set_program_folder(folder);
        const std::string base = stand_ins->authority_url();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything can read it. The section name goes with the UF SP and the
        // homologation environment set below, whose code is the 2 that linha shows. Each operation
        // has a path of its own, so a test can script one service without touching the others.
        std::ofstream(folder / "ServicosFiscais.ini", std::ios::binary)
            << "[Geral]\r\nArquivoCA=" << stand_ins->ca_file() << "\r\n[CTe_SP_2]\r\nAutorizacao=" << base
            << "/cte/autorizacao\r\nConsulta=" << base << "/cte/consulta\r\nEvento=" << base
            << "/cte/evento\r\nInutilizacao=" << base << "/cte/inutilizacao\r\nQRCode=https://qr.example/cte\r\n";
        for (const char* f : {"transport/erp_cte_bills.sql", "transport/erp_ctesend.sql"})
            db.exec(runtime::read_file_bytes(fs::path(TEST_FIXTURE_DIR) / f));
        // The manifest tables, without the manifest data.
        const std::string mdfe = runtime::read_file_bytes(fs::path(TEST_FIXTURE_DIR) / "transport/erp_mdfe.sql");
        // The text in front of the marker creates the tables and the rest fills them. The marker
        // has to stay in the SQL file as written here: without it find gives npos and substr keeps
        // the whole file, data included, and the tests that insert manifests 7, 8 and 9 and
        // compare the full list would see extra rows.
        db.exec(mdfe.substr(0, mdfe.find("-- A road manifest")));
        // The database level is a global, so TearDown sets it back to 0. A value of 20 is above
        // the 18 from which undoing a loading also changes its vehicles' status, as
        // UndoingALoadingDeletesItsBills shows with 17 and 18.
        VersaoBanco = 20;
        DadosEmpresa.CodEmpresa = 1;
        // This name comes back in nom_usuario_aut of a sent bill, nom_usuario_can of a cancelled
        // one and nom_usuario of a voiding, so the expected rows depend on it.
        DadosUsuario.NomUsuario = "operador";
        lib = TCTeLib::Configure();
        lib->SoftVersion = "Varnel 1.0";
        fiscal::settings& c = lib->ACBrCTe.Configuracoes;
        c.UF = "SP";
        c.Ambiente = fiscal::taHomologacao;
        c.DadosPFX = stand_ins->client_pfx();
        c.Senha = stand_ins->client_pfx_password();
        lib->Emitente.Codigo = 1;
        // The same CNPJ stands in the access keys above and in cte_voiding_answer.xml. Inutiliza
        // compares the issuer of the answer with its own, so another value here would have the
        // plain voiding answer refused as another numbering.
        lib->Emitente.CNPJ = "11222333000181";
        // No mail is sent in these tests: the callback notes the bill's sequence, and emails then
        // shows which bills were announced and in what order. The lambda holds this, which stays
        // valid because TearDown drops lib while the fixture still exists.
        lib->AoAutorizar = [this](const std::string& seq) { emails.push_back(seq); };
    }
    void TearDown() override
    {
        // lib goes first, while the database it works on and the server it talks to are still up.
        // The globals that SetUp changed are then put back so that they don't reach the next test.
        lib.reset();
        VersaoBanco = 0;
        runtime::set_program_folder({});
        // GoogleTest calls TearDown even when SetUp stopped early, and folder may then still be
        // empty; there is nothing to remove in that case.
        if (!folder.empty()) fs::remove_all(folder);
        ErpBase::TearDown();
    }
    // One value comes back per query, which is why the queries in these tests fold rows and
    // columns into a single text with string_agg and concat_ws.
    std::string q(const std::string& sql) { return db.scalar(sql); }
    // The key bill seq carries (numbering it, as any loading does).
    std::string chave_de(int seq)
    {
        // An answer is accepted only under the key the bill was sent with, so tests fetch the key
        // here before they script the answer. Loading also numbers the bill, which changes the
        // database; a test that compares states therefore calls this before it takes its first
        // snapshot.
        lib->Carrega(std::to_string(seq));
        return lib->Conhecimentos.Items(0).Chave();
    }
    // Bills 12 (key chave_12) and 15 (key chave_resposta) authorised, each in a loading of its own
    // (32, 35) and in a pending manifest (9, 8).
    const std::string chave_12 = "35240111222333000181570010000001241000001249";
    // The loading is the bill's sequence plus 20, so 12 gets loading 32 and 15 gets 35. The two
    // bills share one authorisation protocol number and are told apart by key. With nothing shared
    // between their loadings and manifests, a cancellation of 15 that touched 32 or 9 would show
    // at once. Bill 16 is left alone for the tests that still have to send one.
    void dois_autorizados()
    {
        db.exec("update tab_tr_conhecimento_frete set ind_status = 'A', num_protocolo_aut = '135240000000001', "
                "xml_cte = '<CTe/>', num_chave_cte = case seq_conhecimento when 15 then '" + chave_resposta +
                "' else '" + chave_12 + "' end, seq_carregamento = seq_conhecimento + 20 where seq_conhecimento in "
                "(12, 15);"
                "insert into tab_tr_carregamento_cota (seq_carregamento, ind_status) values (32, 'F'), (35, 'F');"
                "insert into tab_mdfe (seq_mdfe, cod_empresa, ind_status) values (8, 1, 'P'), (9, 1, 'P');"
                "insert into tab_mdfe_ct (seq_mdfe, seq_conhecimento) values (8, 15), (9, 12)");
    }
    // Both bills with their cancellation protocols, the loadings, the manifests.
    std::string estado_dos_dois()
    {
        // A null and an empty cancellation protocol both read as "-". After dois_autorizados the
        // string is "12:A:-,15:A:- 32F,35F 8,9"; once 15 is cancelled it is
        // "12:A:-,15:C:135240000000050 32F,35A 9", with the loading's status changed and manifest
        // 8 gone.
        return q("select string_agg(concat_ws(':', seq_conhecimento, ind_status, coalesce(nullif(num_protocolo_can, "
                 "''), '-')), ',' order by seq_conhecimento) from tab_tr_conhecimento_frete where seq_conhecimento "
                 "in (12, 15)") +
               " " + q("select string_agg(seq_carregamento || ind_status, ',' order by seq_carregamento) "
                       "from tab_tr_carregamento_cota") +
               " " + q("select string_agg(seq_mdfe::text, ',' order by seq_mdfe) from tab_mdfe");
    }
    std::string linha(int seq)
    {
        // concat_ws skips nulls together with their separator, which would shift the columns, so
        // the ones that may be null get a substitute: "-" for code, key and protocol, "null" for
        // the dates. An empty string stays empty between its bars, which tells it apart from a
        // null: "R|204|key||..." means a protocol stored as empty.
        return q("select concat_ws('|', ind_status, coalesce(cod_situacao_cte, '-'), coalesce(num_chave_cte, '-'), "
                 "coalesce(num_protocolo_aut, '-'), coalesce(to_char(dta_autorizacao, 'YYYY-MM-DD HH24:MI:SS'), "
                 "'null'), coalesce(to_char(dta_coleta, 'YYYY-MM-DD'), 'null'), hra_coleta, nom_usuario_aut, "
                 "ind_ambiente, ind_emissao) from tab_tr_conhecimento_frete where seq_conhecimento = " +
                 std::to_string(seq));
    }

    // SetUp creates the server and nothing resets it in TearDown, so it lives until the fixture
    // object is destroyed, after lib is gone.
    std::unique_ptr<fiscal_stand_ins> stand_ins;
    fs::path folder;
    std::unique_ptr<TCTeLib> lib;
    // The sequences arrive in the order in which AoAutorizar was called. A test that sends more
    // than once clears the list between steps, since the entries would otherwise add up.
    std::vector<std::string> emails;
};

// Bill 12 is sent five times and starts from the row the previous case left, apart from the
// collection date. The statuses map to A for 100, R for 204, D for 301 and E for 105 or for an
// answer without a protocol.
TEST_F(CTeSend, EnviaRecordsEachStatusCode)
{
    const std::string k12 = chave_de(12);
    const struct {
        int cStat;
        // The columns are those of linha: status, code, key, protocol, authorisation time,
        // collection date and hour, user, environment and emission type. Only the authorised case
        // fills the collection date, from the receipt time: 10:20:30 on 31 January becomes
        // 2024-01-31 and 10:20. The other answers store their receipt time but leave the
        // collection empty.
        std::string linha;
    } casos[] = {
        {100, "A|100|" + k12 + "|135240000000001|2024-01-31 10:20:30|2024-01-31|10:20|operador|2|1"},
        {204, "R|204|" + k12 + "||2024-01-31 10:20:30|null||operador|2|1"},
        {301, "D|301|" + k12 + "||2024-01-31 10:20:30|null||operador|2|1"},
        {105, "E|105|" + k12 + "||2024-01-31 10:20:30|null||operador|2|1"},
        // No protocol in the answer: the answer's own code, no key, no dates.
        {0, "E|104|||null|null||operador|2|1"},
    };
    for (const auto& c : casos) {
        // The case for 100 fills the collection date and Envia keeps a date that is already there,
        // so without this reset the later cases would show 2024-01-31 where null is expected.
        db.exec("update tab_tr_conhecimento_frete set dta_coleta = null, hra_coleta = '' where seq_conhecimento = 12");
        emails.clear();
        stand_ins->answer("authority", "/cte/autorizacao", {{200, autorizacao(c.cStat, k12)}});
        ASSERT_TRUE(lib->Envia("12")) << c.cStat;
        EXPECT_EQ(linha(12), c.linha) << c.cStat;
        EXPECT_EQ(emails.size(), c.cStat == 100 ? 1u : 0u) << c.cStat;
        // What was sent is stored byte for byte.
        const auto r = stand_ins->requests("authority");
        ASSERT_FALSE(r.empty());
        const std::string& corpo = r.back().body;
        // The searched text is 19 characters long, so ini stands on the first character of the
        // message and fim just behind its last one. Should the closing tag be absent, fim is npos
        // and the assertion below ends the test before substr works with it.
        const auto ini = corpo.find("CTeRecepcaoSincV4\">") + 19, fim = corpo.find("</cteDadosMsg>");
        ASSERT_LT(fim, corpo.size());
        // The message travels as gzip inside base64, so undoing the two steps in reverse order
        // gives the document that the authority receives.
        const std::string enviado = runtime::gzip_decompress(runtime::base64_decode(corpo.substr(ini, fim - ini)));
        // The word comes from the LATIN1 database and is looked for in this source's encoding, so
        // finding it shows that the text was converted on its way into the document.
        EXPECT_NE(enviado.find("Frágil"), std::string::npos);
        // The envelope drops the document's XML declaration; the rest travels as stored.
        const std::string guardado = q("select xml_cte from tab_tr_conhecimento_frete where seq_conhecimento = 12");
        // rfind with start position 0 can match at the very beginning and nowhere else, which
        // makes it a test for a prefix.
        EXPECT_EQ(guardado.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
        // The comparison sits inside EXPECT_TRUE so that a mismatch prints the status code and not
        // two whole documents.
        EXPECT_TRUE(guardado.substr(guardado.find("<CTe")) == enviado) << c.cStat;
    }
    EXPECT_EQ(q("select length(qr_cod_cte) > 0 from tab_tr_conhecimento_frete where seq_conhecimento = 12"), "t");

    // An existing collection date is kept.
    db.exec("update tab_tr_conhecimento_frete set dta_coleta = '2024-01-20', hra_coleta = '07:00' "
             "where seq_conhecimento = 12");
    // The receipt time in this answer is 31 January, so the 20 January and 07:00 found afterwards
    // can only be the values set just before.
    stand_ins->answer("authority", "/cte/autorizacao", {{200, autorizacao(100, k12)}});
    ASSERT_TRUE(lib->Envia("12"));
    EXPECT_EQ(q("select dta_coleta || ' ' || hra_coleta from tab_tr_conhecimento_frete where seq_conhecimento = 12"),
              "2024-01-20 07:00");

    // A whole-message status of authorisation without a protocol of the bill's own is no
    // authorisation; a code that is not digits is no answer at all.
    db.exec("update tab_tr_conhecimento_frete set ind_status = 'P' where seq_conhecimento = 12");
    // The sending just above was authorised and mailed bill 12. The list has to be empty here for
    // the check further down to speak about the next two answers.
    emails.clear();
    stand_ins->answer("authority", "/cte/autorizacao", {{200, recusa(100)}});
    ASSERT_TRUE(lib->Envia("12"));
    // The answer's 100 is written as the code, yet the status stays P, no key or protocol is kept
    // and nothing is mailed: status A needs a protocol that names the bill.
    EXPECT_EQ(linha(12), "P|100|||null|2024-01-20|07:00|operador|2|1");
    stand_ins->answer("authority", "/cte/autorizacao", {{200, recusa(100, "100abc")}});
    EXPECT_FALSE(lib->Envia("12"));
    // The row is the one the previous answer left. A conversion that stopped at the first letter
    // would have read 100abc as 100, so the status is refused as a whole and Envia gives false
    // without writing.
    EXPECT_EQ(linha(12), "P|100|||null|2024-01-20|07:00|operador|2|1");
    EXPECT_TRUE(emails.empty());

    // Nothing answering: false and nothing written.
    db.exec("update tab_tr_conhecimento_frete set ind_status = 'P' where seq_conhecimento = 12");
    std::ofstream(folder / "ServicosFiscais.ini", std::ios::binary | std::ios::app)
        << "[CTe_SP_2]\r\nAutorizacao=" << fiscal_stand_ins::closed_url() << "/x\r\n";
    // From here on lib takes its addresses from nenhum.ini, whose authorisation address leads to
    // closed_url, so the next request can't be answered.
    lib->ACBrCTe.ArquivoServicos = folder / "nenhum.ini";
    std::ofstream(folder / "nenhum.ini", std::ios::binary)
        << "[CTe_SP_2]\r\nAutorizacao=" << fiscal_stand_ins::closed_url() << "/x\r\n";
    EXPECT_FALSE(lib->Envia("12"));
    EXPECT_EQ(q("select ind_status from tab_tr_conhecimento_frete where seq_conhecimento = 12"), "P");
}

// A failed write for one bill must not cost the others their result: the authority has already
// authorised 16, and a base that left it pending would disagree with the authority. Envia
// therefore goes on through the batch, keeps the first error and raises it at the end. Bill 12
// stays P and is not mailed, while 16 is written and mailed.
TEST_F(CTeSend, EnviaWritesEveryStatusBeforeRaisingTheFirstError)
{
    // The trigger refuses just the step of bill 12 to status A. Other updates pass, so chave_de
    // can still number the bill and the failure falls on the write that follows the answer.
    db.exec("create function recusa() returns trigger language plpgsql as $$ begin "
             "if new.seq_conhecimento = 12 and new.ind_status = 'A' then raise exception 'bloqueado 12'; end if; "
             "return new; end $$; create trigger recusa before update on tab_tr_conhecimento_frete "
             "for each row execute function recusa()");
    // The answers are given out in the order of the requests, the first to bill 12 and the second
    // to bill 16. Both keys are fetched here, before Envia runs, so the protocols match what is
    // sent.
    stand_ins->answer("authority", "/cte/autorizacao",
                      {{200, autorizacao(100, chave_de(12))}, {200, autorizacao(100, chave_de(16))}});
    try {
        lib->Envia("12,16");
        ADD_FAILURE();
    } catch (const std::exception& e) {
        // The database driver may put text of its own around the trigger's message, so the test
        // looks for the message inside the error instead of comparing the whole.
        EXPECT_NE(std::string(e.what()).find("bloqueado 12"), std::string::npos) << e.what();
    }
    EXPECT_EQ(q("select string_agg(seq_conhecimento || ind_status, ',' order by seq_conhecimento) "
                "from tab_tr_conhecimento_frete where seq_conhecimento in (12, 16)"),
              "12P,16A");
    EXPECT_EQ(emails, std::vector<std::string>{"16"});
}

// Here the bill's own row can be written and the copy in tab_conhecimento_proprio can't. The
// authorisation has to survive that, the next bill has to be handled, and the caller still has to
// learn of the error.
TEST_F(CTeSend, EnviaWritesEveryStatusWhenAMirrorRefreshFails)
{
    // Numbering bill 12 also numbers its mirror; only the refresh after the answer fails.
    db.exec("create function recusa() returns trigger language plpgsql as $$ begin "
             "raise exception 'espelho bloqueado'; end $$; create trigger recusa before update on "
             "tab_conhecimento_proprio for each row when (new.seq_conhecimento_tr = 12 and "
             "new.ind_status_cte is not null) execute function recusa()");
    // Numbering bill 12 here already updates its mirror. The trigger lets that through because
    // ind_status_cte is still null at that point.
    stand_ins->answer("authority", "/cte/autorizacao",
                      {{200, autorizacao(100, chave_de(12))}, {200, autorizacao(100, chave_de(16))}});
    try {
        lib->Envia("12,16");
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("espelho bloqueado"), std::string::npos) << e.what();
    }
    // Both bills are authorised, bill 12 included, so the failed mirror refresh did not take the
    // bill's own update back with it.
    EXPECT_EQ(q("select string_agg(seq_conhecimento || ind_status, ',' order by seq_conhecimento) "
                "from tab_tr_conhecimento_frete where seq_conhecimento in (12, 16)"),
              "12A,16A");
    // The mirror of 12 still has no CT-e status, shown as "-", while the mirror of 16 was
    // refreshed to A after the error had occurred.
    EXPECT_EQ(q("select string_agg(seq_conhecimento_tr || coalesce(ind_status_cte, '-'), ',' order by "
                "seq_conhecimento_tr) from tab_conhecimento_proprio"),
              "12-,16A");
}

// Each bill takes only its own request's answer.
TEST_F(CTeSend, EnviaKeepsEachAnswerWithItsOwnBill)
{
    // Both keys are fetched before anything is scripted because each answer has to name the bill
    // it is meant for, and one test step needs the key of the wrong bill.
    const std::string k12 = chave_de(12), k16 = chave_de(16);
    // This view leaves dates and user out and puts both bills side by side, so a key or protocol
    // that ended up on the wrong row shows directly. A refused bill reads "12:R:225::", with key
    // and protocol empty.
    const auto estado = [this] {
        return q("select string_agg(concat_ws(':', seq_conhecimento, ind_status, coalesce(cod_situacao_cte, '-'), "
                 "coalesce(num_chave_cte, '-'), coalesce(num_protocolo_aut, '-')), ',' order by seq_conhecimento) "
                 "from tab_tr_conhecimento_frete where seq_conhecimento in (12, 16)");
    };
    // Bill 12 refused as a whole, bill 16 authorised: 12 is rejected under no key of another bill.
    stand_ins->answer("authority", "/cte/autorizacao",
                      {{200, recusa(225)}, {200, autorizacao(100, k16, "135240000000016")}});
    // A refusal is a valid answer, so Envia goes on to bill 16 and gives true although bill 12 was
    // rejected. A request that fails or an answer that can't be accepted ends the batch and gives
    // false, as the steps below show.
    ASSERT_TRUE(lib->Envia("12,16"));
    EXPECT_EQ(estado(), "12:R:225::,16:A:100:" + k16 + ":135240000000016");
    EXPECT_EQ(q("select des_situacao_cte from tab_tr_conhecimento_frete where seq_conhecimento = 12"), "Rejeição 225");
    EXPECT_EQ(emails, std::vector<std::string>{"16"});

    // Bill 12 authorised, the request of bill 16 failing: 12's authorisation is written and
    // mailed before the failure reaches the caller; 16 is left as it was.
    db.exec("update tab_tr_conhecimento_frete set ind_status = 'P', cod_situacao_cte = '', num_chave_cte = '', "
            "num_protocolo_aut = '' where seq_conhecimento in (12, 16)");
    emails.clear();
    stand_ins->answer("authority", "/cte/autorizacao",
                      {{200, autorizacao(100, k12, "135240000000012")}, {500, "falha", "text/plain"}});
    // The result is false for the batch as a whole, so a caller can't conclude from it that
    // nothing was authorised; bill 12 is.
    EXPECT_FALSE(lib->Envia("12,16"));
    EXPECT_EQ(estado(), "12:A:100:" + k12 + ":135240000000012,16:P:::");
    EXPECT_EQ(emails, std::vector<std::string>{"12"});
    // The log runs on from the first sending: two requests there and two here. A fourth and last
    // entry for bill 16 also shows that the failed request was not repeated.
    EXPECT_EQ(stand_ins->requests("authority").size(), 4u);

    // An answer carrying another bill's protocol is not taken for this one.
    db.exec("update tab_tr_conhecimento_frete set ind_status = 'P', cod_situacao_cte = '', num_chave_cte = '', "
            "num_protocolo_aut = '' where seq_conhecimento in (12, 16)");
    emails.clear();
    // Bill 12 asks and gets the protocol of bill 16, which is valid in itself. Taking it by
    // position would authorise 12 under the key of 16. The refusal ends the batch, so 16 is not
    // written either.
    stand_ins->answer("authority", "/cte/autorizacao", {{200, autorizacao(100, k16)}});
    EXPECT_FALSE(lib->Envia("12,16"));
    EXPECT_EQ(estado(), "12:P:::,16:P:::");
    EXPECT_TRUE(emails.empty());

    // A header holding bill 12's authorisation is not read: the body refused it, and nothing
    // authorises or mails it.
    const std::string recusado = "<retCTe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\">"
                                 "<tpAmb>2</tpAmb><cStat>225</cStat><xMotivo>Rejeição 225</xMotivo></retCTe>";
    // These two answers are built without an envelope because the steps below put one in the
    // header and the other in the body, and then both in the same body.
    const std::string autorizado = "<retCTe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\">"
                                   "<tpAmb>2</tpAmb><cStat>104</cStat><xMotivo>Lote processado</xMotivo>" +
                                   protocolo(100, "135240000000012", k12) + "</retCTe>";
    stand_ins->answer("authority", "/cte/autorizacao",
                      {{200, envelope("cteRecepcaoResult", recusado, autorizado)},
                       {200, autorizacao(100, k16, "135240000000016")}});
    // The header says authorised and the body says refused for the same bill. The expected R with
    // code 225 and the missing mail show that the body decided; the answer is otherwise in order,
    // so the batch goes on to 16.
    ASSERT_TRUE(lib->Envia("12,16"));
    EXPECT_EQ(estado(), "12:R:225::,16:A:100:" + k16 + ":135240000000016");
    EXPECT_EQ(emails, std::vector<std::string>{"16"});

    // Authorised and refused in one body answers the request twice: neither is taken, and the
    // batch stops there.
    db.exec("update tab_tr_conhecimento_frete set ind_status = 'P', cod_situacao_cte = '', num_chave_cte = '', "
            "num_protocolo_aut = '' where seq_conhecimento in (12, 16)");
    emails.clear();
    stand_ins->answer("authority", "/cte/autorizacao",
                      {{200, envelope("cteRecepcaoResult", autorizado + recusado)},
                       {200, autorizacao(100, k16, "135240000000016")}});
    // Taking the first of two contradicting answers would authorise the bill and taking the last
    // would reject it, so neither may win. The second scripted answer, for bill 16, is left
    // unused.
    EXPECT_FALSE(lib->Envia("12,16"));
    EXPECT_EQ(estado(), "12:P:::,16:P:::");
    EXPECT_TRUE(emails.empty());
}

// A lying server's answer to a bill's authorisation, shaped around the bill's own protocol of
// 100, authorises nothing and mails nothing: a SOAP fault beside it (in an HTTP 200 answer, or
// moved out of the SOAP namespace by a DTD), an envelope of no SOAP namespace, text beside the
// result, a protocol number that is no 15 digits.
TEST_F(CTeSend, EnviaTakesNothingFromAnAnswerALyingServerShapes)
{
    namespace lying = test_support::lying;
    const std::string k12 = chave_de(12);
    const std::string autorizado = autorizacao(100, k12);
    // Taken after chave_de, because numbering the bill changes its row.
    const std::string antes = linha(12);
    // The answers differ from a good one in a single point each. A third argument of false moves
    // the addition: the fault goes behind the result instead of before it, and the text goes into
    // the envelope instead of the body. Protocol numbers that are blank or empty are listed here,
    // and those with a wrong form come from false_protocols.
    std::vector<std::string> casos = {
        lying::with_fault(autorizado, "Lote em processamento"),
        lying::with_fault(autorizado, "Lote em processamento", false),
        lying::with_hidden_fault(autorizado, "Lote em processamento"),
        lying::in_another_namespace(autorizado),
        lying::with_text(autorizado, "Lote em processamento"),
        lying::with_text(autorizado, "Lote em processamento", false),
        lying::with_protocol(autorizado, " "),
        lying::with_protocol(autorizado, ""),
    };
    for (const std::string& nProt : lying::false_protocols())
        casos.push_back(lying::with_protocol(autorizado, nProt));
    for (const std::string& resposta : casos) {
        SCOPED_TRACE(resposta);
        stand_ins->answer("authority", "/cte/autorizacao", {{200, resposta}});
        EXPECT_FALSE(lib->Envia("12"));
        // The whole row is compared, so a changed code or date would show as well as a changed
        // status.
        EXPECT_EQ(linha(12), antes);
        EXPECT_TRUE(emails.empty());
    }
    // The same answer without the lie authorises the bill.
    stand_ins->answer("authority", "/cte/autorizacao", {{200, autorizado}});
    // This sending proves that the refusals above came from the alteration. If the plain answer
    // were unusable too, for example because of a wrong key, the loop would pass without testing
    // anything.
    ASSERT_TRUE(lib->Envia("12"));
    EXPECT_EQ(linha(12).substr(0, 6), "A|100|");
    EXPECT_EQ(emails.size(), 1u);
}

// A cancellation or situation answer a lying server shapes around the bill's own registration of
// 135 cancels nothing, saves no answer file, and the error names what was wrong: the fault's
// text, the DTD, the envelope, the text out of place, the protocol number that is none.
TEST_F(CTeSend, CancelaAndConsultaTakeNothingFromAnAnswerALyingServerShapes)
{
    namespace lying = test_support::lying;
    // Bill 15 has to be authorised for a cancellation to make sense, and bill 12 stands beside it
    // to show that nothing spills over.
    dois_autorizados();
    // This view adds the status code and the authorisation protocol of bill 15, because an answer
    // to a situation query could overwrite those without touching the status.
    const auto estado = [this] {
        return estado_dos_dois() + " " +
               q("select concat_ws('|', cod_situacao_cte, num_protocolo_aut) from tab_tr_conhecimento_frete "
                 "where seq_conhecimento = 15");
    };
    const std::string antes = estado();
    // The 100 comes from the loaded SQL data, since dois_autorizados sets no code. Checking the
    // starting point first keeps the later comparisons from agreeing on a wrong state.
    ASSERT_EQ(antes, "12:A:-,15:A:- 32F,35F 8,9 100|135240000000001");
    const fs::path xml = folder / "CTe" / "XML";
    const std::string registrado = evento(135, chave_resposta, "135240000000050");
    const std::string cancelado = situacao_cancelada("135240000000050");
    const std::string falha = "falha SOAP: Lote em processamento (código soap:Receiver)";
    struct caso {
        std::string caso;
        bool consulta;  // Consulta(15), else Cancela(15)
        std::string resposta;
        // A part of the message that has to appear in the error, not its full text.
        std::string erro;
    };
    // An answer with a document type declaration is refused for the declaration itself. The error
    // then names DOCTYPE and not the fault, which the declaration has moved out of the SOAP
    // namespace.
    const std::string dtd = "Resposta do serviço com a declaração de tipo de documento <!DOCTYPE soap:Envelope>";
    // The cases mix both operations because they read different answers: Cancela the event's,
    // Consulta the situation's with the event inside. The cancelled situation holds a protocol
    // number in infProt and another in infEvento, and with both blank the error expected is the
    // one about infProt.
    std::vector<caso> casos = {
        {"a fault before the registration", false, lying::with_fault(registrado, "Lote em processamento"), falha},
        {"a fault a DTD hides", false, lying::with_hidden_fault(registrado, "Lote em processamento"), dtd},
        {"a fault a DTD hides beside the cancelled situation", true,
         lying::with_hidden_fault(cancelado, "Lote em processamento"), dtd},
        {"text beside the registration", false, lying::with_text(registrado, "135"),
         "Resposta do serviço com o texto \"135\" fora do lugar no corpo SOAP"},
        {"text in the envelope", false, lying::with_text(registrado, "135", false),
         "Resposta do serviço com o texto \"135\" fora do lugar no envelope SOAP"},
        {"a fault after the registration", false, lying::with_fault(registrado, "Lote em processamento", false), falha},
        {"a registration in another namespace", false, lying::in_another_namespace(registrado),
         "Resposta do serviço sem o envelope SOAP"},
        {"a registration with a blank protocol", false, lying::with_protocol(registrado, " "),
         "nProt em branco em infEvento do documento " + chave_resposta},
        {"a fault beside the cancelled situation", true, lying::with_fault(cancelado, "Lote em processamento", false),
         falha},
        {"a cancelled situation in another namespace", true, lying::in_another_namespace(cancelado),
         "Resposta do serviço sem o envelope SOAP"},
        {"a cancelled situation with blank protocols", true, lying::with_protocol(cancelado, " "),
         "nProt em branco em infProt do documento " + chave_resposta},
        {"an authorised situation with a blank protocol", true, lying::with_protocol(situacao(100, "135240000000009"), " "),
         "nProt em branco em infProt"},
    };
    // The expected text starts at the quotation mark that closes the number in the message, so one
    // pattern serves for each false number, whatever characters it has. The group named differs:
    // infEvento for the event's answer, infProt for the situation's.
    for (const std::string& nProt : lying::false_protocols()) {
        casos.push_back({"a registration with the protocol \"" + nProt + "\"", false, lying::with_protocol(registrado, nProt),
                         "\" em infEvento do documento " + chave_resposta + " não é um protocolo de 15 dígitos"});
        casos.push_back({"a cancelled situation with the protocols \"" + nProt + "\"", true,
                         lying::with_protocol(cancelado, nProt),
                         "\" em infProt do documento " + chave_resposta + " não é um protocolo de 15 dígitos"});
    }
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        stand_ins->answer("authority", c.consulta ? "/cte/consulta" : "/cte/evento", {{200, c.resposta}});
        try {
            if (c.consulta)
                lib->Consulta(15);
            else
                lib->Cancela(15, "Valor do frete digitado errado");
            // ADD_FAILURE records the failure without throwing, so the loop goes on and the checks
            // behind the catch still run. An exception that is not a service_error would leave the
            // test, since the handler below takes that type alone.
            ADD_FAILURE() << "no error";
        } catch (const fiscal::service_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.erro), std::string::npos) << e.what();
        }
        EXPECT_EQ(estado(), antes);
        // The folder may have been created as long as no file is in it. A saved answer would later
        // pass for proof of a cancellation that was not accepted.
        EXPECT_TRUE(!fs::exists(xml) || fs::is_empty(xml));
        EXPECT_TRUE(emails.empty());
    }
}

// Whatever a lying server does to one field of a group of an operation's own answer (gives it
// twice, the second time with another value; puts an element inside it; sets text beside it) or
// beside the answer in its result, no operation takes the answer: Envia authorises and mails
// nothing, Consulta and Cancela cancel, mail and save nothing, Inutiliza records no voiding, and
// the error names the field and its group. The same answers with their fields written with
// comments, CDATA sections, character references or blanks around them are taken as the plain
// ones.
TEST_F(CTeSend, NoOperationTakesAGroupThatGivesAFieldTwiceOrMarkupInsideOne)
{
    namespace lying = test_support::lying;
    // Fetched before the snapshot below, because loading bill 16 numbers it.
    const std::string k16 = chave_de(16);
    dois_autorizados();
    const std::string antes = estado();
    // The file holds the authority's acceptance, status 102, of the voiding of numbers 100 to 200,
    // series 1, model 57, year 24. The Inutiliza calls in these tests ask for exactly that range.
    const std::string voiding = runtime::read_file_bytes(fs::path(TEST_DATA_DIR) / "cte_voiding_answer.xml");
    // A second value of the field's own form, so that only its being given twice refuses it.
    const auto outro = [&](const std::string& campo) -> std::string {
        // The replacement values have the form the field requires: three digits for a status, 15
        // for a protocol, a full key for a key. A value of the wrong form would be refused for
        // that reason and would hide whether the repetition was noticed. Fields that are not
        // listed are the two times, dhRecbto and dhRegEvento, and get the date.
        if (campo == "cStat") return "539";
        if (campo == "nProt") return "999999999999999";
        if (campo == "chCTe") return chave_12;
        if (campo == "tpEvento") return "110110";
        if (campo == "xMotivo") return "Rejeição";
        return "2024-02-02T00:00:00-03:00";
    };
    using campo = lying::answer_field_at;
    struct operacao {
        std::string nome;
        fiscal::service_kind servico;
        std::string caminho, resposta;
        std::function<void()> chama;  // raises when the answer is refused
        // Envia returns just false, so for it the loop can check that nothing was taken but not
        // the reason.
        bool diz_o_erro;             // its error names what was wrong (Envia says only false)
        // An entry gives a field, which of its occurrences in the answer is meant, its group and
        // the document the error names. Occurrences count from 0, and -1 is the last: in the
        // cancelled situation cStat 0 stands in retConsSitCTe, 1 in infProt and -1 in infEvento.
        // The document is empty for chCTe, because a key that is itself in doubt can't name the
        // bill.
        std::vector<campo> campos;
    };
    const std::vector<operacao> operacoes = {
        {"Envia", fiscal::service_kind::authorisation, "/cte/autorizacao", autorizacao(100, k16),
         [&] {
             // Envia reports a refused answer by its return value and the other three by an
             // exception. Throwing here lets the loop treat the four alike.
             if (!lib->Envia("16"))
                 throw std::runtime_error("Envia: false");
         },
         false,
         {{"cStat", 0, "retCTe", ""}, {"xMotivo", 0, "retCTe", ""}, {"chCTe", 0, "infProt", ""},
          {"nProt", 0, "infProt", k16}, {"cStat", -1, "infProt", k16}, {"xMotivo", -1, "infProt", k16},
          {"dhRecbto", 0, "infProt", k16}}},
        {"Consulta", fiscal::service_kind::situation, "/cte/consulta", situacao_cancelada("135240000000050"), [&] { lib->Consulta(15); }, true,
         {{"cStat", 0, "retConsSitCTe", ""}, {"xMotivo", 0, "retConsSitCTe", ""}, {"chCTe", 0, "infProt", ""},
          {"nProt", 0, "infProt", chave_resposta}, {"cStat", 1, "infProt", chave_resposta},
          {"cStat", -1, "infEvento", chave_resposta}, {"nProt", -1, "infEvento", chave_resposta},
          {"chCTe", -1, "infEvento", ""}, {"tpEvento", 0, "infEvento", chave_resposta},
          {"dhRegEvento", 0, "infEvento", chave_resposta}}},
        {"Cancela", fiscal::service_kind::event, "/cte/evento", evento(135, chave_resposta, "135240000000050"),
         [&] { lib->Cancela(15, "Valor do frete digitado errado"); }, true,
         {{"cStat", 0, "infEvento", chave_resposta}, {"xMotivo", 0, "infEvento", chave_resposta},
          {"chCTe", 0, "infEvento", ""}, {"tpEvento", 0, "infEvento", chave_resposta},
          {"nProt", 0, "infEvento", chave_resposta}, {"dhRegEvento", 0, "infEvento", chave_resposta}}},
        {"Inutiliza", fiscal::service_kind::voiding, "/cte/inutilizacao", voiding,
         [&] { lib->Inutiliza(2024, 57, 1, 100, 200, "Numeração pulada por falha"); }, true,
         {{"cStat", 0, "infInut", ""}, {"xMotivo", 0, "infInut", ""}, {"nProt", 0, "infInut", ""},
          {"dhRecbto", 0, "infInut", ""}}},
    };
    for (const operacao& op : operacoes) {
        SCOPED_TRACE(op.nome);
        // The row tells which element is the answer's root and which is the result around it for
        // this service. answer_lies needs both to place something beside the answer as well as
        // inside its groups.
        const fiscal::envelope_row& row = fiscal::envelope_for(fiscal::document_kind::CTe, op.servico);
        // Each entry brings the altered answer, a name for the trace and the text the error has to
        // contain.
        const std::vector<lying::field_lie> mentiras =
            lying::answer_lies(op.resposta, op.campos, outro, row.answer_root, row.result_element);
        for (const auto& m : mentiras) {
            SCOPED_TRACE(m.name);
            stand_ins->answer("authority", op.caminho, {{200, m.answer}});
            try {
                op.chama();
                ADD_FAILURE() << "taken";
            } catch (const std::exception& e) {
                if (op.diz_o_erro) {
                    EXPECT_NE(std::string(e.what()).find("Resposta do serviço malformada: " + m.refusal), std::string::npos)
                        << e.what();
                }
            }
            // Because a refused answer leaves the state as it was, the next one starts from the
            // same point and no reset is needed inside the loops. One answer wrongly taken would
            // make the following comparisons fail too.
            EXPECT_EQ(estado(), antes);
            EXPECT_TRUE(emails.empty());
        }
    }

    // Written another way that gives the same text, the answers are the plain ones: the bill is
    // authorised and mailed as by the plain answer, the numbers voided under the same protocol.
    const auto pendente = [this] {
        // Without going back to P and empty fields, the second round would find the row already
        // authorised by the first, and a sending that wrote nothing would pass unnoticed.
        db.exec("update tab_tr_conhecimento_frete set ind_status = 'P', cod_situacao_cte = '', num_chave_cte = '', "
                "num_protocolo_aut = '' where seq_conhecimento = 16");
        emails.clear();
    };
    const auto inutilizado = [this] {
        // The newest record is read by its sequence, so the result is the voiding made last.
        return q("select concat_ws('|', num_inicio, num_fim, num_protocolo) from tab_tr_inutilizacao_numeracao "
                 "order by seq_inutilizacao desc limit 1");
    };
    pendente();
    stand_ins->answer("authority", "/cte/autorizacao", {{200, autorizacao(100, k16)}});
    ASSERT_TRUE(lib->Envia("16"));
    // The row written by the plain answer is the yardstick for the variants below, times and user
    // included.
    const std::string autorizado = linha(16);
    ASSERT_EQ(autorizado.substr(0, 6), "A|100|");
    for (const auto& [como, resposta] : test_support::written_otherwise(autorizacao(100, k16))) {
        SCOPED_TRACE(como);
        pendente();
        stand_ins->answer("authority", "/cte/autorizacao", {{200, resposta}});
        EXPECT_TRUE(lib->Envia("16"));
        EXPECT_EQ(linha(16), autorizado);
        EXPECT_EQ(emails, std::vector<std::string>{"16"});
    }
    for (const auto& [como, resposta] : test_support::written_otherwise(voiding)) {
        SCOPED_TRACE(como);
        // The record of the previous round has to go, or inutilizado could read that one when the
        // current answer was not recorded.
        db.exec("delete from tab_tr_inutilizacao_numeracao where num_inicio = 100");
        stand_ins->answer("authority", "/cte/inutilizacao", {{200, resposta}});
        EXPECT_TRUE(lib->Inutiliza(2024, 57, 1, 100, 200, "Numeração pulada por falha"));
        EXPECT_EQ(inutilizado(), "100|200|135240000000099");
    }
}

// What no reader takes of an answer must say one thing too, for the answer is saved whole: a
// field no reader takes given twice or with an element inside, and text beside the groups on the
// way down to those read (protCTe beside its infProt, procEventoCTe beside its event answer),
// refuse the answer: Envia authorises and mails nothing, Cancela and Consulta cancel and save
// nothing, Inutiliza records no voiding, and the error names the field or the text.
TEST_F(CTeSend, NoOperationTakesAnAnswerThatSaysTwoThingsWhereNoReaderLooks)
{
    // As in the test before, the key is fetched ahead of the snapshot because loading numbers the
    // bill.
    const std::string k16 = chave_de(16);
    dois_autorizados();
    const std::string antes = estado();
    const std::string autorizado = autorizacao(100, k16);
    const std::string registrado = evento(135, chave_resposta, "135240000000050");
    const std::string cancelado = situacao_cancelada("135240000000050");
    const std::string voiding = runtime::read_file_bytes(fs::path(TEST_DATA_DIR) / "cte_voiding_answer.xml");
    // Where a field occurs in more than one group, the searched text includes the element that
    // follows it: "<tpAmb>2</tpAmb><chCTe>" is the protocol's and "<tpAmb>2</tpAmb><cStat>104" the
    // answer's own.
    const auto trocado = [](const std::string& resposta, const std::string& de, const std::string& para) {
        return StringReplace(resposta, de, para, rfNone);
    };
    // Errors inside a group with a key name the bill; those in retCTe, protCTe, retConsSitCTe,
    // procEventoCTe and infInut don't, so the ending is added case by case.
    const std::string em_16 = " do documento " + k16, em_15 = " do documento " + chave_resposta;
    const struct {
        const char* operacao;  // Envia, Cancela, Consulta, Inutiliza
        std::string resposta;
        // Two cases mark the limits of the rule. NSEQEVENTO beside nSeqEvento counts as given
        // twice, so case makes no difference, and tpAmb with the same value 2 twice is refused as
        // well, so repetition is enough without a contradiction.
        std::string erro;      // after "Resposta do serviço malformada: " (Envia says only false)
    } casos[] = {
        {"Envia", trocado(autorizado, "<protCTe versao=\"4.00\">", "<protCTe versao=\"4.00\">texto solto"),
         "texto \"texto solto\" fora do lugar em protCTe"},
        {"Envia", trocado(autorizado, "</infProt>", "</infProt>100"), "texto \"100\" fora do lugar em protCTe"},
        {"Envia", trocado(autorizado, "</infProt>", "</infProt><infProt><cStat>100</cStat></infProt>"),
         "infProt informado 2 vezes em protCTe"},
        {"Envia", trocado(autorizado, "<tpAmb>2</tpAmb><chCTe>", "<tpAmb>2</tpAmb><tpAmb>1</tpAmb><chCTe>"),
         "tpAmb informado 2 vezes em infProt" + em_16},
        {"Envia", trocado(autorizado, "<tpAmb>2</tpAmb><cStat>104", "<tpAmb>2<b/></tpAmb><cStat>104"),
         "elemento b dentro de tpAmb em retCTe"},
        {"Cancela", trocado(registrado, "<tpAmb>2</tpAmb>", "<tpAmb>2</tpAmb><tpAmb>3</tpAmb>"),
         "tpAmb informado 2 vezes em infEvento" + em_15},
        {"Cancela", trocado(registrado, "<nSeqEvento>1</nSeqEvento>", "<nSeqEvento>1<b/></nSeqEvento>"),
         "elemento b dentro de nSeqEvento em infEvento" + em_15},
        {"Cancela", trocado(registrado, "<nSeqEvento>1</nSeqEvento>", "<nSeqEvento><b>1</b></nSeqEvento>"),
         "elemento b dentro de nSeqEvento em infEvento" + em_15},
        {"Cancela", trocado(registrado, "<nSeqEvento>1</nSeqEvento>", "<nSeqEvento>1</nSeqEvento><NSEQEVENTO>2</NSEQEVENTO>"),
         "nSeqEvento informado 2 vezes em infEvento" + em_15},
        {"Consulta", trocado(cancelado, "<procEventoCTe versao=\"4.00\">", "<procEventoCTe versao=\"4.00\">135"),
         "texto \"135\" fora do lugar em procEventoCTe"},
        {"Consulta", trocado(cancelado, "</infProt>", "</infProt>texto solto"), "texto \"texto solto\" fora do lugar em protCTe"},
        {"Consulta", trocado(cancelado, "<nSeqEvento>1</nSeqEvento>", "<nSeqEvento>1</nSeqEvento><nSeqEvento>2</nSeqEvento>"),
         "nSeqEvento informado 2 vezes em infEvento" + em_15},
        {"Consulta", trocado(cancelado, "<tpAmb>2</tpAmb><cStat>101", "<tpAmb>2</tpAmb><tpAmb>2</tpAmb><cStat>101"),
         "tpAmb informado 2 vezes em retConsSitCTe"},
        {"Inutiliza", trocado(voiding, "<ano>24</ano>", "<ano>24</ano><ano>25</ano>"), "ano informado 2 vezes em infInut"},
        {"Inutiliza", trocado(voiding, "<nCTIni>100</nCTIni>", "<nCTIni>1<b/>00</nCTIni>"),
         "elemento b dentro de nCTIni em infInut"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.operacao) + ": " + c.erro);
        const std::string operacao = c.operacao;
        std::string erro;
        try {
            if (operacao == "Envia") {
                // If the searched text were not in the answer, trocado would return it unchanged
                // and the plain answer would be accepted. This check, repeated for the other
                // operations, separates a badly written case from a real failure.
                ASSERT_NE(c.resposta, autorizado);
                stand_ins->answer("authority", "/cte/autorizacao", {{200, c.resposta}});
                EXPECT_FALSE(lib->Envia("16"));
            } else if (operacao == "Cancela") {
                ASSERT_NE(c.resposta, registrado);
                stand_ins->answer("authority", "/cte/evento", {{200, c.resposta}});
                lib->Cancela(15, "Valor do frete digitado errado");
                ADD_FAILURE() << "taken";
            } else if (operacao == "Consulta") {
                ASSERT_NE(c.resposta, cancelado);
                stand_ins->answer("authority", "/cte/consulta", {{200, c.resposta}});
                lib->Consulta(15);
                ADD_FAILURE() << "taken";
            } else {
                ASSERT_NE(c.resposta, voiding);
                stand_ins->answer("authority", "/cte/inutilizacao", {{200, c.resposta}});
                lib->Inutiliza(2024, 57, 1, 100, 200, "Numeração pulada por falha");
                ADD_FAILURE() << "taken";
            }
        } catch (const std::exception& e) {
            erro = e.what();
        }
        // For Envia the variable erro stays empty, since a refusal there is a false and not an
        // exception.
        if (operacao != "Envia") {
            EXPECT_NE(erro.find("Resposta do serviço malformada: " + c.erro), std::string::npos) << erro;
        }
        EXPECT_EQ(estado(), antes);
        EXPECT_TRUE(emails.empty());
    }

    // Without the lie, the same answers are taken.
    stand_ins->answer("authority", "/cte/autorizacao", {{200, autorizado}});
    ASSERT_TRUE(lib->Envia("16"));
    EXPECT_EQ(linha(16).substr(0, 6), "A|100|");
    EXPECT_EQ(emails, std::vector<std::string>{"16"});
    stand_ins->answer("authority", "/cte/evento", {{200, registrado}});
    lib->Cancela(15, "Valor do frete digitado errado");
    // Cancelled last, because this changes bill 15 for good and the loop above needs it
    // authorised.
    EXPECT_EQ(linha(15).substr(0, 6), "C|101|");
    // The file name consists of the bill's key, the event's code 110111 and the kind of answer, so
    // it can't collide with the bill's own document, which is stored as CTe plus key.
    EXPECT_TRUE(fs::exists(folder / "CTe" / "XML" / (chave_resposta + "-110111-retEventoCTe.xml")));
}

// In this form of emission the document is prepared and stored but no request goes out. Envia
// still gives true: the bill keeps status P, has its key and an authorisation date, and is marked
// with emission type 5.
TEST_F(CTeSend, EnviaUnderFSDASendsNothing)
{
    lib->ACBrCTe.Configuracoes.FormaEmissao = fiscal::teFSDA;
    // The first value is the moment the contingency began and the second its reason.
    lib->Contingencia = {EncodeDateTime(2024, 3, 5, 14, 0, 0, 0), "Falha de comunicação com a SEFAZ do estado"};
    ASSERT_TRUE(lib->Envia("12"));
    // Checked before the database, because a request sent here would be the real error even if the
    // row looked right. Unlike the other tests, no answer was scripted.
    EXPECT_TRUE(stand_ins->requests("authority").empty());
    const std::string chave = lib->Conhecimentos.Items(0).Chave();
    // The || operator gives null as soon as one part is null, so a bill without a key could not
    // match the expected text.
    EXPECT_EQ(q("select ind_status || '|' || num_chave_cte || '|' || ind_emissao || '|' || (dta_autorizacao is not null)"
                " from tab_tr_conhecimento_frete where seq_conhecimento = 12"),
              "P|" + chave + "|5|true");
    // Position 34, counted from 0, is the key's digit for the emission type; in chave_resposta the
    // same place holds a 1. The key therefore has to be built after the form of emission is set.
    EXPECT_EQ(chave.substr(34, 1), "5");
}

TEST_F(CTeSend, ConsultaMapsTheAnswerAndMailsOnTheMoveIntoA)
{
    // Status E stands for a sending whose outcome is open, the usual reason to ask. The key is the
    // one situacao puts into its protocol, and the stored XML holds a letter outside ASCII to show
    // that it isn't rewritten.
    db.exec("update tab_tr_conhecimento_frete set ind_status = 'E', num_chave_cte = '" + chave_resposta +
             "', xml_cte = '<CTe>enviado ç</CTe>' where seq_conhecimento = 12");
    stand_ins->answer("authority", "/cte/consulta", {{200, situacao(100, "135240000000007")}});
    TInfoCTe i = lib->Consulta(12);
    EXPECT_EQ(i.Status, "A");
    EXPECT_EQ(i.ProtAut, "135240000000007");
    EXPECT_EQ(emails, std::vector<std::string>{"12"});
    EXPECT_EQ(q("select ind_status || '|' || num_protocolo_aut || '|' || xml_cte from tab_tr_conhecimento_frete "
                "where seq_conhecimento = 12"),
              "A|135240000000007|<CTe>enviado ç</CTe>");
    // The server repeats its last answer. The bill is already in A, so there is no move into it,
    // and the second query sends no second mail.
    lib->Consulta(12);
    EXPECT_EQ(emails.size(), 1u);

    // A rejected query of an authorised bill keeps what the authority decided.
    stand_ins->answer("authority", "/cte/consulta", {{200, situacao(217, "")}});
    i = lib->Consulta(12);
    EXPECT_EQ(i.Status, "A");
    // The returned record shows what the authority said now, 217, while the row keeps its 100. A
    // caller gets the news without losing the authorisation.
    EXPECT_EQ(i.CodSituacao, 217);
    EXPECT_EQ(q("select ind_status || '|' || cod_situacao_cte || '|' || num_chave_cte || '|' || xml_cte "
                "from tab_tr_conhecimento_frete where seq_conhecimento = 12"),
              "A|100|" + chave_resposta + "|<CTe>enviado ç</CTe>");

    // Of a pending bill the rejection clears key and XML.
    db.exec("update tab_tr_conhecimento_frete set ind_status = 'E' where seq_conhecimento = 12");
    // The answer is still 217; just the bill's status has changed since the last call. With no
    // authorisation to protect, status goes to P and code, key and XML are emptied, so the bill
    // can be prepared and sent again.
    i = lib->Consulta(12);
    EXPECT_EQ(i.Status, "P");
    EXPECT_EQ(q("select ind_status || '|' || cod_situacao_cte || '|' || num_chave_cte || '|' || xml_cte "
                "from tab_tr_conhecimento_frete where seq_conhecimento = 12"),
              "P|||");

    // 301 is a denial in the query too.
    stand_ins->answer("authority", "/cte/consulta", {{200, situacao(301, "")}});
    EXPECT_EQ(lib->Consulta(12).Status, "D");
}

TEST_F(CTeSend, CancelaRecordsTheEventOrRaises)
{
    // Bill 15 is set up by hand with a protocol, because the cancellation request has to quote it;
    // the request body is checked for it further down.
    db.exec("update tab_tr_conhecimento_frete set ind_status = 'A', num_chave_cte = '" + chave_resposta +
             "', num_protocolo_aut = '135240000000001', xml_cte = '<CTe/>' where seq_conhecimento = 15");
    // A refused event changes nothing.
    stand_ins->answer("authority", "/cte/evento", {{200, evento(220, chave_resposta, "")}});
    try {
        lib->Cancela(15, "Valor do frete digitado errado");
        ADD_FAILURE();
    } catch (const std::exception& e) {
        // The whole message is compared: the words, the authority's code and its reason. The
        // reason sounds like a success because evento uses its default text.
        EXPECT_EQ(std::string(e.what()), "Evento rejeitado: 220 - Evento registrado e vinculado a CT-e");
    }
    EXPECT_EQ(q("select ind_status from tab_tr_conhecimento_frete where seq_conhecimento = 15"), "A");

    // The bill's loading is undone, its bills kept.
    db.exec("update tab_tr_conhecimento_frete set seq_carregamento = 30 where seq_conhecimento = 15;"
            "insert into tab_tr_carregamento_cota (seq_carregamento, cod_veiculo, seq_titulo_pedagio, seq_lr_servico, "
            "ind_status) values (30, 70, 90, 91, 'F');"
            "insert into tab_tr_veiculo (cod_veiculo, ind_status) values (70, 'DI'), (71, 'DI');"
            "insert into tab_titulo_receber (seq_titulo, ind_status, seq_carregamento) values (90, 'A', null), "
            "(92, 'A', 30);"
            "insert into tab_resultado values (91), (93); insert into tab_tr_nfe_carregamento values (30, 1)");
    stand_ins->answer("authority", "/cte/evento", {{200, evento(135, chave_resposta, "135240000000050")}});
    // Along with the bill, Cancela undoes its loading. Loading 30 is linked to title 90 and result
    // entry 91 from its own row, while title 92 points to the loading from the other side; the
    // checks below follow both kinds of link.
    lib->Cancela(15, "Valor do frete digitado errado");
    EXPECT_EQ(q("select concat_ws('|', ind_status, coalesce(seq_titulo_pedagio, 0), coalesce(seq_lr_servico, 0)) "
                "from tab_tr_carregamento_cota"),
              "R|0|0");
    // Titles 90 and 92 are gone. Titles 1 and 2 come from the loaded data and don't belong to the
    // loading.
    EXPECT_EQ(q("select string_agg(seq_titulo::text, ',' order by seq_titulo) from tab_titulo_receber"), "1,2");
    // Entry 93 was inserted without a link to the loading and has to survive.
    EXPECT_EQ(q("select string_agg(seq_lancamento::text, ',') from tab_resultado"), "93");
    // Vehicle 70 belongs to the loading and goes from DI to IN. Vehicle 71 had the same status but
    // no part in the loading, so it keeps it.
    EXPECT_EQ(q("select string_agg(cod_veiculo || ind_status, ',' order by cod_veiculo) from tab_tr_veiculo "
                "where cod_veiculo in (70, 71)"),
              "70IN,71DI");
    EXPECT_EQ(q("select count(*) from tab_tr_conhecimento_frete where seq_conhecimento = 15"), "1");
    // The authorised document stays the bill's; the event's answer is a file of its own.
    EXPECT_EQ(q("select concat_ws('|', ind_status, cod_situacao_cte, num_protocolo_can, nom_usuario_can, "
                "des_motivo_can, to_char(dta_cancelamento, 'YYYY-MM-DD HH24:MI:SS'), xml_cte) "
                "from tab_tr_conhecimento_frete where seq_conhecimento = 15"),
              "C|101|135240000000050|operador|Valor do frete digitado errado|2024-02-01 09:00:05|<CTe/>");
    const fs::path resposta = folder / "CTe" / "XML" / (chave_resposta + "-110111-retEventoCTe.xml");
    ASSERT_TRUE(fs::exists(resposta));
    const std::string guardada = runtime::read_file_bytes(resposta);
    // The file begins with an XML declaration followed directly by retEventoCTe, so the SOAP
    // envelope is taken off and the answer can stand as a document of its own.
    EXPECT_EQ(guardada.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><retEventoCTe", 0), 0u) << guardada;
    EXPECT_NE(guardada.find("<nProt>135240000000050</nProt>"), std::string::npos) << guardada;
    // GeraXML writes the stored document to the folder and returns the paths. The cancelled bill
    // still yields its authorised XML, in a file beside the event's answer.
    const TStringArray xml = lib->GeraXML("15", "");
    ASSERT_EQ(xml.size(), 1u);
    EXPECT_EQ(xml[0], (folder / "CTe" / "XML" / ("CTe" + chave_resposta + ".xml")).string());
    EXPECT_EQ(runtime::read_file_bytes(xml[0]), "<CTe/>");
    // Its own freight bill follows it.
    EXPECT_EQ(q("select ind_status || ind_status_cte || des_motivo_cancelamento from tab_conhecimento_proprio "
                "where seq_conhecimento_tr = 15"),
              "CCValor do frete digitado errado");
    const auto r = stand_ins->requests("authority");
    // The refused attempt and the accepted one. The second is the request whose body is examined
    // next.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_NE(r[1].body.find("<xJust>Valor do frete digitado errado</xJust>"), std::string::npos);
    EXPECT_NE(r[1].body.find("<nProt>135240000000001</nProt>"), std::string::npos);

    // Cancelled, it leaves the first pending manifest holding it, newer-layout rows included.
    db.exec("update tab_tr_conhecimento_frete set ind_status = 'A' where seq_conhecimento = 15;"
            "insert into tab_mdfe (seq_mdfe, cod_empresa, ind_status) values (7, 1, 'A'), (8, 1, 'P'), (9, 1, 'P');"
            "insert into tab_mdfe_ct (seq_mdfe, seq_conhecimento) values (7, 15), (8, 15), (9, 15);"
            "insert into tab_mdfe_condutor values (8, 500, 1);"
            "insert into tab_mdfe_seg (seq_seg, seq_mdfe) values (1, 8), (2, 9);"
            "insert into tab_mdfe_pagamento (seq_mdfe, cod_tomador) values (8, 10)");
    // The bill was set back to A, so the accepted answer cancels it again. Manifest 7 lists the
    // bill too but has status A and is passed over; of the pending 8 and 9 the first is deleted,
    // which leaves "7,9".
    lib->Cancela(15, "Valor do frete digitado errado");
    EXPECT_EQ(q("select string_agg(seq_mdfe::text, ',' order by seq_mdfe) from tab_mdfe"), "7,9");
    // The tables for drivers and payments held rows of manifest 8 alone and can be counted whole;
    // the other two also have rows of 7 or 9 and are limited to 8.
    EXPECT_EQ(q("select (select count(*) from tab_mdfe_ct where seq_mdfe = 8) + (select count(*) from "
                "tab_mdfe_condutor) + (select count(*) from tab_mdfe_seg where seq_mdfe = 8) + "
                "(select count(*) from tab_mdfe_pagamento)"),
              "0");
    EXPECT_EQ(q("select count(*) from tab_mdfe_seg"), "1");

    // A justification the database cannot keep is refused before anything is sent.
    try {
        // The bytes are the euro sign in UTF-8, which LATIN1 has no character for. Refusing it
        // after the event was registered would leave a cancellation whose reason could not be
        // stored as given, so the check comes before the request.
        lib->Cancela(15, "Frete em \xE2\x82\xAC errado");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "A justificativa contém caracteres que não podem ser gravados (LATIN1).");
    }
    // The count stays at the three requests of the calls before, which proves that this one sent
    // nothing.
    EXPECT_EQ(stand_ins->requests("authority").size(), 3u);
}

// Cancelling bill 15 takes only the answer to its own cancellation: an answer naming another
// bill, no bill, another event or a protocol of nothing is refused before anything is recorded,
// and the bill it names is not touched either. The answer's file is saved before the
// cancellation is recorded.
TEST_F(CTeSend, CancelaTakesOnlyTheAnswerToItsOwnCancellation)
{
    // Both bills are authorised so that an answer naming bill 12 refers to a bill that could
    // really be cancelled by mistake.
    dois_autorizados();
    const std::string k12 = chave_12;
    const auto estado = [this] { return estado_dos_dois(); };
    const std::string antes = "12:A:-,15:A:- 32F,35F 8,9";
    ASSERT_EQ(estado(), antes);
    const fs::path xml = folder / "CTe" / "XML";
    // The beginning shared by several of the expected errors: it names the event and the bill that
    // were asked about, and the case adds what came back instead.
    const std::string ao_evento = "respondeu ao evento 110111 do documento " + chave_resposta + " ";
    // The cases differ in what the answer claims to be about. The last two hold a registration and
    // a refusal together: in different parts of the message, where the body decides, and in the
    // same body, where the count of two is the error.
    const struct {
        const char* caso;
        std::string resposta;
        std::string erro;
    } casos[] = {
        {"another bill's key", evento(135, k12, "135240000000050"), ao_evento + "com a resposta de outro documento (" + k12},
        {"a key no bill holds", evento(135, "35240111222333000181570010000009991000009995", "135240000000050"),
         ao_evento + "com a resposta de outro documento"},
        {"another event", evento(135, chave_resposta, "135240000000050", "110110"),
         ao_evento + "com a resposta de outro evento (110110)"},
        {"a protocol naming no bill", evento(135, "", "135240000000050"),
         ao_evento + "com um protocolo que não nomeia o documento e o evento"},
        // The header is never read: the body's refusal is the answer.
        {"registered in the header, refused in the body",
         envelope("cteRecepcaoEventoResult", retEvento(573, chave_resposta, "", "110111", "Rejeição: duplicidade"),
                  retEvento(135, chave_resposta, "135240000000050")),
         "Evento rejeitado: 573 - Rejeição: duplicidade"},
        // Its own registration followed by its own refusal answers twice: neither is taken.
        {"registered, then refused",
         envelope("cteRecepcaoEventoResult", retEvento(135, chave_resposta, "135240000000050") +
                                                 retEvento(573, chave_resposta, "", "110111", "Rejeição")),
         "com 2 respostas retEventoCTe a um só pedido"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        stand_ins->answer("authority", "/cte/evento", {{200, c.resposta}});
        try {
            lib->Cancela(15, "Valor do frete digitado errado");
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.erro), std::string::npos) << e.what();
        }
        EXPECT_EQ(estado(), antes);
        // An answer to something else must not be filed under this bill's name, so the folder is
        // checked along with the database.
        EXPECT_TRUE(!fs::exists(xml) || fs::is_empty(xml));
    }

    // A folder that cannot be made: the bill stays authorised, and the failure names the file.
    stand_ins->answer("authority", "/cte/evento", {{200, evento(135, chave_resposta, "135240000000050")}});
    // An ordinary file takes the place where a folder is needed, so creating arquivo/XML below it
    // has to fail on any system.
    std::ofstream(folder / "arquivo") << "x";
    lib->ACBrCTe.Configuracoes.PathSalvar = folder / "arquivo" / "XML";
    const fs::path resposta = folder / "arquivo" / "XML" / (chave_resposta + "-110111-retEventoCTe.xml");
    try {
        lib->Cancela(15, "Valor do frete digitado errado");
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        // The full text is compared because it tells the user which file is lacking and why. The
        // authority has registered the event by now, so the message matters more than for an
        // ordinary write error.
        EXPECT_EQ(std::string(e.what()), "Não foi possível gravar o arquivo XML \"" + resposta.string() +
                                             "\": a pasta \"" + (folder / "arquivo" / "XML").string() +
                                             "\" não pôde ser criada (parte do caminho não é uma pasta).");
    }
    // Saving comes before recording, so a failed save leaves the database untouched and the
    // cancellation can be repeated, as the next call does.
    EXPECT_EQ(estado(), antes);

    // Its own answer cancels it alone, with the answer kept on disk.
    lib->ACBrCTe.Configuracoes.PathSalvar = xml;
    // The same scripted answer serves again once the path is usable.
    lib->Cancela(15, "Valor do frete digitado errado");
    // Bill 15, loading 35 and manifest 8 have moved. Bill 12, loading 32 and manifest 9 are as
    // before.
    EXPECT_EQ(estado(), "12:A:-,15:C:135240000000050 32F,35A 9");
    EXPECT_TRUE(fs::exists(xml / (chave_resposta + "-110111-retEventoCTe.xml")));
}

// Once the authority has cancelled a bill its answer is saved before anything else can fail; the
// bill's row, its loading, its pending manifest and its own freight bill then move together or
// not at all, and a later Consulta that finds the bill cancelled finishes what Cancela did not,
// once.
TEST_F(CTeSend, ACancellationTheAuthorityRegisteredIsNeverLost)
{
    dois_autorizados();
    // The open title of loading 35 makes the undoing of the loading visible: it has to disappear
    // with the cancellation and must still be there after a failed one.
    db.exec("insert into tab_titulo_receber (seq_titulo, ind_status, seq_carregamento) values (96, 'A', 35)");
    // Besides both bills, loadings and manifests, this view takes in the titles of loading 35 and
    // the bills' mirrors, which are the parts that have to move in one step. A part without rows
    // reads "-".
    const auto estado = [this] {
        return estado_dos_dois() + " " +
               q("select coalesce(string_agg(seq_titulo::text, ',' order by seq_titulo), '-') from tab_titulo_receber "
                 "where seq_carregamento = 35") +
               " " + q("select coalesce(string_agg(seq_conhecimento_tr || ind_status || ind_status_cte, ',' order by "
                       "seq_conhecimento_tr), '-') from tab_conhecimento_proprio where seq_conhecimento_tr in (12, 15)");
    };
    const std::string antes = estado();
    // Only the beginning is compared, since the mirrors at the end depend on the loaded data.
    ASSERT_EQ(antes.rfind("12:A:-,15:A:- 32F,35F 8,9 96 ", 0), 0u) << antes;
    const fs::path resposta = folder / "CTe" / "XML" / (chave_resposta + "-110111-retEventoCTe.xml");
    // The euro sign is given as UTF-8 bytes. It can be written to a file as it is but not to the
    // LATIN1 database, which tells the two places apart in the checks below.
    const std::string euro = "Cancelamento de 10 \xE2\x82\xAC homologado";

    // Registered (with a reason text the database lacks a character of), then the manifest's
    // deletion fails: the answer is on disk as answered, and nothing of the database moved.
    db.exec("create function bloqueia() returns trigger language plpgsql as $$ begin "
            "raise exception 'manifesto bloqueado'; end $$; create trigger bloqueia before delete on tab_mdfe "
            "for each row execute function bloqueia()");
    stand_ins->answer("authority", "/cte/evento",
                      {{200, envelope("cteRecepcaoEventoResult",
                                      retEvento(135, chave_resposta, "135240000000050", "110111", euro))}});
    try {
        lib->Cancela(15, "Valor do frete digitado errado");
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("manifesto bloqueado"), std::string::npos) << e.what();
    }
    // The manifest's deletion failed after other changes had been made, and none of those are
    // left: bill, loading, title and mirror are rolled back together.
    EXPECT_EQ(estado(), antes);
    ASSERT_TRUE(fs::exists(resposta));
    const std::string guardada = runtime::read_file_bytes(resposta);
    EXPECT_NE(guardada.find("<nProt>135240000000050</nProt>"), std::string::npos) << guardada;
    // The file keeps the authority's words unchanged, including the character the database can't
    // hold.
    EXPECT_NE(guardada.find(euro), std::string::npos) << guardada;

    // A situation answer carrying another bill's cancellation is refused; nothing is undone.
    db.exec("drop trigger bloqueia on tab_mdfe");
    // The answer reports bill 15 as cancelled but proves it with an event of bill 12. Accepting it
    // would undo a loading on the strength of somebody else's cancellation.
    stand_ins->answer("authority", "/cte/consulta", {{200, situacao_cancelada("135240000000050", chave_12)}});
    try {
        lib->Consulta(15);
        ADD_FAILURE() << "no error";
    } catch (const fiscal::service_error& e) {
        EXPECT_NE(std::string(e.what()).find("com o evento de outro documento (" + chave_12 + ")"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(estado(), antes);

    // The situation query finds it cancelled and finishes the cancellation as Cancela does.
    stand_ins->answer("authority", "/cte/consulta", {{200, situacao_cancelada("135240000000050")}});
    // The first Cancela failed after the authority had registered the event, so the query is the
    // way to catch up. It returns C and carries out the same steps: protocol stored, loading 35
    // undone, title 96 and manifest 8 deleted, mirror cancelled.
    EXPECT_EQ(lib->Consulta(15).Status, "C");
    EXPECT_EQ(estado().rfind("12:A:-,15:C:135240000000050 32F,35A 9 - ", 0), 0u) << estado();
    EXPECT_EQ(q("select string_agg(ind_status || ind_status_cte, ',') from tab_conhecimento_proprio "
                "where seq_conhecimento_tr = 15"),
              "CC");
    // The date is the event's registration time and not the moment of the query; the user is the
    // one who ran the query.
    EXPECT_EQ(q("select concat_ws('|', cod_situacao_cte, to_char(dta_cancelamento, 'YYYY-MM-DD HH24:MI:SS'), "
                "nom_usuario_can) from tab_tr_conhecimento_frete where seq_conhecimento = 15"),
              "101|2024-02-01 09:00:05|operador");

    // Asked again, it undoes nothing twice: a new title of the loading and a new pending
    // manifest holding the bill stay.
    db.exec("insert into tab_titulo_receber (seq_titulo, ind_status, seq_carregamento) values (97, 'A', 35);"
            "insert into tab_mdfe (seq_mdfe, cod_empresa, ind_status) values (10, 1, 'P');"
            "insert into tab_mdfe_ct (seq_mdfe, seq_conhecimento) values (10, 15)");
    // Taken after the new title and manifest were added, so the comparison below notices if the
    // second query removes either of them.
    const std::string depois = estado();
    // The bill is already in C, so the same answer finds nothing left to finish and is no reason
    // to undo the loading again.
    EXPECT_EQ(lib->Consulta(15).Status, "C");
    EXPECT_EQ(estado(), depois);
    EXPECT_EQ(depois.rfind("12:A:-,15:C:135240000000050 32F,35A 9,10 97 ", 0), 0u) << depois;

    // Cancela itself, with such a reason text, records the cancellation after saving the answer.
    const fs::path de_12 = folder / "CTe" / "XML" / (chave_12 + "-110111-retEventoCTe.xml");
    stand_ins->answer("authority", "/cte/evento",
                      {{200, envelope("cteRecepcaoEventoResult",
                                      retEvento(135, chave_12, "135240000000051", "110111", euro))}});
    // Now Cancela runs through without the blocking trigger, for bill 12 with its own key, loading
    // 32 and manifest 9. Manifest 10 holds bill 15 and stays.
    lib->Cancela(12, "Valor do frete digitado errado");
    EXPECT_EQ(estado_dos_dois(), "12:C:135240000000051,15:C:135240000000050 32A,35A 10");
    EXPECT_NE(runtime::read_file_bytes(de_12).find(euro), std::string::npos);
    // The database gets the same reason with a question mark in place of the euro sign. Losing one
    // character of a description is accepted here, whereas an error at this point would block a
    // cancellation that is already registered.
    EXPECT_EQ(q("select des_situacao_cte from tab_tr_conhecimento_frete where seq_conhecimento = 12"),
              "Cancelamento de 10 ? homologado");
}

// A key from the database or an answer names a file only when it is 44 digits.
TEST_F(CTeSend, FileNamesComeOnlyFromAccessKeys)
{
    const fs::path xml = folder / "CTe" / "XML";
    // One text is a path leading out of the folder. The other three are built on the key's first
    // 43 digits: alone they are one short, and with a letter or a slash added they have the right
    // length of 44, so checking the length by itself would let them through.
    for (const std::string chave : {"../../../../../../tmp/cte_fora", "3524011122233300018157001000000123100000123",
                                    "3524011122233300018157001000000123100000123a",
                                    "3524011122233300018157001000000123100000123/"}) {
        SCOPED_TRACE(chave);
        // Emptied in each round so that the check at the end speaks about this text alone.
        fs::remove_all(xml);
        db.exec("update tab_tr_conhecimento_frete set ind_status = 'A', num_chave_cte = '" + chave +
                "', num_protocolo_aut = '135240000000001', xml_cte = '<CTe/>' where seq_conhecimento = 15");
        try {
            // Here the key comes from the bill's row, which any program with access to the
            // database could have filled.
            lib->GeraXML("15", "");
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("Chave de acesso inválida para o nome do arquivo"), std::string::npos)
                << e.what();
        }
        // The event answer's key as well: refused before anything is written.
        stand_ins->answer("authority", "/cte/evento", {{200, evento(135, chave, "135240000000050")}});
        // The answer names the same text that is stored on the bill, so it passes as the answer to
        // this cancellation and gets as far as the file name. The type of the exception shows that
        // this check refused it and not the comparison of keys.
        EXPECT_THROW(lib->Cancela(15, "Valor do frete digitado errado"), std::invalid_argument);
        // The name is checked before the cancellation is recorded, so the bill is still A without
        // a cancellation protocol.
        EXPECT_EQ(q("select ind_status || coalesce(nullif(num_protocolo_can, ''), '-') from tab_tr_conhecimento_frete "
                    "where seq_conhecimento = 15"),
                  "A-");
        EXPECT_TRUE(!fs::exists(xml) || fs::is_empty(xml));
    }
}

TEST_F(CTeSend, InutilizaRecordsOnlyWithAProtocol)
{
    // The earlier record has two uses: its sequence 4 makes the next voiding number 5, and its
    // model 67 with the range 1 to 2 must not be found by the search further down.
    db.exec("insert into tab_tr_inutilizacao_numeracao (seq_inutilizacao, num_modelo, num_serie, num_inicio, "
             "num_fim) values (4, 67, 1, 1, 2)");
    stand_ins->answer("authority", "/cte/inutilizacao",
                      {{200, runtime::read_file_bytes(fs::path(TEST_DATA_DIR) / "cte_voiding_answer.xml")}});
    EXPECT_TRUE(lib->Inutiliza(2024, 57, 1, 100, 200, "Numeração pulada por falha"));
    // The year is stored with four digits, as passed to the call, although the answer carries it
    // as 24.
    EXPECT_EQ(q("select concat_ws('|', seq_inutilizacao, cod_empresa, num_ano, num_modelo, num_serie, num_inicio, "
                "num_fim, des_justificativa, num_protocolo, nom_usuario) from tab_tr_inutilizacao_numeracao "
                "where seq_inutilizacao = 5"),
              "5|1|2024|57|1|100|200|Numeração pulada por falha|135240000000099|operador");
    // Number and series arrive as text with leading zeros and are compared as numbers: 000123 lies
    // between 100 and 200, and 001 is series 1. The result is the sequence of the record found.
    EXPECT_EQ(lib->VerificaNumeracaoInutilizada("000123", "001"), 5);
    // The range ends with 200, so 201 is the first number outside it, and 0 means that no voiding
    // was found.
    EXPECT_EQ(lib->VerificaNumeracaoInutilizada("201", "1"), 0);
    EXPECT_EQ(lib->VerificaNumeracaoInutilizada("1", "1"), 0);  // model 67

    // The answer belongs to the situation query and has no voiding result in it. That is no
    // refusal by the authority but an answer to nothing, so it raises instead of giving false.
    stand_ins->answer("authority", "/cte/inutilizacao", {{200, situacao(999, "")}});
    EXPECT_THROW(lib->Inutiliza(2024, 57, 1, 300, 310, "Numeração pulada por falha"), std::runtime_error);
    stand_ins->answer("authority", "/cte/inutilizacao",
                      {{200, envelope("cteInutilizacaoCTResult", "<retInutCTe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\">"
                                            "<infInut><cStat>241</cStat><xMotivo>Rejeição</xMotivo></infInut></retInutCTe>")}});
    // A proper refusal with status 241 and no protocol is an ordinary outcome, reported as false.
    EXPECT_FALSE(lib->Inutiliza(2024, 57, 1, 300, 310, "Numeração pulada por falha"));
    // The two are the record inserted at the start and the range 100 to 200; neither attempt for
    // 300 to 310 left one.
    EXPECT_EQ(q("select count(*) from tab_tr_inutilizacao_numeracao"), "2");
}

// A lying server's answer to the voiding of 100 to 200: a refusal that carries a protocol, the
// voiding of another range, issuer, model, series or year, or a protocol that names no range.
// Nothing is recorded: a refusal gives false, another range an error that says so.
TEST_F(CTeSend, InutilizaRecordsOnlyItsOwnRangeVoided)
{
    const std::string voiding = runtime::read_file_bytes(fs::path(TEST_DATA_DIR) / "cte_voiding_answer.xml");
    // Each case changes one detail of the accepted answer and leaves the rest as it was, so the
    // changed part alone decides the outcome.
    const auto trocado = [&](const std::string& de, const std::string& para) {
        return StringReplace(voiding, de, para, rfNone);
    };
    const std::string outra = "com a resposta de outra numeração";
    const struct {
        const char* caso;
        std::string resposta;
        // In the case of status 256 the reason still speaks of an accepted voiding and the
        // protocol is there, and yet the result has to be false: the status decides. The other
        // cases keep the accepting 102 and alter what the protocol is about.
        std::string erro;  // empty: false
    } casos[] = {
        {"a refusal with a protocol",
         trocado("<cStat>102</cStat><xMotivo>Inutilização de número homologado</xMotivo>",
                 "<cStat>241</cStat><xMotivo>Rejeição: Um número da faixa já foi utilizado</xMotivo>"),
         ""},
        {"a duplicate's refusal with a protocol", trocado("<cStat>102</cStat>", "<cStat>256</cStat>"), ""},
        {"another first number", trocado("<nCTIni>100</nCTIni>", "<nCTIni>101</nCTIni>"), outra},
        {"another last number", trocado("<nCTFin>200</nCTFin>", "<nCTFin>300</nCTFin>"), outra},
        {"another series", trocado("<serie>1</serie>", "<serie>2</serie>"), outra},
        {"another model", trocado("<mod>57</mod>", "<mod>67</mod>"), outra},
        {"another year", trocado("<ano>24</ano>", "<ano>25</ano>"), outra},
        {"another issuer", trocado("<CNPJ>11222333000181</CNPJ>", "<CNPJ>99888777000166</CNPJ>"), outra},
        {"a protocol that names no range", trocado("<nCTIni>100</nCTIni><nCTFin>200</nCTFin>", ""),
         "com um protocolo que não nomeia a numeração"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // A search text that no longer occurs in the data file would send the unchanged answer,
        // which would then be recorded; this stops the test with a clear cause.
        ASSERT_NE(c.resposta, voiding);
        stand_ins->answer("authority", "/cte/inutilizacao", {{200, c.resposta}});
        if (c.erro.empty()) {
            EXPECT_FALSE(lib->Inutiliza(2024, 57, 1, 100, 200, "Numeração pulada por falha"));
        } else {
            try {
                lib->Inutiliza(2024, 57, 1, 100, 200, "Numeração pulada por falha");
                ADD_FAILURE() << "taken";
            } catch (const fiscal::service_error& e) {
                // The message has to repeat the range that was asked for, so the user knows which
                // request is in doubt.
                EXPECT_NE(std::string(e.what()).find("respondeu à inutilização dos números 100 a 200 da série 1 " +
                                                     c.erro),
                          std::string::npos)
                    << e.what();
            }
        }
        EXPECT_EQ(q("select count(*) from tab_tr_inutilizacao_numeracao"), "0");
    }
    stand_ins->answer("authority", "/cte/inutilizacao", {{200, voiding}});
    // The unchanged answer is taken, which shows that the cases above failed for their alteration
    // and that they left nothing behind to stop the range from being voided.
    EXPECT_TRUE(lib->Inutiliza(2024, 57, 1, 100, 200, "Numeração pulada por falha"));
    EXPECT_EQ(q("select count(*) from tab_tr_inutilizacao_numeracao"), "1");
}

TEST_F(CTeSend, ValidaAndTheTaker)
{
    // An empty text means that the bill may be sent; problems come back as text and not as an
    // exception.
    EXPECT_EQ(lib->Valida(12), "");
    EXPECT_NE(lib->Valida(999), "");
    lib->Carrega("12");
    // The reference points into lib's list, so it has to be used before another loading changes
    // that list.
    const TConhecimento& cte = lib->Conhecimentos.Items(0);
    EXPECT_EQ(TCTeLib::GetCNPJTomador(cte), "98765432000198");  // the sender, indicator 0
    TConhecimento outro;
    // A taker who is none of the bill's other parties has a group of his own, toma4, with his own
    // CNPJ; that one is returned without looking at the sender.
    outro.ide().child("toma4").set_text("CNPJ", "12345678000195");
    EXPECT_EQ(TCTeLib::GetCNPJTomador(outro), "12345678000195");
}

TEST_F(CTeSend, DeletingABillAndItsOwnFreightBill)
{
    // Mirror 2 belongs to bill 15 and has rows beside those of mirror 1. Two rows carry the number
    // 1 with another type, adjustment type 1 and message type NF; they belong to a different kind
    // of document that merely shares the number.
    db.exec("insert into tab_conhecimento_proprio values (2, 15, 77);"
            "insert into tab_conhecimento_prop_nota values (1, 1), (1, 2); insert into tab_conhecimento_prop_parcela "
            "values (1, 1), (1, 2); insert into tab_aj_doc_fiscal values (1, '4'), (1, '1'), (2, '4');"
            "insert into tab_mens_nf_rel values (1, 1, 'FP'), (2, 1, 'NF'), (3, 2, 'FP')");
    ExcluiConhecimentoProprio(12);
    // No mirror exists for 99; the call has to pass without an error and without deleting
    // anything.
    ExcluiConhecimentoProprio(99);
    // What is left belongs to mirror 2, apart from the rows of number 1 with another type:
    // adjustment "11" and message 2. Deleting by number alone would have taken those as well.
    EXPECT_EQ(q("select concat_ws('|', (select string_agg(seq_conhecimento::text, ',') from tab_conhecimento_proprio), "
                "(select string_agg(seq_conhecimento::text, ',') from tab_conhecimento_prop_nota), "
                "(select string_agg(seq_conhecimento::text, ',') from tab_conhecimento_prop_parcela), "
                "(select string_agg(seq_nota || ind_tipo, ',' order by seq_nota, ind_tipo) from tab_aj_doc_fiscal), "
                "(select string_agg(seq_mens_nf_rel::text, ',' order by seq_mens_nf_rel) from tab_mens_nf_rel))"),
              "2|2|2|11,24|2,3");

    // The bill's titles, items, invoices and remarks go with it, so the five counts add up to 0; a
    // single row left in one of the tables would show.
    ExcluiConhecimento(12);
    EXPECT_EQ(q("select (select count(*) from tab_tr_conhecimento_frete where seq_conhecimento = 12) + "
                "(select count(*) from tab_titulo_receber where seq_conhecimento = 12) + "
                "(select count(*) from tab_tr_item_conhecimento where seq_conhecimento = 12) + "
                "(select count(*) from tab_tr_nfe_conhecimento where seq_conhecimento = 12) + "
                "(select count(*) from tab_tr_obs_conhecimento where seq_conhecimento = 12)"),
              "0");
    EXPECT_EQ(q("select count(*) from tab_tr_nfe_conhecimento where seq_conhecimento = 15"), "1");
}

TEST_F(CTeSend, OwnFreightBillMirrorsTheBill)
{
    // Nulls drop out of this text along with their bar, so a mirror with empty columns gives fewer
    // parts. The taxation code is the exception and shows a null as -1, which tells it apart from
    // a stored 0.
    const auto espelho = [this](int tr) {
        return q("select concat_ws('|', seq_conhecimento, num_conhecimento, ind_status, ind_status_cte, ind_tipo_frete, "
                 "ind_nat_frete, ind_gerar_darf, val_total_frete, num_placa_veiculo1, des_marca_modelo, "
                 "coalesce(cod_tributacao_pis, -1)) from tab_conhecimento_proprio where seq_conhecimento_tr = " +
                 std::to_string(tr));
    };
    // The three groups are instalments, invoices and messages. A group without rows is null and
    // disappears, so a text with one part, such as "1:123:3", means that the mirror has invoices
    // alone.
    const auto filhos = [this](int o) {
        const std::string s = std::to_string(o);
        return q("select concat_ws('|', (select string_agg(concat_ws(':', seq_parcela, num_parcela, dta_vencimento, "
                 "val_juros, val_parcela), ',' order by seq_parcela) from tab_conhecimento_prop_parcela where "
                 "seq_conhecimento = " + s + "), (select string_agg(concat_ws(':', seq_registro, num_nota, "
                 "cod_modelo_documento), ',') from tab_conhecimento_prop_nota where seq_conhecimento = " + s +
                 "), (select string_agg(concat_ws(':', seq_mens_nf_rel, cod_mensagem, des_mensagem), ',') from "
                 "tab_mens_nf_rel where ind_tipo = 'FP' and seq_nota = " + s + "))");
    };
    db.exec("insert into tab_tr_marca_veiculo values (3, 'Volvo');"
            "insert into tab_tr_veiculo (cod_veiculo, num_placa, cod_marca_veiculo, num_ano_modelo) "
            "values (70, 'ABC1D23', 3, 2021);"
            "update tab_tr_conhecimento_frete set cod_veiculo = 70, cod_tributacao_pis = 0 where seq_conhecimento = 15");

    // First call: a new key from the sequence; a taker other than "0" gives "2" and "1"; a
    // taxation code of 0 is nulled only when refreshing.
    EXPECT_EQ(GeraConhecimentoProprio(15, 0, false), 40);
    // Number 77 is the bill's own, the bill's status A appears as the CT-e status, and the vehicle
    // is written out as plate, brand and model year.
    EXPECT_EQ(espelho(15), "40|77|F|A|2|1|N|100.0000|ABC1D23|Volvo/2021|0");
    EXPECT_EQ(filhos(40), "1:123:3");

    // Second call: the same row, its children rebuilt from the loading's three titles.
    db.exec("update tab_conhecimento_proprio set ind_gerar_darf = 'S' where seq_conhecimento = 40;"
            "update tab_tr_conhecimento_frete set ind_status = 'D', seq_carregamento = 30, cod_mensagem = 5 "
            "where seq_conhecimento = 15;"
            "insert into tab_titulo_receber (seq_titulo, seq_carregamento, dta_vencimento, val_original) values "
            "(95, 30, '2024-05-01', 30), (93, 30, '2024-04-01', 40), (94, 30, '2024-04-15', 30.5)");
    // Running the refresh twice shows that it replaces the children: if it added them, the second
    // pass would leave six instalments.
    for (int vez = 0; vez < 2; ++vez) EXPECT_EQ(GeraConhecimentoProprio(15, 0, false), 40);
    // The denied bill, D, makes the mirror's own status C. The S set by hand in ind_gerar_darf
    // survives the refresh, and the taxation code 0 has become null.
    EXPECT_EQ(espelho(15), "40|77|C|D|2|1|S|100.0000|ABC1D23|Volvo/2021|-1");
    // The titles were inserted as 95, 93, 94 and come out by due date, so 93 of 1 April is
    // instalment 1, 94 of 15 April is 2 and 95 of 1 May is 3. The bill's message code 5 now adds a
    // message as well.
    EXPECT_EQ(filhos(40), "1:1:2024-04-01:0.0000:40.0000,2:2:2024-04-15:0.0000:30.5000,"
                          "3:3:2024-05-01:0.0000:30.0000|1:123:3|1:5:");
    EXPECT_EQ(q("select count(*) from tab_conhecimento_proprio where seq_conhecimento_tr = 15"), "1");

    // The mirror already stored for bill 12 is refreshed, "0" as taker giving "1" and "0".
    EXPECT_EQ(GeraConhecimentoProprio(12, 0, true), 1);
    // Eleven columns are asked for and nine appear: ind_gerar_darf and the plate are null and left
    // out. With neither brand nor year known, the vehicle's description is the bare slash between
    // them.
    EXPECT_EQ(espelho(12), "1|0|F|P|1|0|1500.0000|/|-1");

    // An invoice whose model is not registered stops the routine.
    db.exec("update tab_modelo_documento_fiscal set ind_permite_produto = 'N'");
    // The model of the invoice still exists but no longer permits products, which is enough for it
    // to count as not registered.
    try {
        GeraConhecimentoProprio(12, 0, true);
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "Modelo de documento da nota fiscal não cadastrado");
    }
}

// Answers the manifest dialog with the button named and every message box with OK.
class dialog_answers final : public runtime::dialog_service {
public:
    // The object name of the button to press. It is set after construction and before the code
    // under test opens the dialog.
    std::string button;
    // Collects message boxes and dialogs in one list, in the order they appear, so a test can
    // check both the wording and that nothing else was asked.
    std::vector<std::string> asked;

    // The object puts itself in as the program's dialog service and remembers the one before it,
    // so dialogs are answered as long as it lives.
    dialog_answers() : m_previous(runtime::set_dialogs(this)) {}
    // Putting back the remembered service works only if objects end in the reverse order of their
    // creation, which block scope gives here.
    ~dialog_answers() override { runtime::set_dialogs(m_previous); }

    runtime::dialog_result message(const runtime::message_request& r) override
    {
        asked.push_back(r.text);
        return runtime::dialog_result::ok;
    }
    std::optional<std::string> input(const runtime::input_request&) override { return std::nullopt; }
    std::optional<std::string> open_file(const runtime::file_request&) override { return std::nullopt; }
    std::optional<std::string> save_file(const runtime::file_request&) override { return std::nullopt; }
    int modal(QDialog& form) override
    {
        // The question is noted before the click, because the click may close the form. The dialog
        // must have a label named lblMsg, whose text is read without checking that it was found.
        asked.push_back(form.windowTitle().toStdString() + ": " +
                        form.findChild<QLabel*>("lblMsg")->text().toStdString());
        // The form is not shown or run in a loop; the click calls its handlers directly and they
        // set the result. If no button has the name, the form's result is returned as it stands.
        if (auto* b = form.findChild<QPushButton*>(QString::fromStdString(button))) b->click();
        return form.result();
    }

private:
    runtime::dialog_service* m_previous;
};

TEST_F(CTeSend, ManifestListingABillToDelete)
{
    // Manifest 7 is authorised and lists bill 16 alone. It stays out of the loop and serves the
    // check after it.
    db.exec("insert into tab_mdfe (seq_mdfe, cod_empresa, ind_status) values (7, 1, 'A');"
            "insert into tab_mdfe_ct (seq_mdfe, seq_conhecimento) values (7, 16)");
    const struct {
        const char* status;
        const char* button;
        // The message of the exception, with an empty text meaning that the call came back
        // normally and the bill may be deleted.
        const char* erro;
        const char* restam;  // the manifest's links left, "-" when the manifest is gone
    } casos[] = {
        {"P", "btnRemoverCTe", "", "15"},
        {"P", "btnExcluirMDFe", "", "-"},
        {"P", "btnCancelar", "Operação cancelada pelo usuário", "12,15"},
        {"P", "", "O status do manifesto vinculado [ Seq. 8 ] não permite exclusão. CT-e Seq. 12", "12,15"},
        {"E", "", "O status do manifesto vinculado [ Seq. 8 ] não permite exclusão. CT-e Seq. 12", "12,15"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.status) + c.button);
        // The outcome of a round is a deleted link, a deleted manifest or no change, so manifest 8
        // is built anew each time. Its driver row shows that deleting the manifest copes with
        // dependent rows.
        db.exec("delete from tab_mdfe_ct where seq_mdfe = 8; delete from tab_mdfe_condutor where seq_mdfe = 8;"
                "delete from tab_mdfe where seq_mdfe = 8;"
                "insert into tab_mdfe (seq_mdfe, cod_empresa, ind_status) values (8, 1, '" + std::string(c.status) +
                "'); insert into tab_mdfe_ct (seq_mdfe, seq_conhecimento) values (8, 12), (8, 15);"
                "insert into tab_mdfe_condutor values (8, 500, 1)");
        // Declared inside the loop, so its list starts empty in each round and the previous dialog
        // service is back in place at the end of it.
        dialog_answers respostas;
        respostas.button = c.button;
        std::string erro;
        try {
            TrataMDFeVinculado(12);
        } catch (const std::exception& e) {
            erro = e.what();
        }
        EXPECT_EQ(erro, c.erro);
        // Three outcomes are told apart: the sequences of the bills still linked, an empty text
        // for a manifest without links, and "-" when the manifest itself is gone.
        EXPECT_EQ(q("select coalesce((select string_agg(seq_conhecimento::text, ',' order by seq_conhecimento) "
                    "from tab_mdfe_ct where seq_mdfe = 8), case when exists (select 1 from tab_mdfe where seq_mdfe "
                    "= 8) then '' else '-' end)"),
                  c.restam);
        // An assertion and not an expectation, because the next check reads the first entry.
        ASSERT_EQ(respostas.asked.size(), 1u);
        // A pending manifest leads to the dialog with its choices, any other status used here to a
        // plain message that allows none.
        EXPECT_EQ(respostas.asked[0], std::string(c.status) == "P"
                                          ? "Exclusão MDF-e: CT-e de Seq. 12 vinculado ao MDF-e de Seq. 8"
                                          : "O status do MDF-e de Seq. 8 não permite exclusão.");
    }
    // An authorised manifest is named to the user and stops the deletion; a bill no manifest
    // lists asks nothing.
    dialog_answers respostas;
    EXPECT_THROW(TrataMDFeVinculado(16), std::runtime_error);
    EXPECT_EQ(respostas.asked, std::vector<std::string>{"O status do MDF-e de Seq. 7 não permite exclusão."});
    db.exec("delete from tab_mdfe_ct where seq_conhecimento = 15");
    TrataMDFeVinculado(15);
    // The count is still the one from bill 16, so the call for bill 15, which no manifest lists
    // any more, asked nothing.
    EXPECT_EQ(respostas.asked.size(), 1u);
}

TEST_F(CTeSend, UndoingALoadingDeletesItsBills)
{
    // The three bills of loading 31 stand for different cases: 12 rejected, 15 cancelled, and 16
    // pending with its status in lower case. Loading 32 has vehicle 71 and no bills.
    db.exec("update tab_tr_conhecimento_frete set seq_carregamento = 31 where seq_conhecimento in (12, 15, 16);"
            "update tab_tr_conhecimento_frete set num_conhecimento = 3, ind_status = 'R' where seq_conhecimento = 12;"
            "update tab_tr_conhecimento_frete set num_conhecimento = 10, ind_status = 'p' where seq_conhecimento = 16;"
            "update tab_tr_conhecimento_frete set ind_status = 'C' where seq_conhecimento = 15;"
            "insert into tab_tr_carregamento_cota (seq_carregamento, cod_veiculo, cod_reboque_2, ind_status) values "
            "(31, 70, 72, 'F'), (32, 71, null, 'F');"
            "insert into tab_tr_veiculo (cod_veiculo, ind_status) values (70, 'DI'), (71, 'DI'), (72, 'OK');"
            "insert into tab_titulo_receber (seq_titulo, ind_status, seq_carregamento) values (92, 'A', 31)");
    // Below level 18 the vehicles keep their status.
    VersaoBanco = 17;
    // Loading 32 is undone at level 17 first. Vehicle 71 keeps DI while 70, undone at level 18,
    // changes, so the level is the difference between them.
    DesfazCarregamento(32, true);
    VersaoBanco = 18;
    DesfazCarregamento(31, true);
    // The rejected and the pending bill are deleted, the one with the lower-case p included. The
    // cancelled bill stays, because it has been through the authority and its number remains used.
    EXPECT_EQ(q("select string_agg(seq_conhecimento::text, ',') from tab_tr_conhecimento_frete"), "15");
    EXPECT_EQ(q("select count(*) from tab_conhecimento_proprio"), "0");
    EXPECT_EQ(q("select count(*) from tab_titulo_receber"), "0");
    // Bill 16 held the last number of model 2 and gives it back; bill 12's 3 of model 1 stays a gap.
    EXPECT_EQ(q("select string_agg(cod_modelo_documento || ':' || num_inicial_doc_fiscal, ',' order by "
                "cod_modelo_documento) from tab_modelo_documento_fiscal where cod_modelo_documento < 3"),
              "1:41,2:9");
    // The loadings themselves are kept and go back from F to A.
    EXPECT_EQ(q("select string_agg(seq_carregamento || ind_status, ',' order by seq_carregamento) from "
                "tab_tr_carregamento_cota"),
              "31A,32A");
    // Vehicle 70 goes from DI to IN. The trailer 72 was OK and not DI, and it stays as it was.
    EXPECT_EQ(q("select string_agg(cod_veiculo || ind_status, ',' order by cod_veiculo) from tab_tr_veiculo"),
              "70IN,71DI,72OK");

    // An authorised bill stops the deletion with its number.
    db.exec("update tab_tr_conhecimento_frete set ind_status = 'A' where seq_conhecimento = 15");
    try {
        ExcluiConhecimentosCarregamento(31);
        ADD_FAILURE();
    } catch (const std::exception& e) {
        // The user knows the bill by its number, so the message gives num_conhecimento 77 and not
        // the sequence 15.
        EXPECT_EQ(std::string(e.what()), "Conhecimento de Nº 77 encontra-se AUTORIZADO");
    }
}

}  // namespace
