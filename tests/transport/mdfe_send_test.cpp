// The MDF-e transmission, situation, status record, cancellation and closing events and XML
// files, on a real ERP database (LATIN1) and the tax-authority stand-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "base/TkBibl.h"
#include "base/TkBibl_login.h"
#include "runtime/base64.h"
#include "runtime/compression.h"
#include "runtime/dialogs.h"
#include "runtime/program.h"
#include "runtime/text.h"
#include "tests/support/scratch_folder.h"
#include "tests/transport/mdfe_database.h"
#include "tests/transport/fiscal_stand_ins.h"
#include "tests/transport/pfx_fixture.h"
#include "transport/fiscal/signature.h"
#include "transport/forms/uFrmConfiguraTemplateDAMDFE.h"
#include "transport/mdfe/uMDFe.h"

namespace fs = std::filesystem;

namespace {


// The body goes in as it is, unescaped, so callers pass well-formed XML. Elements without a
// namespace of their own would take the wsdl one of the result element, which is why the answers
// built below declare the mdfe namespace on their root.
std::string envelope(const std::string& result, const std::string& wsdl, const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/"
           "soap-envelope\"><soap:Body><" + result + " xmlns=\"http://www.portalfiscal.inf.br/mdfe/wsdl/" + wsdl +
           "\">" + body + "</" + result + "></soap:Body></soap:Envelope>";
}

// Declares no namespace, so it takes that of the retMDFe or retConsSitMDFe it is placed in. An
// empty nProt leaves the element out altogether, as in a rejection, which is not the same as an
// empty element. The reason is derived from the code (204 gives "Motivo 204"), so a test can tell
// from des_situacao_mdfe which code's text was stored.
std::string protocol(const std::string& key, int cStat, const std::string& nProt, const std::string& when)
{
    return "<protMDFe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><verAplic>T</verAplic><chMDFe>" + key +
           "</chMDFe><dhRecbto>" + when + "</dhRecbto>" + (nProt.empty() ? "" : "<nProt>" + nProt + "</nProt>") +
           "<cStat>" + std::to_string(cStat) + "</cStat><xMotivo>Motivo " + std::to_string(cStat) +
           "</xMotivo></infProt></protMDFe>";
}

// The outer code is fixed at 104 and differs from the protocol's (100 or 204 in these tests). A
// row that ends with 100 or 204 therefore shows that the manifest's result was read from the
// protocol inside and not from the answer around it.
std::string authorisation(const std::string& prot)
{
    return envelope("mdfeRecepcaoResult", "MDFeRecepcaoSinc",
                    "<retMDFe versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><tpAmb>2</tpAmb>"
                    "<cUF>35</cUF><verAplic>T</verAplic><cStat>104</cStat><xMotivo>Lote processado</xMotivo>" +
                        prot + "</retMDFe>");
}

// Built without an envelope because the tests put it in several places: in an event envelope, in a
// SOAP header, inside procEventoMDFe, or twice in one body. An empty key or nProt leaves its
// element out; the first makes an answer that names no manifest, the second a refusal.
std::string event_answer(const std::string& key, const std::string& type, int cStat, const std::string& nProt,
                         const std::string& when)
{
    return "<retEventoMDFe versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infEvento><tpAmb>2"
           "</tpAmb><verAplic>T</verAplic><cOrgao>35</cOrgao><cStat>" + std::to_string(cStat) +
           "</cStat><xMotivo>Evento " + std::to_string(cStat) + "</xMotivo>" +
           (key.empty() ? "" : "<chMDFe>" + key + "</chMDFe>") + "<tpEvento>" + type +
           "</tpEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>" + when + "</dhRegEvento>" +
           (nProt.empty() ? "" : "<nProt>" + nProt + "</nProt>") + "</infEvento></retEventoMDFe>";
}

// The registration time is fixed at 09:30, half an hour after the 09:00 that the tests pass as the
// time of the event. A stored date of 09:30 thus comes from the authority's answer, not from the
// caller's argument.
std::string event(const std::string& key, const std::string& type, int cStat, const std::string& nProt)
{
    return envelope("mdfeRecepcaoEventoResult", "MDFeRecepcaoEvento",
                    event_answer(key, type, cStat, nProt, "2024-03-11T09:30:00-03:00"));
}

// The answer with a SOAP header holding the text; the header is no part of the answer.
std::string with_header(std::string answer, const std::string& header)
{
    // Relies on envelope() writing the body tag exactly so, with no attributes. Without that text
    // find gives npos and insert throws out_of_range, so a changed envelope stops the test instead
    // of passing an answer with no header.
    return answer.insert(answer.find("<soap:Body>"), "<soap:Header>" + header + "</soap:Header>");
}

// The body holds what the authority knows of the manifest: its protocol, its processed events, or
// nothing. The code given here is the answer's own and comes before any cStat in the body, which
// matters to the tests that pick a cStat by its position.
std::string situation(int cStat, const std::string& body)
{
    return envelope("mdfeConsultaMDFResult", "MDFeConsulta",
                    "<retConsSitMDFe versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><tpAmb>2</tpAmb>"
                    "<verAplic>T</verAplic><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>Situação " +
                        std::to_string(cStat) + "</xMotivo><cUF>35</cUF>" + body + "</retConsSitMDFe>");
}

// The message of a recorded request.
std::string message_of(const test_support::recorded_request& r)
{
    // The opening tag is sought without its closing bracket because attributes may follow the
    // name; the message starts after the next ">" and runs to the end tag. For an event this is
    // plain XML, for an authorisation it is still packed.
    const auto start = r.body.find("<mdfeDadosMsg");
    const auto open = r.body.find('>', start) + 1;
    return r.body.substr(open, r.body.find("</mdfeDadosMsg>") - open);
}
// The signed document of an authorisation request, without the declaration the envelope drops.
std::string sent_document(const test_support::recorded_request& r)
{
    // Undone in the reverse order of the packing: the message text is base64 of gzip bytes. Use it
    // on authorisation requests; the event tests read message_of directly.
    return runtime::gzip_decompress(runtime::base64_decode(message_of(r)));
}
// Put back in front of a sent document when it is compared with an exported file, which does carry
// the declaration.
const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

class MDFeSend : public test_support::MDFeDatabaseTest {
protected:
    // What an operation may change: manifests 12 and 15 and the files of the folder.
    std::string estado()
    {
        // Null and empty both read as "-", so a column going from one to the other does not count
        // as a change. The coalesce also keeps the positions steady, since concat_ws skips nulls.
        // The names and sizes of the folder's files are added so that an XML saved from a refused
        // answer shows as well.
        const std::string colunas = "ind_status, coalesce(num_chave_mdfe, '-'), coalesce(nullif(num_protocolo_aut, ''), '-'),"
                                    " coalesce(nullif(num_protocolo_can, ''), '-'), coalesce(nullif(num_protocolo_enc, ''), '-'),"
                                    " coalesce(cod_situacao_mdfe::text, '-')";
        return row(12, colunas) + " " + row(15, colunas) + test_support::names_and_sizes(folder);
    }
    void SetUp() override
    {
        stand_ins = std::make_unique<test_support::fiscal_stand_ins>();
        MDFeDatabaseTest::SetUp();
        // Manifest 12 carries freight bill 1, unloaded in Curitiba; 15 is a copy of it with number 7.
        db->exec("insert into tab_tr_conhecimento_frete (seq_conhecimento, ind_status, cod_modelo_documento,"
                 " num_chave_cte, num_conhecimento, num_serie, val_receber) values (1, 'A', 58,"
                 " '35240311222333000181570010000001011000000010', 1, '1', 100)");
        db->exec("insert into tab_mdfe_ct (seq_mdfe, seq_conhecimento, cod_cidade_desc) values (12, 1, 4106902)");
        // The columns are filled by position, so the select must follow the table's column order.
        // Only the sequence (15) and the number (7) differ from manifest 12; the other number is
        // what gives the two manifests different access keys.
        db->exec("insert into tab_mdfe select 15, cod_empresa, ind_status, ind_modal, 7, num_serie, dta_emissao,"
                 " hra_emissao, cod_modelo_documento, cod_estado_ini, cod_estado_fim from tab_mdfe where seq_mdfe = 12");
        // The copy takes only the leading columns; weight, vehicle, cargo value and carrier type
        // are filled here, and the loading city, driver and freight bill below. Together they let
        // Valida(15) return an empty text.
        db->exec("update tab_mdfe set qtd_peso_bruto = 10, cod_veiculo = 10, ind_peso = '01', val_carga = 1,"
                 " ind_tipo_transportador = 'TAC' where seq_mdfe = 15");
        db->exec("insert into tab_mdfe_mun_car values (15, 3550308, 1)");
        db->exec("insert into tab_mdfe_condutor values (15, 500, 1)");
        db->exec("insert into tab_mdfe_ct values (15, 1, 4106902, null)");
        // Tests expect this name in nom_usuario_aut, nom_usuario_can and nom_usuario_enc after the
        // matching operation.
        DadosUsuario.NomUsuario = "Operadora";
        URLQRCodeMDFe = "https://qr.example";

        const std::string url = stand_ins->authority_url();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the library is pointed at it. The section name carries SP and 2, the
        // state and environment set below; an address under another section would not belong to
        // these settings.
        std::ofstream(folder / "servicos.ini") << "[MDFe_SP_2]\r\nAutorizacao=" << url << "/mdfe/autorizacao\r\n"
                                               << "Consulta=" << url << "/mdfe/consulta\r\nEvento=" << url
                                               << "/mdfe/evento\r\n";
        lib = TMDFeLib::Configure();
        lib->Emitente.Codigo = 1;
        lib->Emitente.CNPJ = "11222333000181";
        fiscal::settings& c = lib->ACBrMDFe.Configuracoes;
        c.Ambiente = fiscal::taHomologacao;
        c.UF = "SP";
        c.DadosPFX = stand_ins->client_pfx();
        c.Senha = stand_ins->client_pfx_password();
        lib->ACBrMDFe.ArquivoCA = stand_ins->ca_file();
        lib->ACBrMDFe.ArquivoServicos = folder / "servicos.ini";
    }
    void TearDown() override
    {
        // The library goes before the base class withdraws the default connection and closes the
        // database. The user data is global and would otherwise carry "Operadora" into a later
        // test of this executable.
        lib.reset();
        DadosUsuario = {};
        MDFeDatabaseTest::TearDown();
    }

