// The CIOT library on a real ERP database (erp_transport.sql and erp_ciot.sql) with the e-Frete
// stand-in answering: what each operation sends, what it writes and what it reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "base/TkBibl.h"
#include "base/uCriptografia.h"
#include "runtime/dialogs.h"
#include "runtime/format.h"
#include "runtime/program.h"
#include "runtime/text.h"
#include "tests/support/scratch_database.h"
#include "tests/transport/fiscal_stand_ins.h"
#include "tests/transport/pfx_fixture.h"
#include "transport/ciot/eFrete.h"
#include "transport/ciot/uCIOT.h"
#include "transport/cte/uCTe.h"
#include "transport/fiscal/certificate.h"
#include "transport/start_up.h"
#include "tests/support/source_path.h"

namespace {

namespace fs = std::filesystem;
using test_support::fiscal_stand_ins;
using test_support::stand_in_answer;

const char* const pef = "/Services/PefService.asmx";

std::string read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The services' methods, whose answers carry <method>Response and <method>Result.
const char* const adicionar = "AdicionarOperacaoTransporte";
const char* const viagem = "AdicionarViagem";
const char* const cancelar = "CancelarOperacaoTransporte";
const char* const encerrar = "EncerrarOperacaoTransporte";
const char* const gravar = "Gravar";
const char* const obter = "Obter";

// An answer as the service sends it: the elements of the method's result in a SOAP 1.1 body.
std::string soap(const std::string& metodo, const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/"
           "soap/envelope/\"><soap:Body><" + metodo + "Response xmlns=\"http://schemas.example/efrete/pef\"><" +
           metodo + "Result>" + body + "</" + metodo + "Result></" + metodo + "Response></soap:Body></soap:Envelope>";
}

// A SOAP 1.1 answer whose body holds the elements given, as they are.
std::string corpo(const std::string& elementos)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/"
           "soap/envelope/\"><soap:Body>" + elementos + "</soap:Body></soap:Envelope>";
}

// The response element of the method holding the text.
std::string resposta(const std::string& metodo, const std::string& dentro)
{
    return "<" + metodo + "Response>" + dentro + "</" + metodo + "Response>";
}

stand_in_answer xml(const std::string& metodo, const std::string& body)
{
    return {200, soap(metodo, body), "text/xml; charset=utf-8"};
}

std::string aceito(const std::string& ciot)
{
    return "<Sucesso>true</Sucesso><CodigoIdentificacaoOperacao>" + ciot +
           "</CodigoIdentificacaoOperacao><Mensagem></Mensagem><Protocolo>PROT-1</Protocolo>";
}

template <class F>
std::string erro_de(F f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nenhum erro)";
}

class CIOTLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        stand_ins = std::make_unique<fiscal_stand_ins>();
        folder = fiscal_test::scratch_folder("ciot-lib");
        runtime::set_program_folder(folder);
        cwd = fs::current_path();
        fs::current_path(folder);

        db = std::make_unique<test_support::scratch_database>("transport/erp_transport.sql", "LATIN1");
        db->exec(read(fs::path(TEST_FIXTURE_DIR) / "transport" / "erp_ciot.sql"));
        conexao = std::make_unique<TFDConnection>(test_support::settings_of(*db));
        conexao->Open();
        TConnectionManager::SetDefault(conexao.get());
        modulo.Conexao = conexao.get();
        DMBiblioteca = &modulo;
        TipoBanco = 2;
        DadosEmpresa.CodEmpresa = 72;
        DadosUsuario.NomUsuario = "operador";
        runtime::set_clock([] { return EncodeDateTime(2030, 6, 10, 12, 0, 0, 0); });

        // The stand-in's client certificate in the store of the fiscal settings, kept for the
        // companies; the stand-in's CA trusted.
        const std::string pfx = stand_ins->client_pfx();
        serial = fiscal::certificate::from_pfx(pfx, stand_ins->client_pfx_password()).serial();
        fs::create_directories(folder / "loja");
        std::ofstream(folder / "loja" / (serial + ".pfx"), std::ios::binary) << pfx;
        std::ofstream(folder / "ServicosFiscais.ini", std::ios::binary)
            << "[Geral]\r\nArquivoCA=" << stand_ins->ca_file() << "\r\nPastaCertificados="
            << (folder / "loja").string() << "\r\nSenhaCertificados="
            << CriptografaSenha(stand_ins->client_pfx_password()) << "\r\n";
        ExecutaSQL("UPDATE tab_empresa SET num_certificado = :s, dta_certificado = NULL", {{"s", Variant(serial)}});
        db->exec("insert into tab_parametro_empresa values (114, 71, 'integrador-71'), (114, 72, 'integrador-72')");

        m_host = ServidorEFrete;
        ServidorEFrete = stand_ins->efrete_host();
        cte = TCTeLib::Configure();
        CTeLib = cte.get();
        lib = std::make_unique<TCIOTLib>();
    }
    void TearDown() override
    {
        if (!stand_ins)
            return;
        lib.reset();
        CTeLib = nullptr;
        cte.reset();
        ServidorEFrete = m_host;
        TConnectionManager::SetDefault(nullptr);
        DMBiblioteca = nullptr;
        TipoBanco = 0;
        DadosEmpresa = {};
        DadosUsuario = {};
        runtime::reset_clock();
        conexao.reset();
        db.reset();
        fs::current_path(cwd);
        runtime::set_program_folder({});
        fs::remove_all(folder);
    }

    std::string sql(const std::string& s) const { return db->scalar(s); }
    std::string ciot_de(const std::string& tabela, const std::string& chave, int seq) const
    {
        return sql("select coalesce(num_ciot, '<null>') from " + tabela + " where " + chave + " = " +
                   std::to_string(seq));
    }
    // The bodies the stand-in received since the last call, as text.
    std::vector<std::string> enviados()
    {
        std::vector<std::string> bodies;
        const auto r = stand_ins->requests("efrete");
        for (std::size_t i = m_vistos; i < r.size(); ++i)
            bodies.push_back(r[i].body);
        m_vistos = r.size();
        return bodies;
    }

    std::unique_ptr<fiscal_stand_ins> stand_ins;
    runtime::scripted_dialogs dialogs;
    fs::path folder, cwd;
    std::unique_ptr<test_support::scratch_database> db;
    std::unique_ptr<TFDConnection> conexao;
    TDMBiblioteca modulo;
    std::unique_ptr<TCTeLib> cte;
    std::unique_ptr<TCIOTLib> lib;
    std::string serial;

private:
    std::string m_host;
    std::size_t m_vistos = 0;
};