    // The key manifest seq will carry (numbering it, as any loading does).
    std::string key_of(int seq)
    {
        // The manifest just loaded is read as item 0. Tests call this before queueing answers,
        // since an answer has to name the key that the later sending will compute; the two agree
        // because the number given at the first loading stays with the manifest.
        lib->Carrega(std::to_string(seq));
        return lib->ACBrMDFe.Manifestos.Items(0).Chave();
    }
    std::string row(int seq, const std::string& columns) const
    {
        // concat_ws leaves nulls out together with their separator, so "A|" means a second column
        // that is empty but not null. Where a test must see a null, it wraps the column in
        // coalesce. The value comes back as one text, compared whole.
        return db->scalar("select concat_ws('|', " + columns + ") from tab_mdfe where seq_mdfe = " +
                          std::to_string(seq));
    }
    // Manifest 12 sent and authorised with protocol 935000000000012; its key.
    std::string authorise_12()
    {
        const std::string key = key_of(12);
        stand_ins->answer("authority", "/mdfe/autorizacao",
                          {{200, authorisation(protocol(key, 100, "935000000000012", "2024-03-10T15:00:00-03:00"))}});
        EXPECT_TRUE(lib->Envia("12"));
        return key;
    }

    std::unique_ptr<test_support::fiscal_stand_ins> stand_ins;
    std::unique_ptr<TMDFeLib> lib;
};

// Valida reports a problem as its return text and an empty text means none. Manifest 12 has lost
// its driver and fails, yet its number 42 stands in the row while key and XML stay null: numbering
// happens with the loading, whatever the validation finds. Nothing goes to the authority in either
// case.
TEST_F(MDFeSend, ValidaNumbersAndWritesNothingElse)
{
    db->exec("delete from tab_mdfe_condutor where seq_mdfe = 12");
    EXPECT_EQ(lib->Valida(12), "Seq. 12: Nenhum condutor informado");
    EXPECT_EQ(row(12, "num_mdfe, ind_status, coalesce(xml_mdfe, 'null'), coalesce(num_chave_mdfe, 'null')"),
              "42|P|null|null");
    EXPECT_EQ(lib->Valida(15), "");
    EXPECT_TRUE(stand_ins->requests("authority").empty());
}

// Follows two manifests through one batch, one authorised and one rejected, then through export
// and a new query. The rejection is a recorded result and not a failure, so Envia still returns
// true.
TEST_F(MDFeSend, EnviaRecordsEachAnswerUnderItsOwnManifest)
{
    const std::string k12 = key_of(12), k15 = key_of(15);
    stand_ins->answer("authority", "/mdfe/autorizacao",
                      {{200, authorisation(protocol(k12, 100, "935000000000012", "2024-03-10T15:00:00-03:00"))},
                       {200, authorisation(protocol(k15, 204, "", "2024-03-10T15:00:01-03:00"))}});
    ASSERT_TRUE(lib->Envia("12,15"));
    // The stored time is the answer's 15:00:00 with the offset dropped, and the code and reason
    // are the protocol's 100, not the 104 of the answer around it.
    EXPECT_EQ(row(12, "ind_status, cod_situacao_mdfe, des_situacao_mdfe, num_chave_mdfe, num_protocolo_aut,"
                      " dta_autorizacao, nom_usuario_aut, ind_ambiente, ind_emissao"),
              "A|100|Motivo 100|" + k12 + "|935000000000012|2024-03-10 15:00:00|Operadora|2|1");
    // A rejected manifest gets "R" and its code, and keeps the key it was sent with. The time of
    // the rejection goes into dta_autorizacao too, one second after that of manifest 12.
    EXPECT_EQ(row(15, "ind_status, cod_situacao_mdfe, num_chave_mdfe, coalesce(dta_autorizacao::text, 'null')"),
              "R|204|" + k15 + "|2024-03-10 15:00:01");
    EXPECT_EQ(row(12, "qr_cod_mdfe"), "https://qr.example/mdfe/qrCode?chMDFe=" + k12 + "&tpAmb=2");

    // Stored through the LATIN1 database, the signed document comes back as it was sent.
    const auto r = stand_ins->requests("authority");
    // Fatal, because both requests are indexed below: one request for each manifest.
    ASSERT_EQ(r.size(), 2u);
    const std::string sent = sent_document(r[0]);
    // The accented name must leave as UTF-8 although the database holds LATIN1. The comparison
    // with the exported file further down then shows that the trip through the database changed no
    // byte, which matters because a changed byte would break the signature.
    EXPECT_NE(sent.find("João Condutor"), std::string::npos);
    EXPECT_TRUE(fiscal::verify_xml(sent, "infMDFe").valid);
    // The files come in the order 12, 15 although 15 was asked first, and the sequence 99, which
    // has no manifest, is passed over without an error.
    const auto files = lib->GeraXML("15,12,99", folder.string());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], (folder / ("MDFe" + k12 + ".xml")).string());
    EXPECT_EQ(runtime::read_file_bytes(files[0]), declaration + sent);
    EXPECT_EQ(runtime::read_file_bytes(files[1]), declaration + sent_document(r[1]));

    // The rejected one asked again: pending, key and XML cleared, no code, no dates.
    stand_ins->answer("authority", "/mdfe/consulta", {{200, situation(204, "")}});
    // The query finds no such manifest at the authority, so a rejected one goes back to where it
    // can be sent again. The returned code is 0, not the 204 of the answer.
    const TInfoMDFe info = lib->Consulta(15);
    EXPECT_EQ(info.Status, "P");
    EXPECT_EQ(info.CodSituacao, 0);
    // Four separators between "P" and "null" enclose three empty columns. As concat_ws drops
    // nulls, this shows that code, key and XML are stored as empty texts, while the date is a true
    // null. The QR address is written again with no key in it.
    EXPECT_EQ(row(15, "ind_status, cod_situacao_mdfe, num_chave_mdfe, coalesce(xml_mdfe, 'null'),"
                      " coalesce(dta_autorizacao::text, 'null'), qr_cod_mdfe"),
              "P||||null|https://qr.example/mdfe/qrCode?chMDFe=&tpAmb=2");
}

// The first manifest's answer is kept when the second exchange fails.
TEST_F(MDFeSend, EnviaRecordsWhatWasAnsweredBeforeAFailure)
{
    // Only manifest 12 needs a key here, since the second answer is an HTTP 500 that names nobody.
    // The failure comes out as service_error after the first result was already stored; a batch
    // written only at its end would lose an authorisation that the authority has registered.
    const std::string k12 = key_of(12);
    stand_ins->answer("authority", "/mdfe/autorizacao",
                      {{200, authorisation(protocol(k12, 100, "935000000000012", "2024-03-10T15:00:00-03:00"))},
                       {500, "falha", "text/plain"}});
    EXPECT_THROW(lib->Envia("12,15"), fiscal::service_error);
    EXPECT_EQ(row(12, "ind_status, num_protocolo_aut"), "A|935000000000012");
    EXPECT_EQ(row(15, "ind_status, coalesce(xml_mdfe, 'null')"), "P|null");
}

// An answer that says nothing stops the batch; what was answered before it is kept. Only a
// protocol of the manifest's own authorises it.
TEST_F(MDFeSend, EnviaKeepsWhatWasAnsweredBeforeAnEmptyAnswer)
{
    const std::string k12 = key_of(12);
    // Builds an answer with no protocol in it, holding just the status elements given. With an
    // empty text not even a code remains.
    const auto whole = [](const std::string& status) {
        return envelope("mdfeRecepcaoResult", "MDFeRecepcaoSinc",
                        "<retMDFe versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><tpAmb>2</tpAmb>" +
                            status + "</retMDFe>");
    };
    // An answer without a code makes Envia return false instead of throwing, so the caller can
    // tell it from a refused exchange. Manifest 15 keeps "P" and no XML.
    stand_ins->answer("authority", "/mdfe/autorizacao",
                      {{200, authorisation(protocol(k12, 100, "935000000000012", "2024-03-10T15:00:00-03:00"))},
                       {200, whole("")}});
    EXPECT_FALSE(lib->Envia("12,15"));
    EXPECT_EQ(row(12, "ind_status, num_chave_mdfe, num_protocolo_aut"), "A|" + k12 + "|935000000000012");
    EXPECT_EQ(row(15, "ind_status, coalesce(xml_mdfe, 'null')"), "P|null");

    // The code 100 now stands in the answer itself, still without a protocol. Envia returns true
    // and the code is stored, but the status stays "P" and no protocol number appears: the words
    // of the outer answer do not authorise.
    stand_ins->answer("authority", "/mdfe/autorizacao",
                      {{200, whole("<cStat>100</cStat><xMotivo>Autorizado o uso do MDF-e</xMotivo>")}});
    EXPECT_TRUE(lib->Envia("15"));
    EXPECT_EQ(row(15, "ind_status, cod_situacao_mdfe, coalesce(nullif(num_protocolo_aut, ''), '-')"), "P|100|-");
}

// A stored key names a file only when it is 44 digits.
TEST_F(MDFeSend, GeraXMLTakesFileNamesOnlyFromAccessKeys)
{
    // The first value is a relative path that would lead out of the export folder if it were
    // joined to it. The second is made of digits alone but has 43 of them, one short, so a test
    // for digits without the length would let it through.
    for (const std::string key : {"../../../../../../tmp/mdfe_fora", "3524031122233300018158001000000042100000004"}) {
        SCOPED_TRACE(key);
        // Key and XML are both stored, as for a manifest already sent, so the file name would come
        // from this column.
        db->exec("update tab_mdfe set num_chave_mdfe = '" + key + "', xml_mdfe = '<MDFe/>' where seq_mdfe = 12");
        const fs::path out = folder / "saida";
        fs::create_directories(out);
        try {
            lib->GeraXML("12", out.string());
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("Chave de acesso inválida para o nome do arquivo"), std::string::npos)
                << e.what();
        }
        // The error alone is not enough: the check of the name has to come before any file is
        // created in the folder.
        EXPECT_TRUE(fs::is_empty(out));
    }
}

// Text that LATIN1 cannot hold must be found before anything is sent. Were it found only when
// storing, the authority would hold a document or event that the ERP could not record.
TEST_F(MDFeSend, CharactersTheDatabaseLacksAreRefusedBeforeSending)
{
    // The program version goes into the manifest's XML, so this puts one character there that
    // LATIN1 lacks. The expected error lists just that character and names the manifest.
    lib->SoftVersion = "1.0 \xE2\x80\x93 teste";  // an en dash
    try {
        lib->Envia("12");
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "Seq. 12: O manifesto tem caracteres que o banco de dados não guarda: \xE2\x80\x93");
    }
    EXPECT_TRUE(stand_ins->requests("authority").empty());
    EXPECT_EQ(row(12, "ind_status, coalesce(xml_mdfe, 'null')"), "P|null");

    // A reason the database cannot keep is refused before the authority registers the event.
    db->exec("update tab_mdfe set num_chave_mdfe = '35240311222333000181580010000000071000000153',"
             " num_protocolo_aut = '935000000000015', ind_status = 'A' where seq_mdfe = 15");
    const TDateTime quando = EncodeDateTime(2024, 3, 11, 9, 0, 0, 0);
    const std::string euro = "Viagem de 10 \xE2\x82\xAC desfeita";
    // Taken after the row was made to look authorised, so the comparison below covers only what
    // Cancela and Encerra do.
    const std::string antes = row(15, "ind_status, num_protocolo_can, num_protocolo_enc, des_motivo_can");
    // Pairs each call with its own error, as the two messages name different reasons. The calls
    // capture locals by reference and run only inside this test.
    const struct {
        const char* caso;
        std::function<void()> chama;
        std::string erro;
    } motivos[] = {
        {"cancellation", [&] { lib->Cancela(15, quando, euro); },
         "O motivo do cancelamento tem caracteres que o banco de dados não guarda: \xE2\x82\xAC"},
        {"closing", [&] { lib->Encerra(15, 4106902, quando, euro); },
         "O motivo do encerramento tem caracteres que o banco de dados não guarda: \xE2\x82\xAC"},
    };
    for (const auto& m : motivos) {
        SCOPED_TRACE(m.caso);
        try {
            m.chama();
            ADD_FAILURE();
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), m.erro);
        }
        // The record is still empty from the whole test, since the earlier Envia sent nothing
        // either.
        EXPECT_TRUE(stand_ins->requests("authority").empty());
        EXPECT_EQ(row(15, "ind_status, num_protocolo_can, num_protocolo_enc, des_motivo_can"), antes);
    }
}

// Takes one manifest through three queries and checks where protocol and date come from in each,
// then tries one that cannot be asked at all. The steps build on one another: each starts from the
// row the previous one left.
TEST_F(MDFeSend, ConsultaTakesItsDatesFromEventsOrTheAnswer)
{
    const std::string key = authorise_12();
    // Kept to show that a query which changes status and dates leaves the signed XML as it was.
    const std::string xml = row(12, "xml_mdfe");
    // Closed without its closing event: the answer's own protocol and time.
    stand_ins->answer("authority", "/mdfe/consulta",
                      {{200, situation(132, protocol(key, 100, "935000000000099", "2024-03-12T08:00:00-03:00"))}});
    // Code 132 with no event in the answer: the closing takes number ...099 and 08:00 from the
    // protocol beside it. That number is made different from the authorisation's ...012 so that
    // the source of the value can be seen.
    TInfoMDFe info = lib->Consulta(12);
    EXPECT_EQ(info.Status, "F");
    EXPECT_EQ(info.ProtEnc, "935000000000099");
    EXPECT_DOUBLE_EQ(info.DataEnc, EncodeDateTime(2024, 3, 12, 8, 0, 0, 0));
    EXPECT_EQ(row(12, "ind_status, cod_situacao_mdfe, num_protocolo_enc, dta_encerramento, nom_usuario_enc"),
              "F|132|935000000000099|2024-03-12 08:00:00|Operadora");
    EXPECT_EQ(row(12, "xml_mdfe"), xml);

    // A cancellation event.
    stand_ins->answer("authority", "/mdfe/consulta",
                      {{200, situation(101, protocol(key, 100, "935000000000012", "2024-03-10T15:00:00-03:00") +
                                                "<procEventoMDFe versao=\"3.00\">" +
                                                event_answer(key, "110111", 135, "935000000000077",
                                                             "2024-03-11T10:00:00-03:00") +
                                                "</procEventoMDFe>")}});
    // Now the answer holds both a protocol (...012, 15:00) and an event (...077, 10:00 the next
    // day). The cancellation columns take the event's values, while num_protocolo_aut stays with
    // the authorisation's.
    info = lib->Consulta(12);
    EXPECT_EQ(info.Status, "C");
    EXPECT_EQ(info.ProtCan, "935000000000077");
    EXPECT_EQ(row(12, "ind_status, num_protocolo_can, dta_cancelamento, nom_usuario_can, num_protocolo_aut"),
              "C|935000000000077|2024-03-11 10:00:00|Operadora|935000000000012");

    // An answer that cannot place a cancelled manifest leaves it as stored (mend).
    stand_ins->answer("authority", "/mdfe/consulta", {{200, situation(217, "")}});
    // The returned structure and the row part ways here: the caller is told 217 and its reason,
    // but the stored status, code, key and XML stay those of the cancellation. Clearing them, as
    // is done for the rejected manifest in an earlier test, would lose the record of a registered
    // document.
    const std::string before = row(12, "ind_status, num_chave_mdfe, xml_mdfe, cod_situacao_mdfe, des_situacao_mdfe");
    info = lib->Consulta(12);
    EXPECT_EQ(info.Status, "C");
    EXPECT_EQ(info.CodSituacao, 217);
    EXPECT_EQ(info.DesSituacao, "Situação 217");
    EXPECT_EQ(info.Chave, key);
    EXPECT_EQ(row(12, "ind_status, num_chave_mdfe, xml_mdfe, cod_situacao_mdfe, des_situacao_mdfe"), before);

    // No key and nothing to build one from: the loading's error, nothing asked.
    const auto asked = stand_ins->requests("authority").size();
    // Manifest 15 has no stored key, so the query must load it to form one, and the loading fails
    // without a driver.
    db->exec("delete from tab_mdfe_condutor where seq_mdfe = 15");
    try {
        lib->Consulta(15);
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Seq. 15: Nenhum condutor informado");
    }
    EXPECT_EQ(stand_ins->requests("authority").size(), asked);
}