TEST_F(CIOTLibrary, StartUpMakesTheObjectAndTheQueriesWaitForTheFirstOperation)
{
    EXPECT_EQ(CodigoOrigemCIOT(ocAcertoViagem), "1");
    EXPECT_EQ(CodigoOrigemCIOT(ocOrdemCarregamento), "2");
    EXPECT_EQ(CodigoOrigemCIOT(ocConhecimentoFrete), "3");
    CTeLib = nullptr;
    transport::run_start_up();
    ASSERT_NE(CIOTLib, nullptr);
    EXPECT_FALSE(CIOTLib->QryInsCiot);
    EXPECT_FALSE(CIOTLib->QryAV);
    transport::run_shut_down();
    EXPECT_EQ(CIOTLib, nullptr);
    CTeLib = cte.get();

    // The queries come with the first operation and stay.
    stand_ins->answer("efrete", "/Services/VeiculosService.asmx", {xml(gravar, "<Sucesso>true</Sucesso>")});
    EXPECT_TRUE(lib->GravaVeiculo(761).Sucesso);
    ASSERT_TRUE(lib->QryInsCiot);
    TFDQuery* antes = lib->QryAV.get();
    EXPECT_TRUE(lib->GravaVeiculo(761).Sucesso);
    EXPECT_EQ(lib->QryAV.get(), antes);
}

TEST_F(CIOTLibrary, AdicionaOperacaoOfALoadingOrderRecordsTheCIOT)
{
    stand_ins->answer("efrete", pef, {xml(adicionar, aceito("111122223333/4444"))});
    const TResultCIOT r = lib->AdicionaOperacao(801, ocOrdemCarregamento);
    EXPECT_TRUE(r.Sucesso) << r.Mensagem;
    EXPECT_EQ(r.CIOT, "111122223333/4444");
    EXPECT_EQ(r.Mensagem, "");
    const auto requests = stand_ins->requests("efrete");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].client_subject, "");
    const std::string body = requests[0].body;
    EXPECT_TRUE(has(body, "<obj1:Integrador>integrador-72</obj1:Integrador>"));
    EXPECT_TRUE(has(body, "<obj:IdOperacaoCliente>OC801</obj:IdOperacaoCliente>"));

    EXPECT_EQ(sql("select count(*) from tab_tr_ciot"), "1");
    EXPECT_EQ(sql("select concat_ws('|', seq_ciot, num_ciot, cod_empresa, ind_origem, seq_origem, "
                  "nom_usuario_emi, ind_status, dta_emissao = current_date, length(hra_emissao), "
                  "coalesce(dta_cancelamento::text, 'null'), coalesce(dta_encerramento::text, 'null')) "
                  "from tab_tr_ciot"),
              "1|111122223333/4444|72|2|801|operador|A|t|5|null|null");
    EXPECT_EQ(runtime::utf8_to_cp1252(sql("select xml_ciot from tab_tr_ciot")), runtime::utf8_to_cp1252(body));
    EXPECT_EQ(ciot_de("tab_tr_carregamento_cota", "seq_carregamento", 801), "111122223333/4444");
    EXPECT_EQ(sql("select concat_ws('|', num_ciot, ind_unidade_ciot) from tab_tr_conhecimento_frete "
                  "where seq_carregamento = 801 order by seq_conhecimento"),
              "111122223333/4444|PB");
    // The cancelled bill keeps what it had.
    EXPECT_EQ(sql("select concat_ws('|', num_ciot, ind_unidade_ciot) from tab_tr_conhecimento_frete "
                  "where seq_conhecimento = 812"),
              "ANTIGO|PL");

    // A refusal writes nothing and says the service's reason.
    stand_ins->answer("efrete", pef,
                      {xml(adicionar, "<Sucesso>false</Sucesso><Mensagem>Contratado sem RNTRC</Mensagem>")});
    TResultCIOT recusa = lib->AdicionaOperacao(802, ocOrdemCarregamento);
    EXPECT_FALSE(recusa.Sucesso);
    EXPECT_EQ(recusa.Mensagem, "Contratado sem RNTRC");
    EXPECT_EQ(recusa.CIOT, "");
    // An error page of the transport: its whole text is the reason.
    stand_ins->answer("efrete", pef, {{404, "<html>Not Found</html>", "text/html"}});
    recusa = lib->AdicionaOperacao(802, ocOrdemCarregamento);
    EXPECT_FALSE(recusa.Sucesso);
    EXPECT_TRUE(has(recusa.Mensagem, "404")) << recusa.Mensagem;
    // A refused connection: its text.
    ServidorEFrete = "127.0.0.2";
    recusa = lib->AdicionaOperacao(802, ocOrdemCarregamento);
    EXPECT_FALSE(recusa.Sucesso);
    EXPECT_TRUE(has(recusa.Mensagem, "127.0.0.2")) << recusa.Mensagem;
    EXPECT_EQ(sql("select count(*) from tab_tr_ciot"), "1");
    EXPECT_EQ(ciot_de("tab_tr_carregamento_cota", "seq_carregamento", 802), "<null>");

    // A freight bill's CIOT goes on its loading order too, with the bill's unit.
    ServidorEFrete = stand_ins->efrete_host();
    db->exec("update tab_tr_conhecimento_frete set ind_unidade_ciot = 'PL' where seq_conhecimento = 811");
    stand_ins->answer("efrete", pef, {xml(adicionar, aceito("CT-811"))});
    const TResultCIOT ct = lib->AdicionaOperacao(811, ocConhecimentoFrete);
    EXPECT_TRUE(ct.Sucesso) << ct.Mensagem;
    EXPECT_EQ(sql("select concat_ws('|', num_ciot, ind_unidade_ciot) from tab_tr_carregamento_cota "
                  "where seq_carregamento = 801"),
              "CT-811|PL");
    EXPECT_EQ(sql("select concat_ws('|', ind_origem, seq_origem) from tab_tr_ciot where num_ciot = 'CT-811'"),
              "3|811");

    // Cancelling the order's CIOT clears it on the order and its live bills.
    stand_ins->answer("efrete", pef, {xml(adicionar, aceito("111122223333/4444"))});
    lib->AdicionaOperacao(801, ocOrdemCarregamento);
    stand_ins->answer("efrete", pef,
                      {xml(cancelar, "<Sucesso>true</Sucesso><Protocolo>CANC-9</Protocolo>"
                           "<Data>2030-06-10T14:35:10-03:00</Data>")});
    const TCancelamentoCIOT c = lib->CancelaOperacao("111122223333/4444", "Desistência");
    EXPECT_TRUE(c.Sucesso) << c.Mensagem;
    EXPECT_EQ(c.Protocolo, "CANC-9");
    EXPECT_EQ(c.Data, EncodeDate(2030, 6, 10));
    EXPECT_EQ(c.Hora, "14:35");
    EXPECT_EQ(ciot_de("tab_tr_carregamento_cota", "seq_carregamento", 801), "");
    EXPECT_EQ(ciot_de("tab_tr_conhecimento_frete", "seq_conhecimento", 811), "");
    EXPECT_EQ(ciot_de("tab_tr_conhecimento_frete", "seq_conhecimento", 812), "ANTIGO");
    EXPECT_EQ(sql("select count(*) from tab_tr_ciot"), "3");
}