// Shows what an event writes when it is accepted and that a refusal writes nothing, first for
// closing manifest 12 and then for cancelling 15. The refusals come as exceptions whose text joins
// the answer's code and reason.
TEST_F(MDFeSend, CancelaAndEncerraRecordOnlyWhatTheAuthorityRegistered)
{
    const std::string key = authorise_12();
    // Manifest 15 was not sent, so key, protocol and status are written by hand to make it look
    // authorised. The same literal key must be used in the answers queued for it.
    const std::string k15 = "35240311222333000181580010000000071000000153";
    db->exec("update tab_mdfe set num_chave_mdfe = '" + k15 + "', num_protocolo_aut = '935000000000015',"
             " ind_status = 'A' where seq_mdfe = 15");

    // A refused closing raises and leaves the manifest authorised (mend).
    stand_ins->answer("authority", "/mdfe/evento", {{200, event(key, "110112", 631, "")}});
    try {
        lib->Encerra(12, 4106902, EncodeDateTime(2024, 3, 11, 9, 0, 0, 0), "Fim da viagem");
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Evento rejeitado: 631 - Evento 631");
    }
    // The trailing separator shows an empty closing protocol beside the status that was kept.
    EXPECT_EQ(row(12, "ind_status, num_protocolo_enc"), "A|");
    const int primeiro_lote = lib->ACBrMDFe.UltimoLoteEvento;

    stand_ins->answer("authority", "/mdfe/evento", {{200, event(key, "110112", 135, "935000000000200")}});
    lib->Encerra(12, 4106902, EncodeDateTime(2024, 3, 11, 9, 0, 0, 0), "Fim da viagem");
    // The status code becomes 132, the code of a closed manifest, while the event itself answered
    // 135; only the reason is the event's. The date is the 09:30 of the answer and not the 09:00
    // passed in, and city and reason come from the arguments.
    EXPECT_EQ(row(12, "ind_status, cod_situacao_mdfe, des_situacao_mdfe, num_protocolo_enc, dta_encerramento,"
                      " nom_usuario_enc, cod_cidade_enc, des_motivo_enc"),
              "F|132|Evento 135|935000000000200|2024-03-11 09:30:00|Operadora|4106902|Fim da viagem");
    // Two closings on one day: one batch number, the whole days of the local date.
    const int lote = lib->ACBrMDFe.UltimoLoteEvento;
    EXPECT_EQ(lote, primeiro_lote);
    EXPECT_EQ(lote, static_cast<int>(Trunc(Now())));
    auto r = stand_ins->requests("authority");
    const std::string closing = message_of(r.back());
    // The state code 41 is the first two digits of the city code 4106902, so the caller gives only
    // the city. The protocol in the request is that of the authorisation, which the closing refers
    // to, not the one it will receive.
    EXPECT_NE(closing.find("<cUF>41</cUF><cMun>4106902</cMun>"), std::string::npos) << closing;
    EXPECT_NE(closing.find("<nProt>935000000000012</nProt>"), std::string::npos);
    EXPECT_TRUE(fiscal::verify_xml(closing, "infEvento").valid);

    // A cancellation answered with a protocol: "C" and 101 whatever code it carried.
    stand_ins->answer("authority", "/mdfe/evento", {{200, event(k15, "110111", 155, "935000000000300")}});
    lib->Cancela(15, EncodeDateTime(2024, 3, 11, 9, 0, 0, 0), "Viagem desfeita");
    // The answer carried 155, yet the row gets 101. What decides is that a protocol came with the
    // answer; the reason text is still the event's own.
    EXPECT_EQ(row(15, "ind_status, cod_situacao_mdfe, des_situacao_mdfe, num_protocolo_can, dta_cancelamento,"
                      " nom_usuario_can, des_motivo_can"),
              "C|101|Evento 155|935000000000300|2024-03-11 09:30:00|Operadora|Viagem desfeita");
    EXPECT_EQ(lib->ACBrMDFe.UltimoLoteEvento, lote);
    r = stand_ins->requests("authority");
    EXPECT_NE(r.back().body.find("<xJust>Viagem desfeita</xJust>"), std::string::npos);

    // Refused: nothing changes.
    stand_ins->answer("authority", "/mdfe/evento", {{200, event(k15, "110111", 218, "")}});
    // Read again at this point because the row now holds the first cancellation, whose protocol
    // ...300 must survive the second attempt.
    const std::string before = row(15, "ind_status, num_protocolo_can, des_situacao_mdfe");
    EXPECT_THROW(lib->Cancela(15, EncodeDateTime(2024, 3, 11, 9, 0, 0, 0), "Outra vez"), std::runtime_error);
    EXPECT_EQ(row(15, "ind_status, num_protocolo_can, des_situacao_mdfe"), before);
}

// A cancellation or closing takes only the answer to its own event of its own manifest; any other
// is refused with nothing recorded, for the manifest sent or the one the answer names.
TEST_F(MDFeSend, CancelaAndEncerraTakeOnlyTheAnswerToTheirOwnEvent)
{
    // Manifest 12 is really sent and 15 is dressed up as authorised, so that two valid keys are at
    // hand and an answer can name the wrong one of them.
    const std::string k12 = authorise_12();
    const std::string k15 = "35240311222333000181580010000000071000000153";
    db->exec("update tab_mdfe set num_chave_mdfe = '" + k15 + "', num_protocolo_aut = '935000000000015',"
             " ind_status = 'A' where seq_mdfe = 15");
    // Hides the fixture's function of the same name within this test: here the files do not
    // matter, only the status and the two event protocols of both manifests.
    const auto estado = [this] {
        const std::string colunas = "ind_status, coalesce(nullif(num_protocolo_can, ''), '-'),"
                                    " coalesce(nullif(num_protocolo_enc, ''), '-')";
        return row(12, colunas) + " " + row(15, colunas);
    };
    const std::string antes = estado();
    // Fixing the starting text guards against comparing two equally wrong states later: both
    // manifests must be authorised, with no event on either.
    ASSERT_EQ(antes, "A|-|- A|-|-");
    const TDateTime quando = EncodeDateTime(2024, 3, 11, 9, 0, 0, 0);
    // Each row gives the operation, the answer it gets and a piece of the error it must raise.
    // Manifest and event type are crossed one at a time: the right type for the other key, then
    // the right key for the other type, so that checking just one of the two would not be enough.
    const struct {
        const char* caso;
        bool encerra;  // closing manifest 12, else cancelling manifest 15
        std::string resposta;
        std::string erro;
    } casos[] = {
        {"cancellation answered for manifest 12", false, event(k12, "110111", 135, "935000000000300"),
         "ao evento 110111 do documento " + k15 + " com a resposta de outro documento (" + k12 + ")"},
        {"closing answered for manifest 15", true, event(k15, "110112", 135, "935000000000200"),
         "ao evento 110112 do documento " + k12 + " com a resposta de outro documento (" + k15 + ")"},
        {"closing answered as a cancellation", true, event(k12, "110111", 135, "935000000000200"),
         "ao evento 110112 do documento " + k12 + " com a resposta de outro evento (110111)"},
        {"cancellation answered as a closing", false, event(k15, "110112", 135, "935000000000300"),
         "ao evento 110111 do documento " + k15 + " com a resposta de outro evento (110112)"},
        {"a protocol naming no manifest", true, event("", "110112", 135, "935000000000200"),
         "com um protocolo que não nomeia o documento e o evento"},
        // The header is never read: the body's refusal is the answer.
        {"cancellation registered in the header, refused in the body", false,
         with_header(event(k15, "110111", 573, ""), event_answer(k15, "110111", 135, "935000000000300",
                                                                 "2024-03-11T09:30:00-03:00")),
         "Evento rejeitado: 573 - Evento 573"},
        {"closing registered in the header, refused in the body", true,
         with_header(event(k12, "110112", 631, ""), event_answer(k12, "110112", 135, "935000000000200",
                                                                 "2024-03-11T09:30:00-03:00")),
         "Evento rejeitado: 631 - Evento 631"},
        // Its own registration followed by its own refusal answers twice: neither is taken.
        {"cancellation registered, then refused", false,
         envelope("mdfeRecepcaoEventoResult", "MDFeRecepcaoEvento",
                  event_answer(k15, "110111", 135, "935000000000300", "2024-03-11T09:30:00-03:00") +
                      event_answer(k15, "110111", 573, "", "2024-03-11T09:30:01-03:00")),
         "com 2 respostas retEventoMDFe a um só pedido"},
        {"closing registered, then refused", true,
         envelope("mdfeRecepcaoEventoResult", "MDFeRecepcaoEvento",
                  event_answer(k12, "110112", 135, "935000000000200", "2024-03-11T09:30:00-03:00") +
                      event_answer(k12, "110112", 631, "", "2024-03-11T09:30:01-03:00")),
         "com 2 respostas retEventoMDFe a um só pedido"},
    };
    // The rows can share one database because a refusal leaves nothing behind; a row that did
    // record something would also upset those after it.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        stand_ins->answer("authority", "/mdfe/evento", {{200, c.resposta}});
        try {
            if (c.encerra)
                lib->Encerra(12, 4106902, quando, "Fim da viagem");
            else
                lib->Cancela(15, quando, "Viagem desfeita");
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            // Only a piece is compared, since the message begins with more than the table gives.
            // The whole text is shown when it does not match.
            EXPECT_NE(std::string(e.what()).find(c.erro), std::string::npos) << e.what();
        }
        // Both manifests are looked at, because an answer that names the other key could be
        // recorded under the one sent or under the one named.
        EXPECT_EQ(estado(), antes);
    }
    // A closing of a file alone says what was refused, not a protocol of another manifest.
    const fs::path file = folder / "avulso.xml";
    // EncerraAvulso works from a file, so the stored XML of manifest 12 is written out for it.
    runtime::write_file_bytes(file, row(12, "xml_mdfe"));
    stand_ins->answer("authority", "/mdfe/evento", {{200, event(k15, "110112", 135, "935000000000400")}});
    // This operation hands its errors back as text instead of throwing, so the refusal is sought
    // in the return value.
    const std::string texto = lib->EncerraAvulso(file.string(), k12, "935000000000012", 4106902, quando, "Fim");
    EXPECT_NE(texto.find("com a resposta de outro documento (" + k15 + ")"), std::string::npos) << texto;
    EXPECT_EQ(estado(), antes);
}

// Whatever a lying server shapes around a manifest's own answer (a SOAP fault beside it in an
// HTTP 200 answer or hidden by a DTD, an envelope of no SOAP namespace, text beside the result,
// a protocol number that is no 15 digits), nothing is authorised, cancelled or closed, and the
// error names what was wrong.
TEST_F(MDFeSend, NothingIsTakenFromAnAnswerALyingServerShapes)
{
    namespace lying = test_support::lying;
    // The code in this text is the SOAP 1.2 one, as envelope() writes a 1.2 envelope and the fault
    // is put in to match.
    const std::string falha = "falha SOAP: Lote em processamento (código soap:Receiver)";
    const std::string fora = "Resposta do serviço sem o envelope SOAP";
    const std::string k12 = key_of(12);
    const std::string autorizado = authorisation(protocol(k12, 100, "935000000000012", "2024-03-10T15:00:00-03:00"));
    // Manifest 12 has been loaded but not sent. The answers below carry its own key and a code of
    // 100, so nothing but the damage done to them keeps the row in this state.
    const std::string pendente = row(12, "ind_status, coalesce(num_chave_mdfe, '-'), coalesce(num_protocolo_aut, '-')");
    const std::string dtd = "Resposta do serviço com a declaração de tipo de documento <!DOCTYPE soap:Envelope>";
    const std::string nao_e = " não é um protocolo de 15 dígitos";
    struct envio {
        std::string resposta, erro;
    };
    // One valid authorisation, damaged in a different way in each row. The fault is tried before
    // and after the result, so a reader that stops at the first child of the body would pass one
    // and fail the other.
    std::vector<envio> envios = {
        {lying::with_fault(autorizado, "Lote em processamento"), falha},
        {lying::with_fault(autorizado, "Lote em processamento", false), falha},
        {lying::with_hidden_fault(autorizado, "Lote em processamento"), dtd},
        {lying::in_another_namespace(autorizado), fora},
        {lying::with_text(autorizado, "100"), "Resposta do serviço com o texto \"100\" fora do lugar no corpo SOAP"},
        {lying::with_protocol(autorizado, " "), "nProt em branco em infProt do documento " + k12},
    };
    // The expected piece starts with the closing quote of the number: the message cites the false
    // value first, and leaving it out lets one text serve all of them.
    for (const std::string& nProt : lying::false_protocols())
        envios.push_back({lying::with_protocol(autorizado, nProt), "\" em infProt do documento " + k12 + nao_e});
    for (const auto& c : envios) {
        SCOPED_TRACE(c.resposta);
        stand_ins->answer("authority", "/mdfe/autorizacao", {{200, c.resposta}});
        try {
            lib->Envia("12");
            ADD_FAILURE() << "no error";
        } catch (const fiscal::service_error& e) {
            // Only service_error is caught. An exception of another type leaves the loop and fails
            // the test, so the kind of error is checked along with its words.
            EXPECT_NE(std::string(e.what()).find(c.erro), std::string::npos) << e.what();
        }
        EXPECT_EQ(row(12, "ind_status, coalesce(num_chave_mdfe, '-'), coalesce(num_protocolo_aut, '-')"), pendente);
    }

    // Queues a whole answer on the same path in place of the last damaged one, which would
    // otherwise be given again. From here manifest 12 is authorised and events can be tried on it.
    authorise_12();
    const std::string k15 = "35240311222333000181580010000000071000000153";
    db->exec("update tab_mdfe set num_chave_mdfe = '" + k15 + "', num_protocolo_aut = '935000000000015',"
             " ind_status = 'A' where seq_mdfe = 15");
    const auto estado = [this] {
        const std::string colunas = "ind_status, coalesce(nullif(num_protocolo_aut, ''), '-'),"
                                    " coalesce(nullif(num_protocolo_can, ''), '-'), coalesce(nullif(num_protocolo_enc, ''), '-')";
        return row(12, colunas) + " " + row(15, colunas);
    };
    const std::string antes = estado();
    ASSERT_EQ(antes, "A|935000000000012|-|- A|935000000000015|-|-");
    const std::string encerrado = event(k12, "110112", 135, "935000000000200");
    const std::string cancelado = event(k15, "110111", 135, "935000000000300");
    // Holds two protocol numbers, ...012 for the authorisation and ...200 for the closing.
    // with_protocol changes both, and the expected refusals name infProt, the group of the first.
    const std::string situacao_encerrada =
        situation(132, protocol(k12, 100, "935000000000012", "2024-03-10T15:00:00-03:00") +
                           "<procEventoMDFe versao=\"3.00\">" +
                           event_answer(k12, "110112", 135, "935000000000200", "2024-03-11T10:00:00-03:00") +
                           "</procEventoMDFe>");
    // The value chooses two things below, which have to agree: the path where the answer is queued
    // and the method that is called.
    enum { encerra, cancela, consulta };
    struct caso {
        std::string caso;
        int operacao;
        std::string resposta, erro;
    };
    std::vector<caso> casos = {
        {"a fault before the closing", encerra, lying::with_fault(encerrado, "Lote em processamento"), falha},
        {"a fault a DTD hides before the closing", encerra, lying::with_hidden_fault(encerrado, "Lote em processamento"),
         dtd},
        {"a fault a DTD hides before the cancellation", cancela,
         lying::with_hidden_fault(cancelado, "Lote em processamento"), dtd},
        {"text in the envelope of the closing", encerra, lying::with_text(encerrado, "135", false),
         "Resposta do serviço com o texto \"135\" fora do lugar no envelope SOAP"},
        {"a fault after the closing", encerra, lying::with_fault(encerrado, "Lote em processamento", false), falha},
        {"a closing in another namespace", encerra, lying::in_another_namespace(encerrado), fora},
        {"a closing with a blank protocol", encerra, lying::with_protocol(encerrado, " "),
         "nProt em branco em infEvento do documento " + k12},
        {"a fault before the cancellation", cancela, lying::with_fault(cancelado, "Lote em processamento"), falha},
        {"a cancellation in another namespace", cancela, lying::in_another_namespace(cancelado), fora},
        {"a cancellation with an empty protocol", cancela, lying::with_protocol(cancelado, ""),
         "nProt em branco em infEvento do documento " + k15},
        {"a fault beside the closed situation", consulta, lying::with_fault(situacao_encerrada, "Lote em processamento", false),
         falha},
        {"a closed situation in another namespace", consulta, lying::in_another_namespace(situacao_encerrada), fora},
        {"a closed situation with blank protocols", consulta, lying::with_protocol(situacao_encerrada, " "),
         "nProt em branco em infProt do documento " + k12},
    };
    // Adds a closing, a cancellation and a query for each false number. The refusal must name the
    // group and the document of its own operation: infEvento with manifest 12 or 15 for the
    // events, infProt with 12 for the query.
    for (const std::string& nProt : lying::false_protocols()) {
        const std::string com = " with the protocol \"" + nProt + "\"";
        casos.push_back({"a closing" + com, encerra, lying::with_protocol(encerrado, nProt),
                         "\" em infEvento do documento " + k12 + nao_e});
        casos.push_back({"a cancellation" + com, cancela, lying::with_protocol(cancelado, nProt),
                         "\" em infEvento do documento " + k15 + nao_e});
        casos.push_back({"a closed situation" + com, consulta, lying::with_protocol(situacao_encerrada, nProt),
                         "\" em infProt do documento " + k12 + nao_e});
    }
    const TDateTime quando = EncodeDateTime(2024, 3, 11, 9, 0, 0, 0);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // The query has a path of its own, while closing and cancellation share the event path. An
        // answer queued on the wrong path would leave the operation with an answer from an earlier
        // row.
        stand_ins->answer("authority", c.operacao == consulta ? "/mdfe/consulta" : "/mdfe/evento", {{200, c.resposta}});
        try {
            if (c.operacao == encerra)
                lib->Encerra(12, 4106902, quando, "Fim da viagem");
            else if (c.operacao == cancela)
                lib->Cancela(15, quando, "Viagem desfeita");
            else
                lib->Consulta(12);
            ADD_FAILURE() << "no error";
        } catch (const fiscal::service_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.erro), std::string::npos) << e.what();
        }
        // Checked after each row, so that SCOPED_TRACE names the lie that got something recorded.
        EXPECT_EQ(estado(), antes);
    }
    // A closing of a file alone says what was wrong, never a blank protocol.
    const fs::path file = folder / "avulso.xml";
    runtime::write_file_bytes(file, row(12, "xml_mdfe"));
    // The answer is accepted in all but the number. Without the check the returned text would
    // announce a closing and then give a blank where the protocol belongs.
    stand_ins->answer("authority", "/mdfe/evento", {{200, lying::with_protocol(encerrado, " ")}});
    const std::string texto = lib->EncerraAvulso(file.string(), k12, "935000000000012", 4106902, quando, "Fim");
    EXPECT_NE(texto.find("nProt em branco"), std::string::npos) << texto;
    for (const std::string& nProt : lying::false_protocols()) {
        stand_ins->answer("authority", "/mdfe/evento", {{200, lying::with_protocol(encerrado, nProt)}});
        const std::string recusado = lib->EncerraAvulso(file.string(), k12, "935000000000012", 4106902, quando, "Fim");
        EXPECT_NE(recusado.find("\" em infEvento do documento " + k12 + nao_e), std::string::npos) << recusado;
    }
    stand_ins->answer("authority", "/mdfe/evento", {{200, lying::with_fault(encerrado, "Lote em processamento")}});
    const std::string falhou = lib->EncerraAvulso(file.string(), k12, "935000000000012", 4106902, quando, "Fim");
    EXPECT_NE(falhou.find(falha), std::string::npos) << falhou;
}