TEST_F(CIOTLibrary, TripsAreLinkedOnceToTheSettlementThatCarriesTheCIOT)
{
    // No settlement carries this CIOT: the service is told and nothing is written.
    stand_ins->answer("efrete", pef, {xml(viagem, "<Sucesso>true</Sucesso>")});
    TResultCIOT r = lib->AdicionaViagem(801, "SEM-ACERTO", ocOrdemCarregamento);
    EXPECT_TRUE(r.Sucesso) << r.Mensagem;
    EXPECT_EQ(r.CIOT, "SEM-ACERTO");
    EXPECT_EQ(ciot_de("tab_tr_carregamento_cota", "seq_carregamento", 801), "<null>");
    EXPECT_EQ(sql("select count(*) from tab_tr_acerto_frete_oc"), "0");
    r = lib->AdicionaViagem(901, "SEM-ACERTO", ocAcertoViagem);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(r.Mensagem, "Origem inválida");
    enviados();

    stand_ins->answer("efrete", pef, {xml(adicionar, aceito("AV-CIOT"))});
    r = lib->AdicionaOperacao(901, ocAcertoViagem);
    ASSERT_TRUE(r.Sucesso) << r.Mensagem;
    EXPECT_EQ(ciot_de("tab_tr_acerto_frete", "seq_acerto", 901), "AV-CIOT");
    EXPECT_EQ(sql("select concat_ws('|', ind_origem, seq_origem) from tab_tr_ciot"), "1|901");
    EXPECT_FALSE(has(enviados().at(0), "adic:Viagens"));

    stand_ins->answer("efrete", pef, {xml(viagem, "<Sucesso>true</Sucesso>")});
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(lib->AdicionaViagem(801, "AV-CIOT", ocOrdemCarregamento).Sucesso);
        EXPECT_TRUE(lib->AdicionaViagem(813, "AV-CIOT", ocConhecimentoFrete).Sucesso);
    }
    EXPECT_EQ(sql("select string_agg(concat_ws('|', seq_acerto, seq_carregamento, val_acerto), ',') "
                  "from tab_tr_acerto_frete_oc"),
              "901|801|1500.00");
    EXPECT_EQ(sql("select string_agg(concat_ws('|', seq_acerto, seq_conhecimento, val_acerto), ',') "
                  "from tab_tr_acerto_frete_ct"),
              "901|813|700.00");
    EXPECT_EQ(ciot_de("tab_tr_carregamento_cota", "seq_carregamento", 801), "AV-CIOT");
    EXPECT_EQ(ciot_de("tab_tr_conhecimento_frete", "seq_conhecimento", 811), "AV-CIOT");
    EXPECT_EQ(ciot_de("tab_tr_conhecimento_frete", "seq_conhecimento", 813), "AV-CIOT");
    enviados();

    // Closing sends the linked weights, each by its own unit: 20000 gross of the order, 6 items
    // of the bill.
    stand_ins->answer("efrete", pef, {xml(encerrar, "<Sucesso>true</Sucesso><Protocolo>ENC-1</Protocolo>")});
    const TEncerramentoCIOT e = lib->EncerraOperacao("AV-CIOT");
    EXPECT_TRUE(e.Sucesso) << e.Mensagem;
    EXPECT_EQ(e.Protocolo, "ENC-1");
    EXPECT_GT(e.Data, 0);
    EXPECT_EQ(e.Hora.size(), 5u);
    const std::string encerramento = enviados().at(0);
    EXPECT_TRUE(has(encerramento, "<obj:PesoCarga>20006</obj:PesoCarga>")) << encerramento;
    EXPECT_TRUE(has(encerramento, "<obj1:Integrador>integrador-72</obj1:Integrador>"));

    // An accepted cancel whose date does not read still clears the CIOT.
    stand_ins->answer("efrete", pef, {xml(cancelar, "<Sucesso>true</Sucesso><Protocolo>C-2</Protocolo><Data>ontem</Data>")});
    const TCancelamentoCIOT c = lib->CancelaOperacao("AV-CIOT", "Erro de digitação");
    EXPECT_TRUE(c.Sucesso) << c.Mensagem;
    EXPECT_EQ(c.Data, 0);
    EXPECT_EQ(c.Hora, "");
    EXPECT_EQ(c.Protocolo, "C-2");
    EXPECT_EQ(ciot_de("tab_tr_acerto_frete", "seq_acerto", 901), "");
    EXPECT_EQ(ciot_de("tab_tr_carregamento_cota", "seq_carregamento", 801), "");
    EXPECT_EQ(ciot_de("tab_tr_conhecimento_frete", "seq_conhecimento", 811), "");
    EXPECT_EQ(ciot_de("tab_tr_conhecimento_frete", "seq_conhecimento", 812), "ANTIGO");
    EXPECT_EQ(ciot_de("tab_tr_conhecimento_frete", "seq_conhecimento", 813), "");
    EXPECT_EQ(sql("select count(*) from tab_tr_acerto_frete_oc"), "1");
}

TEST_F(CIOTLibrary, ACIOTUnknownLocallyGoesForCompanyZero)
{
    stand_ins->efrete_requires_certificate(false);
    stand_ins->answer("efrete", pef, {xml(encerrar, "<Sucesso>true</Sucesso>")});
    EXPECT_TRUE(lib->EncerraOperacao("DESCONHECIDO").Sucesso);
    const std::string body = enviados().at(0);
    EXPECT_TRUE(has(body, "<obj:PesoCarga>0</obj:PesoCarga>")) << body;
    EXPECT_TRUE(has(body, "<obj1:Integrador></obj1:Integrador>")) << body;

    // A transport error text is the reason of a failed close.
    stand_ins->answer("efrete", pef, {{200, "Servico indisponivel", "text/plain"}});
    const TEncerramentoCIOT e = lib->EncerraOperacao("DESCONHECIDO");
    EXPECT_FALSE(e.Sucesso);
    EXPECT_TRUE(has(e.Mensagem, "text/plain")) << e.Mensagem;
    // A refused cancel changes nothing.
    stand_ins->answer("efrete", pef, {xml(cancelar, "<Sucesso>false</Sucesso><Mensagem>CIOT encerrado</Mensagem>")});
    const TCancelamentoCIOT c = lib->CancelaOperacao("DESCONHECIDO", "x");
    EXPECT_FALSE(c.Sucesso);
    EXPECT_EQ(c.Mensagem, "CIOT encerrado");
}