// Whatever a lying server does to one field of a group of an operation's own answer (gives it
// twice, the second time with another value; puts an element inside it; sets text beside it) or
// beside the answer in its result, no operation takes the answer: nothing is authorised,
// cancelled, closed or saved, a closing of a file alone gives no protocol, and the error names
// the field and its group. The same answers with their fields written with comments, CDATA
// sections, character references or blanks around them are taken as the plain ones.
TEST_F(MDFeSend, NoOperationTakesAGroupThatGivesAFieldTwiceOrMarkupInsideOne)
{
    namespace lying = test_support::lying;
    // Manifest 12 is authorised so that it can be closed, cancelled and queried; 15 is only
    // loaded, so that it can still be sent.
    const std::string k12 = authorise_12();
    const std::string k15 = key_of(15);
    const fs::path file = folder / "avulso.xml";
    // Written before the snapshot, because the fixture's estado() lists the files of this folder
    // and would otherwise report this one as a change.
    runtime::write_file_bytes(file, row(12, "xml_mdfe"));
    const std::string antes = estado();
    const TDateTime quando = EncodeDateTime(2024, 3, 11, 9, 0, 0, 0);
    const std::string autorizado = authorisation(protocol(k15, 100, "935000000000015", "2024-03-10T15:00:00-03:00"));
    const std::string encerrado = event(k12, "110112", 135, "935000000000200");
    // A second value of the field's own form, so that only its being given twice refuses it.
    const auto outro = [&](const std::string& campo) -> std::string {
        if (campo == "cStat") return "539";
        if (campo == "nProt") return "999999999999999";
        if (campo == "chMDFe") return "35240311222333000181580010000000991000000990";
        if (campo == "tpEvento") return "110114";
        if (campo == "xMotivo") return "Rejeição";
        return "2024-03-12T00:00:00-03:00";
    };
    using campo = lying::answer_field_at;
    // The fields of an event answer, each present once, hence occurrence 0. The key's own row has
    // an empty document: when the key itself is in doubt the refusal cannot name the document by
    // it, whereas the other fields are reported with it.
    const auto do_evento = [&](const std::string& chave) {
        return std::vector<campo>{{"cStat", 0, "infEvento", chave},  {"xMotivo", 0, "infEvento", chave},
                                  {"chMDFe", 0, "infEvento", ""},     {"tpEvento", 0, "infEvento", chave},
                                  {"nProt", 0, "infEvento", chave},   {"dhRegEvento", 0, "infEvento", chave}};
    };
    struct operacao {
        std::string nome;
        fiscal::service_kind servico;
        std::string caminho, resposta;
        std::function<void()> chama;  // raises when the answer is refused
        std::vector<campo> campos;
    };
    // Occurrences follow the order in the XML. In Envia's answer cStat 0 is the 104 of retMDFe and
    // -1 the 100 of infProt. The query's answer has three: 0 in retConsSitMDFe, 1 in infProt, -1
    // in infEvento. A field added to the builders above can shift these positions.
    const std::vector<operacao> operacoes = {
        {"Envia", fiscal::service_kind::authorisation, "/mdfe/autorizacao", autorizado, [&] { lib->Envia("15"); },
         {{"cStat", 0, "retMDFe", ""}, {"xMotivo", 0, "retMDFe", ""}, {"chMDFe", 0, "infProt", ""},
          {"nProt", 0, "infProt", k15}, {"cStat", -1, "infProt", k15}, {"xMotivo", -1, "infProt", k15},
          {"dhRecbto", 0, "infProt", k15}}},
        {"Consulta", fiscal::service_kind::situation, "/mdfe/consulta",
         situation(132, protocol(k12, 100, "935000000000012", "2024-03-10T15:00:00-03:00") +
                            "<procEventoMDFe versao=\"3.00\">" +
                            event_answer(k12, "110112", 135, "935000000000200", "2024-03-11T10:00:00-03:00") +
                            "</procEventoMDFe>"),
         [&] { lib->Consulta(12); },
         {{"cStat", 0, "retConsSitMDFe", ""}, {"xMotivo", 0, "retConsSitMDFe", ""}, {"chMDFe", 0, "infProt", ""},
          {"nProt", 0, "infProt", k12}, {"cStat", 1, "infProt", k12}, {"dhRecbto", 0, "infProt", k12},
          {"cStat", -1, "infEvento", k12}, {"nProt", -1, "infEvento", k12}, {"chMDFe", -1, "infEvento", ""},
          {"tpEvento", 0, "infEvento", k12}, {"dhRegEvento", 0, "infEvento", k12}}},
        {"Cancela", fiscal::service_kind::event, "/mdfe/evento", event(k12, "110111", 135, "935000000000300"),
         [&] { lib->Cancela(12, quando, "Viagem desfeita"); }, do_evento(k12)},
        {"Encerra", fiscal::service_kind::event, "/mdfe/evento", encerrado,
         [&] { lib->Encerra(12, 4106902, quando, "Fim da viagem"); }, do_evento(k12)},
        {"EncerraAvulso", fiscal::service_kind::event, "/mdfe/evento", encerrado,
         [&] {
             // Success and refusal both come back as text here, so the prefix tells them apart. A
             // refusal is thrown on, which lets the loop below treat this operation like the four
             // that raise.
             const std::string texto = lib->EncerraAvulso(file.string(), k12, "935000000000012", 4106902, quando, "Fim");
             if (texto.rfind("Protocolo de Encerramento:", 0) == 0)
                 return;
             throw std::runtime_error(texto);
         },
         do_evento(k12)},
    };
    for (const operacao& op : operacoes) {
        SCOPED_TRACE(op.nome);
        // The names of the answer's root and of the result element come from the client's own
        // table, so the text set beside the answer lands in the elements that the client looks
        // for.
        const fiscal::envelope_row& linha = fiscal::envelope_for(fiscal::document_kind::MDFe, op.servico);
        // Builds several lies for each field in the list and then one with text beside the answer.
        // Each carries its own expected refusal, so the loop needs to know nothing of the kind of
        // lie.
        const std::vector<lying::field_lie> mentiras =
            lying::answer_lies(op.resposta, op.campos, outro, linha.answer_root, linha.result_element);
        for (const auto& m : mentiras) {
            SCOPED_TRACE(m.name);
            stand_ins->answer("authority", op.caminho, {{200, m.answer}});
            try {
                op.chama();
                ADD_FAILURE() << "taken";
            } catch (const std::exception& e) {
                EXPECT_NE(std::string(e.what()).find("Resposta do serviço malformada: " + m.refusal), std::string::npos)
                    << e.what();
            }
            // The full state, files included: an answer must be refused before it is saved, not
            // merely before its values are stored.
            EXPECT_EQ(estado(), antes);
        }
    }

    // Written another way that gives the same text, the answers are the plain ones: the
    // manifest is authorised as by the plain answer, the closing of the file alone gives the
    // same protocol.
    const std::string colunas = "ind_status, cod_situacao_mdfe, des_situacao_mdfe, num_chave_mdfe, num_protocolo_aut,"
                                " dta_autorizacao, nom_usuario_aut";
    // Takes manifest 15 back to pending between sendings, so that each written form has to
    // authorise it anew. Without this the row of the sending before would still be there and the
    // comparison would pass whatever the answer did.
    const auto pendente = [this] {
        db->exec("update tab_mdfe set ind_status = 'P', cod_situacao_mdfe = null, des_situacao_mdfe = null,"
                 " num_protocolo_aut = null, dta_autorizacao = null where seq_mdfe = 15");
    };
    pendente();
    stand_ins->answer("authority", "/mdfe/autorizacao", {{200, autorizado}});
    ASSERT_TRUE(lib->Envia("15"));
    // The plain answer sets the pattern for the comparisons. The check of its first six
    // characters, "A|100|", makes sure that the pattern is itself an authorisation and not an
    // equal failure repeated.
    const std::string plain = row(15, colunas);
    ASSERT_EQ(plain.substr(0, 6), "A|100|");
    // Guards the other side of the strictness: refusing markup in a field must not go so far as to
    // refuse comments, CDATA or character references, which leave the field's text the same.
    for (const auto& [como, resposta] : test_support::written_otherwise(autorizado)) {
        SCOPED_TRACE(como);
        pendente();
        stand_ins->answer("authority", "/mdfe/autorizacao", {{200, resposta}});
        EXPECT_TRUE(lib->Envia("15"));
        EXPECT_EQ(row(15, colunas), plain);
    }
    // Needs no reset between rounds, as the closing of a file records nothing.
    for (const auto& [como, resposta] : test_support::written_otherwise(encerrado)) {
        SCOPED_TRACE(como);
        stand_ins->answer("authority", "/mdfe/evento", {{200, resposta}});
        EXPECT_EQ(lib->EncerraAvulso(file.string(), k12, "935000000000012", 4106902, quando, "Fim"),
                  "Protocolo de Encerramento: 935000000000200");
    }
}