// Only the Sucesso element of the operation's result says the operation was accepted; status 500
// is an answer only as a SOAP fault.
TEST_F(CIOTLibrary, AnswersThatOnlyLookAcceptedRecordNothing)
{
    const std::string ciot = "<CodigoIdentificacaoOperacao>FALSO-1</CodigoIdentificacaoOperacao>";
    const std::string cortada = soap(adicionar, aceito("FALSO-1"));
    const struct {
        const char* name;
        std::string answer;
        const char* message;  // what Mensagem begins with
        int status = 200;
    } cases[] = {
        {"partial success", soap(adicionar, "<SucessoParcial>true</SucessoParcial>" + ciot + "<Mensagem>Parcial</Mensagem>"),
         "Parcial"},
        {"CDATA", soap(adicionar, "<Sucesso>false</Sucesso><Mensagem><![CDATA[<Sucesso>true</Sucesso>]]></Mensagem>" + ciot),
         "<Sucesso>true</Sucesso>"},
        {"comment", soap(adicionar, "<!-- <Sucesso>true</Sucesso> --><Sucesso>false</Sucesso>" + ciot + "<Mensagem>Recusado</Mensagem>"),
         "Recusado"},
        {"cut", cortada.substr(0, cortada.find("<Sucesso>true") + 13),
         "e-Frete AdicionaOperacao: a resposta não é um XML válido"},
        {"no SOAP body", "<Resposta>" + aceito("FALSO-1") + "</Resposta>",
         "e-Frete AdicionaOperacao: a resposta não traz o corpo SOAP"},
        {"a trip's success", soap(adicionar, "<Viagem><Sucesso>true</Sucesso></Viagem><Sucesso>false</Sucesso>"
                                             "<Mensagem>Operacao recusada</Mensagem>" + ciot),
         "Operacao recusada"},
        {"another operation's result", soap(viagem, aceito("FALSO-1")), "<?xml"},
        // Only the response of the operation sent answers it, wherever it stands.
        {"a foreign element first", corpo(resposta(viagem, std::string("<") + adicionar + "Result>" + aceito("FALSO-1") +
                                                          "</" + adicionar + "Result>") +
                                          resposta(adicionar, std::string("<") + adicionar + "Result><Sucesso>false"
                                                              "</Sucesso><Mensagem>Operacao recusada</Mensagem></" +
                                                              adicionar + "Result>")),
         "Operacao recusada"},
        {"two responses", corpo(resposta(adicionar, std::string("<") + adicionar + "Result>" + aceito("FALSO-1") + "</" +
                                                        adicionar + "Result>") +
                                resposta(adicionar, "")),
         "e-Frete AdicionaOperacao: a resposta traz mais de um elemento AdicionarOperacaoTransporteResponse"},
        {"two results", corpo(resposta(adicionar, std::string("<") + adicionar + "Result>" + aceito("FALSO-1") + "</" +
                                                      adicionar + "Result><" + adicionar + "Result/>")),
         "e-Frete AdicionaOperacao: a resposta traz mais de um elemento AdicionarOperacaoTransporteResult"},
        {"500 without a fault", soap(adicionar, aceito("FALSO-1")),
         "e-Frete AdicionaOperacao: O serviço e-Frete respondeu com o status HTTP 500 sem uma falha SOAP", 500},
        // A lying server's frame around an acceptance: the acceptance is never read past it.
        {"accepted in the first body, refused in the second",
         test_support::lying::with_second_body(soap(adicionar, aceito("FALSO-1")),
                                               resposta(adicionar, std::string("<") + adicionar + "Result><Sucesso>false"
                                                                   "</Sucesso><Mensagem>Recusado</Mensagem></" +
                                                                   adicionar + "Result>")),
         "e-Frete AdicionaOperacao: a resposta veio com mais de um corpo SOAP"},
        {"a fault before the acceptance", test_support::lying::with_fault(soap(adicionar, aceito("FALSO-1")), "Integrador recusado"),
         "Integrador recusado"},
        {"a fault after the acceptance",
         test_support::lying::with_fault(soap(adicionar, aceito("FALSO-1")), "Integrador recusado", false),
         "Integrador recusado"},
        {"an envelope of another namespace", test_support::lying::in_another_namespace(soap(adicionar, aceito("FALSO-1"))),
         "e-Frete AdicionaOperacao: a resposta não traz o corpo SOAP"},
        {"an envelope inside the body", corpo(cortada.substr(cortada.find("<soap:Envelope"))),
         "e-Frete AdicionaOperacao: a resposta veio com um elemento SOAP Envelope dentro do corpo"},
        // A DTD that would move the fault out of the SOAP namespace, and text beside the result.
        {"a fault a DTD hides", test_support::lying::with_hidden_fault(soap(adicionar, aceito("FALSO-1")), "Integrador recusado"),
         "e-Frete AdicionaOperacao: a resposta veio com a declaração de tipo de documento <!DOCTYPE soap:Envelope>, "
         "que uma mensagem SOAP não admite"},
        {"a DTD alone", test_support::lying::with_doctype(soap(adicionar, aceito("FALSO-1"))),
         "e-Frete AdicionaOperacao: a resposta veio com a declaração de tipo de documento"},
        {"text beside the response", test_support::lying::with_text(soap(adicionar, aceito("FALSO-1")), "Recusado"),
         "e-Frete AdicionaOperacao: a resposta veio com o texto \"Recusado\" fora do lugar no corpo SOAP"},
        {"text in the envelope", test_support::lying::with_text(soap(adicionar, aceito("FALSO-1")), "Recusado", false),
         "e-Frete AdicionaOperacao: a resposta veio com o texto \"Recusado\" fora do lugar no envelope SOAP"},
        // An acceptance without its code has no CIOT to record.
        {"a blank CIOT", soap(adicionar, aceito(" ")),
         "e-Frete AdicionaOperacao: a resposta aceita a operação sem o código CIOT"},
        {"no CIOT", soap(adicionar, "<Sucesso>true</Sucesso><Protocolo>PROT-1</Protocolo>"),
         "e-Frete AdicionaOperacao: a resposta aceita a operação sem o código CIOT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stand_ins->answer("efrete", pef, {{c.status, c.answer, "text/xml; charset=utf-8"}});
        const TResultCIOT r = lib->AdicionaOperacao(802, ocOrdemCarregamento);
        EXPECT_FALSE(r.Sucesso);
        EXPECT_EQ(r.Mensagem.rfind(c.message, 0), 0u) << r.Mensagem;
        EXPECT_EQ(sql("select count(*) from tab_tr_ciot"), "0");
        EXPECT_EQ(ciot_de("tab_tr_carregamento_cota", "seq_carregamento", 802), "<null>");
    }
    // A prefixed element is the service's word all the same.
    stand_ins->answer("efrete", pef,
                      {xml(adicionar, "<a:Sucesso xmlns:a=\"http://schemas.example/efrete/objects\">true</a:Sucesso>"
                           "<a:CodigoIdentificacaoOperacao xmlns:a=\"http://schemas.example/efrete/objects\">"
                           "PREFIXO-1</a:CodigoIdentificacaoOperacao>")});
    const TResultCIOT r = lib->AdicionaOperacao(802, ocOrdemCarregamento);
    EXPECT_TRUE(r.Sucesso) << r.Mensagem;
    EXPECT_EQ(r.CIOT, "PREFIXO-1");

    // A cancel accepted in a first body and refused in a second clears nothing.
    const std::string cancelado = soap(cancelar, "<Sucesso>true</Sucesso><Protocolo>CANC-9</Protocolo>");
    stand_ins->answer("efrete", pef,
                      {{200,
                        test_support::lying::with_second_body(
                            cancelado, resposta(cancelar, std::string("<") + cancelar + "Result><Sucesso>false</Sucesso>"
                                                          "<Mensagem>CIOT encerrado</Mensagem></" + cancelar + "Result>")),
                        "text/xml; charset=utf-8"}});
    const TCancelamentoCIOT c = lib->CancelaOperacao("PREFIXO-1", "Desistência");
    EXPECT_FALSE(c.Sucesso);
    EXPECT_EQ(c.Mensagem, "e-Frete CancelaOperacao: a resposta veio com mais de um corpo SOAP");
    EXPECT_EQ(ciot_de("tab_tr_carregamento_cota", "seq_carregamento", 802), "PREFIXO-1");
}

// Whatever a lying server does to one field of a group of an operation's own answer (gives it
// twice, the second time with another value; puts an element inside it; sets text beside it) or
// beside the result in its response, no operation takes the answer: no CIOT is recorded, linked
// or cleared, no record is listed, and the message names the operation, the field and its
// group. The same answers with their fields written with comments, CDATA sections, character
// references or blanks around them are taken as the plain ones.
TEST_F(CIOTLibrary, NoOperationTakesAGroupThatGivesAFieldTwiceOrMarkupInsideOne)
{
    namespace lying = test_support::lying;
    const char* const motoristas = "/Services/MotoristasService.asmx";
    // Settlement 901 carries the CIOT AV-CIOT: a trip taken links to it, a cancellation clears it.
    stand_ins->answer("efrete", pef, {xml(adicionar, aceito("AV-CIOT"))});
    ASSERT_TRUE(lib->AdicionaOperacao(901, ocAcertoViagem).Sucesso);
    const auto estado = [this] {
        return sql("select count(*) from tab_tr_ciot") + " " + ciot_de("tab_tr_acerto_frete", "seq_acerto", 901) + " " +
               ciot_de("tab_tr_carregamento_cota", "seq_carregamento", 801) + " " +
               ciot_de("tab_tr_carregamento_cota", "seq_carregamento", 802) + " " +
               sql("select count(*) from tab_tr_acerto_frete_oc") + " " +
               sql("select string_agg(seq_conhecimento || ':' || coalesce(num_ciot, '-'), ',' order by "
                   "seq_conhecimento) from tab_tr_conhecimento_frete");
    };
    const std::string antes = estado();
    const std::string motorista =
        "<Sucesso>true</Sucesso><Motorista><CPF>98765432100</CPF><Nome>Jos\xC3\xA9 da Silva</Nome><CNH>01234567890"
        "</CNH><Endereco><Bairro>Centro</Bairro><Rua>Bettega</Rua><Numero>900</Numero></Endereco><Telefones><Celular>"
        "<DDD>41</DDD><Numero>999887766</Numero></Celular><Fixo><DDD>41</DDD><Numero>32221111</Numero></Fixo>"
        "</Telefones></Motorista>";
    struct campo {
        std::string nome;
        int ocorrencia;  // which of the answer's elements of that name (-1 the last)
        std::string grupo;
    };
    struct operacao {
        std::string nome, metodo, caminho, resposta;
        std::function<std::pair<bool, std::string>()> chama;  // Sucesso and Mensagem
        std::vector<campo> campos;
    };
    const auto result = [](const std::string& metodo) { return metodo + "Result"; };
    const std::vector<operacao> operacoes = {
        {"AdicionaOperacao", adicionar, pef, soap(adicionar, aceito("CIOT-802")),
         [&] {
             const TResultCIOT r = lib->AdicionaOperacao(802, ocOrdemCarregamento);
             return std::pair{r.Sucesso, r.Mensagem};
         },
         {{"Sucesso", 0, result(adicionar)}, {"CodigoIdentificacaoOperacao", 0, result(adicionar)},
          {"Mensagem", 0, result(adicionar)}}},
        {"AdicionaViagem", viagem, pef, soap(viagem, "<Sucesso>true</Sucesso><Mensagem>Viagem incluída</Mensagem>"),
         [&] {
             const TResultCIOT r = lib->AdicionaViagem(801, "AV-CIOT", ocOrdemCarregamento);
             return std::pair{r.Sucesso, r.Mensagem};
         },
         {{"Sucesso", 0, result(viagem)}, {"Mensagem", 0, result(viagem)}}},
        {"CancelaOperacao", cancelar, pef,
         soap(cancelar, "<Sucesso>true</Sucesso><Protocolo>CANC-9</Protocolo><Data>2030-06-10T14:35:10-03:00</Data>"),
         [&] {
             const TCancelamentoCIOT r = lib->CancelaOperacao("AV-CIOT", "Desistência");
             return std::pair{r.Sucesso, r.Mensagem};
         },
         {{"Sucesso", 0, result(cancelar)}, {"Protocolo", 0, result(cancelar)}, {"Data", 0, result(cancelar)}}},
        {"EncerraOperacao", encerrar, pef, soap(encerrar, "<Sucesso>true</Sucesso><Protocolo>ENC-1</Protocolo>"),
         [&] {
             const TEncerramentoCIOT r = lib->EncerraOperacao("AV-CIOT");
             return std::pair{r.Sucesso, r.Mensagem};
         },
         {{"Sucesso", 0, result(encerrar)}, {"Protocolo", 0, result(encerrar)}}},
        {"GravaVeiculo", gravar, "/Services/VeiculosService.asmx", soap(gravar, "<Sucesso>true</Sucesso>"),
         [&] {
             const TResultWS r = lib->GravaVeiculo(761);
             return std::pair{r.Sucesso, r.Mensagem};
         },
         {{"Sucesso", 0, result(gravar)}}},
        {"ObtemMotorista", obter, motoristas, soap(obter, motorista),
         [&] {
             const TResultWS r = lib->ObtemMotorista(704);
             return std::pair{r.Sucesso, r.Mensagem};
         },
         // One field of the result and of each kind of record; every field the listing takes is
         // in eFreteResposta.EachFieldIsGivenOnceAndAsText.
         {{"Sucesso", 0, result(obter)}, {"CPF", 0, "Motorista"}, {"Numero", -1, "Fixo"}}},
    };
    for (const operacao& op : operacoes) {
        SCOPED_TRACE(op.nome);
        std::vector<lying::field_lie> mentiras;
        for (const campo& c : op.campos)
            for (auto& m : lying::field_lies(op.resposta, c.nome, c.ocorrencia, "false", c.grupo, c.grupo))
                mentiras.push_back(std::move(m));
        mentiras.push_back({"text beside the result in its response", lying::with_text_beside(op.resposta, result(op.metodo), "true"),
                            "texto \"true\" fora do lugar em " + op.metodo + "Response"});
        for (const auto& m : mentiras) {
            SCOPED_TRACE(m.name);
            stand_ins->answer("efrete", op.caminho, {{200, m.answer, "text/xml; charset=utf-8"}});
            const auto [sucesso, mensagem] = op.chama();
            EXPECT_FALSE(sucesso);
            EXPECT_EQ(mensagem, "e-Frete " + op.nome + ": a resposta veio malformada: " + m.refusal);
            EXPECT_EQ(estado(), antes);
        }
    }

    // Written another way that gives the same text, the answers are the plain ones: the CIOT is
    // recorded, the driver's record listed as from the plain answer.
    stand_ins->answer("efrete", motoristas, {xml(obter, motorista)});
    const TResultWS registro = lib->ObtemMotorista(704);
    ASSERT_TRUE(registro.Sucesso) << registro.Mensagem;
    ASSERT_TRUE(has(registro.Mensagem, "Fixo (Número): 32221111")) << registro.Mensagem;
    for (const auto& [como, resposta] : test_support::written_otherwise(soap(adicionar, aceito("CIOT-802")))) {
        SCOPED_TRACE(como);
        db->exec("update tab_tr_carregamento_cota set num_ciot = null where seq_carregamento = 802");
        stand_ins->answer("efrete", pef, {{200, resposta, "text/xml; charset=utf-8"}});
        const TResultCIOT r = lib->AdicionaOperacao(802, ocOrdemCarregamento);
        EXPECT_TRUE(r.Sucesso) << r.Mensagem;
        EXPECT_EQ(r.CIOT, "CIOT-802");
        EXPECT_EQ(ciot_de("tab_tr_carregamento_cota", "seq_carregamento", 802), "CIOT-802");
    }
    for (const auto& [como, resposta] : test_support::written_otherwise(soap(obter, motorista))) {
        SCOPED_TRACE(como);
        stand_ins->answer("efrete", motoristas, {{200, resposta, "text/xml; charset=utf-8"}});
        const TResultWS r = lib->ObtemMotorista(704);
        EXPECT_TRUE(r.Sucesso);
        EXPECT_EQ(r.Mensagem, registro.Mensagem);
    }
}

TEST_F(CIOTLibrary, AFailedWriteAfterTheServiceAcceptedIsReportedWithoutTheCIOT)
{
    db->exec("alter table tab_tr_acerto_frete rename column num_ciot to num_ciot_antigo");
    stand_ins->answer("efrete", pef, {xml(adicionar, aceito("AV-CIOT"))});
    const TResultCIOT r = lib->AdicionaOperacao(901, ocAcertoViagem);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(r.CIOT, "");
    EXPECT_TRUE(has(r.Mensagem, "num_ciot")) << r.Mensagem;
    // The statements before it stay: the CIOT exists at the service.
    EXPECT_EQ(sql("select count(*) from tab_tr_ciot where num_ciot = 'AV-CIOT'"), "1");
}

TEST_F(CIOTLibrary, RegistrationsSendThePersonAndTheVehicle)
{
    for (const char* path : {"/Services/VeiculosService.asmx", "/Services/ProprietariosService.asmx",
                             "/Services/MotoristasService.asmx"})
        stand_ins->answer("efrete", path, {xml(gravar, "<Sucesso>true</Sucesso>")});
    TResultWS r = lib->GravaVeiculo(761);
    EXPECT_TRUE(r.Sucesso) << r.Mensagem;
    std::string body = enviados().at(0);
    for (const char* part : {"<obj:Tara>7999</obj:Tara>", "<obj:CapacidadeKg>30000</obj:CapacidadeKg>",
                             "<obj:CapacidadeM3>90</obj:CapacidadeM3>", "<obj:TipoRodado>Truck</obj:TipoRodado>",
                             "<obj:TipoCarroceria>FechadaOuBau</obj:TipoCarroceria>",
                             "<obj:CodigoMunicipio>3550308</obj:CodigoMunicipio>", "<obj:RNTRC>012345678</obj:RNTRC>",
                             "<obj:Cor>Branca</obj:Cor>", "<obj1:Integrador>integrador-72</obj1:Integrador>"})
        EXPECT_TRUE(has(body, part)) << part;
    EXPECT_TRUE(lib->GravaVeiculo(762).Sucesso);  // no colour, other kinds
    body = enviados().at(0);
    EXPECT_TRUE(has(body, "<obj:TipoCarroceria>NaoAplicavel</obj:TipoCarroceria>"));
    EXPECT_TRUE(has(body, "<obj:TipoRodado>Cavalo</obj:TipoRodado>"));

    const struct {
        const char* name;
        TResultWS result;
        const char* message;
    } refused[] = {
        {"no licensing IBGE code", lib->GravaVeiculo(763), "Cidade de licenciamento não informada no veículo CCC3C33"},
        {"no vehicle", lib->GravaVeiculo(9999), "Cidade de licenciamento não informada no veículo "},
        {"owner without RNTRC", lib->GravaProprietario(705), "RNTRC não informado no proprietário Maria Sem Frota"},
        {"driver's address", lib->GravaMotorista(706), "Endereço do motorista inválido"},
    };
    for (const auto& k : refused) {
        EXPECT_FALSE(k.result.Sucesso) << k.name;
        EXPECT_EQ(k.result.Mensagem, k.message) << k.name;
    }
    EXPECT_TRUE(enviados().empty());

    r = lib->GravaProprietario(703);
    EXPECT_TRUE(r.Sucesso) << r.Mensagem;
    body = enviados().at(0);
    for (const char* part : {"<obj:RNTRC>012345678</obj:RNTRC>", "AUGUSTA", "<obj1:Numero>1500</obj1:Numero>",
                             "<obj1:CodigoMunicipio>3550308</obj1:CodigoMunicipio>", "Bela Vista"})
        EXPECT_TRUE(has(body, part)) << part;
    db->exec("update tab_pessoa set des_logradouro = 'RUA AUGUSTA' where cod_pessoa = 703");
    EXPECT_EQ(lib->GravaProprietario(703).Mensagem, "Endereço do proprietário inválido");

    // A refusal without a reason: the whole answer.
    const std::string sem_motivo = "<Sucesso>false</Sucesso>";
    stand_ins->answer("efrete", "/Services/MotoristasService.asmx", {xml(gravar, sem_motivo)});
    r = lib->GravaMotorista(704);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(r.Mensagem, soap(gravar, sem_motivo));
    body = enviados().at(0);
    for (const char* part : {"98765432100", "01234567890", "1980-05-17", "Ana Motorista", "999887766"})
        EXPECT_TRUE(has(body, part)) << part;
}

TEST_F(CIOTLibrary, ObtemMotoristaListsTheServicesRecord)
{
    const std::string resposta =
        "<Sucesso>true</Sucesso><Motorista><CPF>98765432100</CPF>"
        "<Nome>Jos\xC3\xA9 da Silva</Nome><CNH>01234567890</CNH><DataNascimento>1980-05-17T00:00:00"
        "</DataNascimento><NomeDeSolteiraDaMae>Ana</NomeDeSolteiraDaMae><Endereco><Bairro>Port\xC3\xA3o"
        "</Bairro><Rua>Bettega</Rua><Numero>900</Numero><CEP>81070000</CEP><CodigoMunicipio>4106902"
        "</CodigoMunicipio></Endereco><Telefones><Celular><DDD>41</DDD><Numero>999887766</Numero>"
        "</Celular><Fixo><DDD>41</DDD><Numero>32221111</Numero></Fixo></Telefones></Motorista>";
    stand_ins->answer("efrete", "/Services/MotoristasService.asmx", {xml(obter, resposta)});
    const TResultWS r = lib->ObtemMotorista(704);
    EXPECT_TRUE(r.Sucesso);
    // Only the name is decoded; the district keeps the answer's bytes one by one.
    EXPECT_EQ(r.Mensagem,
              "CPF: 98765432100\r\nNome: José da Silva\r\nCNH: 01234567890\r\n"
              "Nascimento: 1980-05-17T00:00:00\r\nNome da Mãe: Ana\r\r\n"
              "Bairro: Port\xC3\x83\xC2\xA3o\r\nRua: Bettega\r\nNúmero: 900\r\nCEP: 81070000\r\n"
              "Município IBGE: 4106902\r\r\nCelular (DDD): 41\r\nCelular (Número): 999887766\r\n"
              "Fixo (DDD): 41\r\nFixo (Número): 32221111");
    const std::string body = enviados().at(0);
    EXPECT_TRUE(has(body, "98765432100") && has(body, "01234567890")) << body;

    stand_ins->answer("efrete", "/Services/MotoristasService.asmx",
                      {xml(obter, "<Sucesso>false</Sucesso><Mensagem>Motorista nao encontrado</Mensagem>")});
    EXPECT_EQ(lib->ObtemMotorista(704).Mensagem, "Motorista nao encontrado");
}

TEST_F(CIOTLibrary, GetOperacaoOCReadsTheLoadingOrder)
{
    const eOperacao o = lib->GetOperacaoOC(801);
    EXPECT_EQ(o.Emitente, 72);
    EXPECT_EQ(o.TipoViagem, "Padrao");
    EXPECT_TRUE(o.EmissaoGratuita);
    EXPECT_EQ(o.MatrizCNPJ, "71000111000171");
    EXPECT_EQ(o.FilialCNPJ, "72000222000172");
    EXPECT_EQ(o.IdOperacaoCliente, "OC801");
    EXPECT_EQ(o.DataInicioViagem, EncodeDateTime(2030, 6, 10, 6, 30, 0, 0));
    EXPECT_EQ(o.DataFimViagem, EncodeDateTime(2030, 6, 12, 18, 0, 0, 0));
    EXPECT_EQ(o.CodigoNCMNaturezaCarga, 12019000);
    EXPECT_EQ(o.PesoCarga, 20000);
    ASSERT_EQ(o.Viagens.size(), 1u);
    const eViagem& v = o.Viagens[0];
    EXPECT_EQ(v.DocumentoViagem, "801");
    EXPECT_EQ(v.CodigoMunicipioOrigem, 3550308);
    EXPECT_EQ(v.CodigoMunicipioDestino, 4106902);
    EXPECT_EQ(v.Valores.TotalOperacao, 2000);
    EXPECT_EQ(v.Valores.TotalViagem, 2000);
    EXPECT_EQ(v.Valores.TotalDeAdiantamento, 500);
    EXPECT_EQ(v.Valores.TotalDeQuitacao, 1500);
    EXPECT_EQ(v.InformacoesBancarias.InstituicaoBancaria, "001");
    EXPECT_EQ(v.InformacoesBancarias.Conta, "56789-0");
    ASSERT_EQ(v.NotasFiscais.size(), 3u);
    // Only the first item row of an invoice counts.
    const eNotaFiscal& n = v.NotasFiscais[0];
    EXPECT_EQ(n.Numero, "4567");
    EXPECT_EQ(n.ValorTotal, 25000.5);
    EXPECT_EQ(n.ValorDaMercadoriaPorUnidade, 24000);
    EXPECT_EQ(n.CodigoNCMNaturezaCarga, 12019000);
    EXPECT_EQ(n.DescricaoDaMercadoria, "Soja em grãos");
    EXPECT_EQ(n.QuantidadeDaMercadoriaNoEmbarque, 12000);
    EXPECT_EQ(n.UnidadeDeMedidaDaMercadoria, "Tonelada");
    EXPECT_EQ(n.DiferencaDeFrete.Base, "QuantidadeDesembarque");
    EXPECT_EQ(v.NotasFiscais[1].CodigoNCMNaturezaCarga, 1);  // an item without NCM
    EXPECT_EQ(v.NotasFiscais[1].QuantidadeDaMercadoriaNoEmbarque, 500);
    ASSERT_EQ(o.Pagamentos.size(), 1u);
    EXPECT_EQ(o.Pagamentos[0].IdPagamentoCliente, "3");
    EXPECT_EQ(o.Pagamentos[0].Documento, "5001");
    EXPECT_EQ(o.Pagamentos[0].Valor, 1500);
    EXPECT_EQ(o.Pagamentos[0].DataDeLiberacao, EncodeDate(2030, 6, 15));
    EXPECT_EQ(o.Contratado.CpfOuCnpj, "12345678909");
    EXPECT_EQ(o.Contratado.RNTRC, "012345678");
    EXPECT_EQ(o.Motorista.CpfOuCnpj, "98765432100");
    EXPECT_EQ(o.Motorista.CNH, "01234567890");
    EXPECT_EQ(o.Motorista.Celular.DDD, "41");
    EXPECT_EQ(o.Motorista.Celular.Numero, "999887766");
    EXPECT_EQ(o.Destinatario.NomeOuRazaoSocial, "Cooperativa Destino");
    EXPECT_EQ(o.Destinatario.Endereco.Rua, "XV DE NOVEMBRO");
    EXPECT_EQ(o.Destinatario.Endereco.Numero, "50");
    EXPECT_EQ(o.Destinatario.Endereco.CodigoMunicipio, 4106902);
    EXPECT_EQ(o.Destinatario.Telefones.Fixo.Numero, "33221100");
    EXPECT_EQ(o.Destinatario.Telefones.Celular.Numero, "988776655");
    EXPECT_FALSE(o.Destinatario.ResponsavelPeloPagamento);
    EXPECT_EQ(o.Contratante.NomeOuRazaoSocial, "Transportes Filial Ltda");
    EXPECT_EQ(o.Contratante.RNTRC, "000722722");
    EXPECT_EQ(o.Contratante.Endereco.Rua, "SETE DE SETEMBRO");
    EXPECT_EQ(o.Contratante.Endereco.Numero, "2000 BLOCO B");
    EXPECT_EQ(o.Contratante.Telefones.Fixo.DDD, "41");
    EXPECT_EQ(o.Contratante.Telefones.Celular.Numero, "");
    EXPECT_TRUE(o.Contratante.ResponsavelPeloPagamento);
    EXPECT_EQ(o.TomadorServico.CpfOuCnpj, "44555666000177");
    EXPECT_EQ(o.TomadorServico.Endereco.Rua, "DAS INDÚSTRIAS");
    EXPECT_EQ(o.Subcontratante.CpfOuCnpj, "");
    ASSERT_EQ(o.Veiculos.size(), 2u);
    EXPECT_EQ(o.Veiculos[0].Placa, "AAA1A11");
    EXPECT_EQ(o.Veiculos[1].Placa, "BBB2B22");

    // The head office's own order: its own CNPJ, no invoices, no NCM, the item count, a time
    // that does not read.
    const eOperacao m = lib->GetOperacaoOC(802);
    EXPECT_EQ(m.MatrizCNPJ, "71000111000171");
    EXPECT_EQ(m.FilialCNPJ, "");
    EXPECT_EQ(m.CodigoNCMNaturezaCarga, 1);
    EXPECT_EQ(m.PesoCarga, 7);
    EXPECT_EQ(m.DataInicioViagem, EncodeDate(2030, 6, 10));
    ASSERT_EQ(m.Viagens.size(), 1u);
    EXPECT_TRUE(m.Viagens[0].NotasFiscais.empty());
    EXPECT_EQ(m.Pagamentos.at(0).IdPagamentoCliente, "0");
    ASSERT_EQ(m.Veiculos.size(), 1u);

    const eOperacao ct = lib->GetOperacaoCT(813);
    EXPECT_EQ(ct.IdOperacaoCliente, "CT813");
    EXPECT_EQ(ct.PesoCarga, 6);
    EXPECT_EQ(ct.Pagamentos.at(0).Documento, "6003");
    EXPECT_EQ(ct.Viagens.at(0).NotasFiscais.at(0).QuantidadeDaMercadoriaNoEmbarque, 6);
}

TEST_F(CIOTLibrary, GetOperacaoOCRefusesWhatTheRequestCannotGoWithout)
{
    // Planned for the day before the local date.
    runtime::set_clock([] { return EncodeDateTime(2030, 6, 11, 0, 0, 1, 0); });
    const TResultCIOT r = lib->AdicionaOperacao(801, ocOrdemCarregamento);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(r.Mensagem, "A data de início da viagem não pode ser menor que a data atual");
    EXPECT_TRUE(stand_ins->requests("efrete").empty());
    runtime::set_clock([] { return EncodeDateTime(2030, 6, 10, 23, 59, 0, 0); });

    const struct {
        const char* change;
        const char* undo;
        std::string message;
    } cases[] = {
        {"update tab_pessoa set des_logradouro = 'RUA' where cod_pessoa = 701",
         "update tab_pessoa set des_logradouro = 'RUA XV DE NOVEMBRO, 50' where cod_pessoa = 701",
         "Endereço do destinatário inválido"},
        {"update tab_empresa set des_logradouro = null where cod_empresa = 72",
         "update tab_empresa set des_logradouro = 'AVENIDA SETE DE SETEMBRO, 2000' where cod_empresa = 72",
         "Endereço do contratante inválido"},
        {"update tab_pessoa set des_logradouro = 'AVENIDA SEMNUMERO' where cod_pessoa = 702",
         "update tab_pessoa set des_logradouro = 'AVENIDA DAS INDÚSTRIAS, 500' where cod_pessoa = 702",
         "Endereço do tomador inválido"},
        {"delete from tab_tr_item_carregamento where num_nota = 4568", nullptr,
         "Nenhuma carga vinculada a nota 4568"},
    };
    for (const auto& k : cases) {
        db->exec(k.change);
        EXPECT_EQ(erro_de([&] { lib->GetOperacaoOC(801); }), k.message) << k.change;
        if (k.undo)
            db->exec(k.undo);
    }
    EXPECT_EQ(sql("select count(*) from tab_tr_ciot"), "0");
}

TEST_F(CIOTLibrary, GetOperacaoAVReadsTheSettlement)
{
    const eOperacao o = lib->GetOperacaoAV(901);
    EXPECT_EQ(o.TipoViagem, "TAC_Agregado");
    EXPECT_EQ(o.IdOperacaoCliente, "AV901");
    EXPECT_EQ(o.Emitente, 72);
    EXPECT_EQ(o.MatrizCNPJ, "71000111000171");
    EXPECT_EQ(o.DataInicioViagem, 0);
    EXPECT_EQ(o.DataFimViagem, EncodeDate(2030, 6, 30));
    EXPECT_EQ(o.CodigoNCMNaturezaCarga, 0);
    EXPECT_EQ(o.PesoCarga, 0);
    EXPECT_TRUE(o.Viagens.empty());
    EXPECT_TRUE(o.Pagamentos.empty());
    EXPECT_EQ(o.Contratado.RNTRC, "012345678");
    EXPECT_EQ(o.Motorista.CpfOuCnpj, "98765432100");
    EXPECT_EQ(o.Contratante.CpfOuCnpj, "72000222000172");
    EXPECT_EQ(o.Destinatario.CpfOuCnpj, "");
    EXPECT_EQ(o.TomadorServico.CpfOuCnpj, "");
    // Third party's and aggregate's vehicles by kind, then code; the owner's own fleet is out.
    std::vector<std::string> placas;
    for (const auto& v : o.Veiculos)
        placas.push_back(v.Placa);
    EXPECT_EQ(placas, (std::vector<std::string>{"AAA1A11", "DDD4D44", "BBB2B22"}));

    EXPECT_EQ(erro_de([&] { lib->GetOperacaoAV(902); }), "Nenhum motorista informado na frota");
    const TResultCIOT r = lib->AdicionaOperacao(902, ocAcertoViagem);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(r.Mensagem, "Nenhum motorista informado na frota");
}

}  // namespace