// What no reader takes of an answer must say one thing too, for the answer is saved whole: a
// field no reader takes given twice or with an element inside, and text beside the groups on the
// way down to those read (protMDFe beside its infProt, procEventoMDFe beside its event answer),
// refuse the answer: nothing is authorised, cancelled, closed or saved, a closing of a file alone
// gives no protocol, and the error names the field or the text.
TEST_F(MDFeSend, NoOperationTakesAnAnswerThatSaysTwoThingsWhereNoReaderLooks)
{
    const std::string k12 = authorise_12();
    const std::string k15 = key_of(15);
    const fs::path file = folder / "avulso.xml";
    // The file must exist before the state is taken, since its name and size are part of it.
    runtime::write_file_bytes(file, row(12, "xml_mdfe"));
    const std::string antes = estado();
    const TDateTime quando = EncodeDateTime(2024, 3, 11, 9, 0, 0, 0);
    const std::string autorizado = authorisation(protocol(k15, 100, "935000000000015", "2024-03-10T15:00:00-03:00"));
    const std::string cancelado = event(k12, "110111", 135, "935000000000300");
    const std::string encerrado = event(k12, "110112", 135, "935000000000200");
    const std::string situacao =
        situation(132, protocol(k12, 100, "935000000000012", "2024-03-10T15:00:00-03:00") + "<procEventoMDFe versao=\"3.00\">" +
                           event_answer(k12, "110112", 135, "935000000000200", "2024-03-11T10:00:00-03:00") +
                           "</procEventoMDFe>");
    // Changes the first match only, and gives the answer back untouched when the text is not
    // found. The ASSERT_NE in the loop catches that second case, in which a plain answer would be
    // sent as though it were damaged.
    const auto trocado = [](std::string resposta, const std::string& de, const std::string& para) {
        const auto p = resposta.find(de);
        return p == std::string::npos ? resposta : resposta.replace(p, de.size(), para);
    };
    // Refusals inside infEvento name the document; those for text in protMDFe or procEventoMDFe,
    // and for fields of retMDFe, end with the group's name.
    const std::string em_12 = " do documento " + k12;
    // Named function objects, because the table keeps references to them and several rows use the
    // same one. They have to outlive the table.
    const std::function<void()> envia = [&] { lib->Envia("15"); };
    const std::function<void()> cancela = [&] { lib->Cancela(12, quando, "Viagem desfeita"); };
    const std::function<void()> encerra = [&] { lib->Encerra(12, 4106902, quando, "Fim da viagem"); };
    const std::function<void()> consulta = [&] { lib->Consulta(12); };
    const std::function<void()> avulso = [&] {
        // Turns the returned refusal into an exception, as the other operations give it.
        const std::string texto = lib->EncerraAvulso(file.string(), k12, "935000000000012", 4106902, quando, "Fim");
        if (texto.rfind("Protocolo de Encerramento:", 0) != 0)
            throw std::runtime_error(texto);
    };
    // The undamaged answer is kept beside the damaged one only to prove that they differ. The
    // fields chosen here (verAplic, cUF, tpAmb, nSeqEvento, cOrgao) are absent from the field
    // lists of the test above, so a check limited to those fields would pass that test and fail
    // this one.
    const struct {
        const char* nome;
        const std::function<void()>& chama;  // raises when the answer is refused
        const char* caminho;
        std::string plain, resposta;
        std::string erro;  // after "Resposta do serviço malformada: "
    } casos[] = {
        {"Envia, text before infProt", envia, "/mdfe/autorizacao", autorizado,
         trocado(autorizado, "<protMDFe versao=\"3.00\">", "<protMDFe versao=\"3.00\">texto solto"),
         "texto \"texto solto\" fora do lugar em protMDFe"},
        {"Envia, text after infProt", envia, "/mdfe/autorizacao", autorizado, trocado(autorizado, "</infProt>", "</infProt>100"),
         "texto \"100\" fora do lugar em protMDFe"},
        {"Envia, verAplic twice in infProt", envia, "/mdfe/autorizacao", autorizado,
         trocado(autorizado, "<verAplic>T</verAplic><chMDFe>", "<verAplic>T</verAplic><verAplic>U</verAplic><chMDFe>"),
         "verAplic informado 2 vezes em infProt do documento " + k15},
        {"Envia, an element inside cUF", envia, "/mdfe/autorizacao", autorizado,
         trocado(autorizado, "<cUF>35</cUF>", "<cUF>3<b/>5</cUF>"), "elemento b dentro de cUF em retMDFe"},
        {"Cancela, tpAmb twice", cancela, "/mdfe/evento", cancelado,
         trocado(cancelado, "<tpAmb>2</tpAmb>", "<tpAmb>2</tpAmb><tpAmb>3</tpAmb>"), "tpAmb informado 2 vezes em infEvento" + em_12},
        {"Cancela, an element inside nSeqEvento", cancela, "/mdfe/evento", cancelado,
         trocado(cancelado, "<nSeqEvento>1</nSeqEvento>", "<nSeqEvento>1<b/></nSeqEvento>"),
         "elemento b dentro de nSeqEvento em infEvento" + em_12},
        {"Encerra, cOrgao twice", encerra, "/mdfe/evento", encerrado,
         trocado(encerrado, "<cOrgao>35</cOrgao>", "<cOrgao>35</cOrgao><cOrgao>41</cOrgao>"),
         "cOrgao informado 2 vezes em infEvento" + em_12},
        {"EncerraAvulso, an element inside verAplic", avulso, "/mdfe/evento", encerrado,
         trocado(encerrado, "<verAplic>T</verAplic>", "<verAplic><b/></verAplic>"), "elemento b dentro de verAplic em infEvento" + em_12},
        {"Consulta, text beside the event answer", consulta, "/mdfe/consulta", situacao,
         trocado(situacao, "</retEventoMDFe>", "</retEventoMDFe>135"), "texto \"135\" fora do lugar em procEventoMDFe"},
        {"Consulta, text in protMDFe", consulta, "/mdfe/consulta", situacao,
         trocado(situacao, "<protMDFe versao=\"3.00\">", "<protMDFe versao=\"3.00\">100"), "texto \"100\" fora do lugar em protMDFe"},
        {"Consulta, two event answers in one processed event", consulta, "/mdfe/consulta", situacao,
         trocado(situacao, "</retEventoMDFe>", "</retEventoMDFe>" + event_answer(k12, "110111", 135, "935000000000300",
                                                                                  "2024-03-11T11:00:00-03:00")),
         "retEventoMDFe informado 2 vezes em procEventoMDFe"},
        {"Consulta, nSeqEvento twice", consulta, "/mdfe/consulta", situacao,
         trocado(situacao, "<nSeqEvento>1</nSeqEvento>", "<nSeqEvento>1</nSeqEvento><nSeqEvento>2</nSeqEvento>"),
         "nSeqEvento informado 2 vezes em infEvento" + em_12},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Fatal: with an unchanged answer the operation would succeed and alter the rows, and the
        // cases after it would start from another state.
        ASSERT_NE(c.resposta, c.plain);
        stand_ins->answer("authority", c.caminho, {{200, c.resposta}});
        try {
            c.chama();
            ADD_FAILURE() << "taken";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("Resposta do serviço malformada: " + c.erro), std::string::npos) << e.what();
        }
        // The rows share one database, so this also ensures that the next one starts from the same
        // place.
        EXPECT_EQ(estado(), antes);
    }

    // Without the lie, the same answers are taken.
    stand_ins->answer("authority", "/mdfe/evento", {{200, encerrado}});
    // Shows that the refusals came from the damage and not from the answers themselves or from the
    // setup. The file's closing goes first and records nothing; then manifest 15, still pending
    // after all its refusals, can be authorised.
    EXPECT_EQ(lib->EncerraAvulso(file.string(), k12, "935000000000012", 4106902, quando, "Fim"),
              "Protocolo de Encerramento: 935000000000200");
    stand_ins->answer("authority", "/mdfe/autorizacao", {{200, autorizado}});
    ASSERT_TRUE(lib->Envia("15"));
    EXPECT_EQ(row(15, "ind_status, num_protocolo_aut"), "A|935000000000015");
}

TEST_F(MDFeSend, EncerraAvulsoReturnsItsTextAndRecordsNothing)
{
    const std::string key = authorise_12();
    const fs::path file = folder / "avulso.xml";
    runtime::write_file_bytes(file, row(12, "xml_mdfe"));
    // Joins every column of every manifest into one text, in a fixed order, so a change anywhere
    // in the table is seen. The checks by named columns in the other tests would miss one in a
    // column they do not list.
    const std::string before = db->scalar("select string_agg(t::text, ';' order by seq_mdfe) from tab_mdfe t");
    stand_ins->answer("authority", "/mdfe/evento", {{200, event(key, "110112", 135, "935000000000400")}});
    EXPECT_EQ(lib->EncerraAvulso(file.string(), key, "935000000000012", 4106902, Now(), "Fim"),
              "Protocolo de Encerramento: 935000000000400");
    EXPECT_EQ(db->scalar("select string_agg(t::text, ';' order by seq_mdfe) from tab_mdfe t"), before);
    // The issuer's CNPJ must reach the event although no manifest was loaded from the database for
    // it.
    EXPECT_NE(stand_ins->requests("authority").back().body.find("<CNPJ>11222333000181</CNPJ>"), std::string::npos);

    const fs::path missing = folder / "nao_existe.xml";
    // The wording of a failed read is taken from the reading function itself instead of being
    // written out, so the test holds whatever that function says.
    std::string expected;
    try {
        runtime::read_file_bytes(missing);
    } catch (const std::exception& e) {
        expected = e.what();
    }
    // Fatal, because an empty text would mean that the missing file was read without an error, and
    // the comparison below would then prove nothing.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(lib->EncerraAvulso(missing.string(), key, "935000000000012", 4106902, Now(), "Fim"), expected);
}

// Without a stored XML the manifest is built on the spot. It is numbered like any loaded one, but
// not signed, which tells it from the exported copy of a sent document.
TEST_F(MDFeSend, GeraXMLBuildsWhatWasNeverSent)
{
    const auto files = lib->GeraXML("12", folder.string());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(row(12, "num_mdfe"), "42");
    const std::string xml = runtime::read_file_bytes(files[0]);
    // The searched text is 8 characters long, so the 44 digits after it are the access key. The
    // file's name must carry that same key.
    const std::string key = xml.substr(xml.find("Id=\"MDFe") + 8, 44);
    EXPECT_EQ(files[0], (folder / ("MDFe" + key + ".xml")).string());
    EXPECT_EQ(xml.find("<Signature"), std::string::npos);
    EXPECT_NE(xml.find("<nMDF>42</nMDF>"), std::string::npos);
    // An unknown sequence gives no file and no error, whereas a folder that does not exist is an
    // error and is not quietly created.
    EXPECT_TRUE(lib->GeraXML("99", folder.string()).empty());
    EXPECT_THROW(lib->GeraXML("12", (folder / "nao" / "existe").string()), std::exception);
}

// An export folder the user chose that is itself a link, beside the program's folder or in it:
// the XML goes where the link points, and the link stays.
TEST_F(MDFeSend, GeraXMLSavesIntoALinkedFolderTheUserChose)
{
    // The process number keeps runs side by side apart, and clearing the folder first removes what
    // a broken run under the same number may have left.
    const fs::path outside = fs::temp_directory_path() / ("mdfe_exports_" + std::to_string(::getpid()));
    fs::remove_all(outside);
    // The two links differ in where they stand: one outside the program's folder, one directly in
    // it. Both lead to targets outside, "target_link" and "target_Exportar", so the rounds cannot
    // see each other's file.
    for (const fs::path& link : {outside / "link", folder / "Exportar"}) {
        SCOPED_TRACE(link);
        const fs::path target = outside / ("target_" + link.filename().string());
        fs::create_directories(target);
        fs::create_directories(link.parent_path());
        fs::create_directory_symlink(target, link);
        const auto files = lib->GeraXML("12", link.string());
        ASSERT_EQ(files.size(), 1u);
        // The returned path is the one through the link, as the user chose it, while the file
        // itself is then read through the target. Checking both shows that the link was followed
        // and not replaced by a real folder.
        EXPECT_EQ(fs::path(files[0]).parent_path(), link);
        EXPECT_NE(runtime::read_file_bytes(target / fs::path(files[0]).filename()).find("<nMDF>42</nMDF>"),
                  std::string::npos);
        EXPECT_TRUE(fs::is_symlink(link));
    }
    // This folder lies outside the one that TearDown removes, so the test has to clear it.
    fs::remove_all(outside);
}

TEST_F(MDFeSend, ImprimeQueuesTheManifestsOnTheDAMDFEForm)
{
    runtime::scripted_dialogs dialogs;
    std::vector<std::pair<int, std::string>> fila;
    int empresa = -1;
    // Runs while the form is open and copies what it needs, since the form is gone once Imprime
    // returns. Clearing the list first makes the later check for an empty queue mean something:
    // leftovers of the first call cannot stay in it.
    auto olha = [&](QDialog& d) {
        auto& form = dynamic_cast<TFrmConfiguraTemplateDAMDFE&>(d);
        empresa = form.CodEmpresa;
        fila.clear();
        for (const TDAMDFE& m : form.DAMDFEs())
            fila.emplace_back(m.SeqManifesto, m.Modalidade);
    };
    // The form's reaction must be queued before the call that opens it. Cancelling closes the form
    // with nothing printed.
    dialogs.push_form(olha, runtime::dialog_result::cancel);
    lib->Imprime("15,99,12");
    EXPECT_EQ(empresa, 1);
    // As with the export, the order is 12, 15 whatever order was asked, and the unknown 99 is left
    // out.
    EXPECT_EQ(fila, (std::vector<std::pair<int, std::string>>{{12, "01"}, {15, "01"}}));

    // Nothing found: the print choices all the same, with an empty queue.
    dialogs.push_form(olha, runtime::dialog_result::cancel);
    lib->Imprime("99");
    EXPECT_TRUE(fila.empty());
    // Fatal, because the second request is indexed next.
    ASSERT_EQ(dialogs.requests().size(), 2u);
    EXPECT_EQ(dialogs.requests()[1].kind, runtime::dialog_kind::modal_form);

    dialogs.push_form(olha, runtime::dialog_result::cancel);
    // Editing the layout opens a form as well, with no manifests asked for, so the count goes from
    // two to three.
    lib->EditarDAMDFe();
    EXPECT_EQ(dialogs.requests().size(), 3u);
}

}  // namespace
