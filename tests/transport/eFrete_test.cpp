// The e-Frete client: formatters, envelopes against the hand-written ones in data/, and the
// posts to the e-Frete stand-in. The stand-in tests show only that our client and our stand-in
// agree, not conformance with the real service.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>

#include "runtime/format.h"
#include "runtime/program.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/transport/fiscal_stand_ins.h"
#include "tests/transport/pfx_fixture.h"
#include "transport/ciot/eFrete.h"
#include "transport/ciot/eFrete_envelopes.h"
#include "transport/ciot/eFreteModel.h"
#include "transport/fiscal/certificate.h"
#include "tests/support/source_path.h"

using test_support::fiscal_stand_ins;

namespace {

namespace fs = std::filesystem;

// These three values are written out in the files of data/ too, and the comparisons there are byte
// for byte, so a change here needs the same change in those files.
const std::string schema_base = "http://schemas.teste.example";
const std::string integrador = "a1b2c3d4-e5f6-4711-8899-aabbccddeeff";
const std::string ciot = "123456789012/3456";

// Gives the raw bytes, with no conversion of line ends or encoding, because the envelopes are
// compared exactly, CRLF included.
std::string fixture(const std::string& name)
{
    return runtime::read_file_bytes(fs::path(TEST_DATA_DIR) / name);
}

// Plain text search, not XML matching: indentation, prefixes and \r\n in the part looked for all
// count.
bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The process's time zone for one test, given as a POSIX TZ text (no zone files needed).
class local_zone {
public:
    // The old value is copied before setenv runs, as the pointer getenv gave may no longer be
    // valid afterwards. tzset then makes the C library take up the new zone. TZ belongs to the
    // whole process, so objects of this class must be nested, never overlapped in another order.
    explicit local_zone(const char* tz)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    // A variable that was not set is removed again rather than set to an empty text, as the two
    // mean different things to tzset.
    ~local_zone()
    {
        if (m_old)
            ::setenv("TZ", m_old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // No value means TZ was not set at all, which differs from TZ set to an empty text.
    std::optional<std::string> m_old;
};

// The "&" in the complement is there for the CDATA check: it must come out as it stands, not as
// "&amp;".
eEndereco endereco_curitiba()
{
    return {"Jardim Botânico", "Rua XV de Novembro", "1500", "Apto 12 & 13", "80020310", 4106902};
}

// The operation of the hand-written opening and trip envelopes.
eOperacao operacao()
{
    // The dates are plain clock readings with no zone in them. The offset is added when the
    // envelope is built, so a test that compares the whole text must have a local_zone of "BRT3"
    // alive at that moment: 18:30 on 2 February then reads 2024-02-02T18:30:00.000-03:00.
    eOperacao o;
    o.Emitente = 1;
    o.TipoViagem = "Padrao";
    o.EmissaoGratuita = true;
    o.BloquearNaoEquiparado = false;
    o.MatrizCNPJ = "11222333000181";
    o.FilialCNPJ = "11222333000262";
    o.IdOperacaoCliente = "AV-1001";
    o.DataInicioViagem = EncodeDateTime(2024, 1, 31, 8, 0, 0, 0);
    o.DataFimViagem = EncodeDateTime(2024, 2, 2, 18, 30, 0, 0);
    o.CodigoNCMNaturezaCarga = 1201;
    o.PesoCarga = 1234.5;

    eViagem v1;
    v1.DocumentoViagem = "CT-e 123";
    v1.CodigoMunicipioOrigem = 3550308;
    v1.CodigoMunicipioDestino = 4106902;
    // Filled by position, so the order must follow the fields of the struct. The first trip leaves
    // both descriptions empty, while the second gives 50 with "Ajuda de custo" and 10 with
    // "Avaria", so the fixtures cover both forms. The amounts agree with each other: 4500.75 less
    // 1500 is 3000.75.
    v1.Valores = {5000, 4500.75, 1500, 3000.75, 0, 120.4, 0, "", 35.9, 0, ""};
    v1.TipoPagamento = "TransferenciaBancaria";
    v1.InformacoesBancarias = {"001", "1234", "56789-0"};
    eNotaFiscal n;
    n.Numero = "4567";
    n.Serie = "1";
    n.Data = EncodeDate(2024, 1, 30);
    n.ValorTotal = 25000.5;
    // Three decimals on purpose: a formatter that rounded to cents would break the fixture. It
    // also fits the rest of the invoice, since 20 units at 1250.025 make the total of 25000.5.
    n.ValorDaMercadoriaPorUnidade = 1250.025;
    n.CodigoNCMNaturezaCarga = 1201;
    n.DescricaoDaMercadoria = "Soja em grãos & farelo";
    n.UnidadeDeMedidaDaMercadoria = "Tonelada";
    n.TipoDeCalculo = "SemQuebra";
    n.ValorDoFretePorUnidadeDeMercadoria = 225;
    n.QuantidadeDaMercadoriaNoEmbarque = 20;
    n.ToleranciaDePerdaDeMercadoria = {"Nenhum", 0};
    n.DiferencaDeFrete = {"SemDiferenca", "QuantidadeDesembarque", {"Nenhum", 0}, {"Nenhum", 0},
                          {"Nenhum", 0}};
    v1.NotasFiscais = {n};

    eViagem v2;
    v2.DocumentoViagem = "CT-e 124";
    v2.CodigoMunicipioOrigem = 4106902;
    v2.CodigoMunicipioDestino = 4314902;
    v2.Valores = {800, 800, 0, 800, 0, 0, 50, "Ajuda de custo", 0, 10, "Avaria"};
    v2.TipoPagamento = "TransferenciaBancaria";
    v2.InformacoesBancarias = {"104", "4321", "98765-4"};
    o.Viagens = {v1, v2};

    o.Impostos = {10.5, 2.25, 0, 0, 0, ""};
    // The payment carries the same 1500 as the third amount of the first trip, and the same
    // document number as the Contratado below. The test for TAC_Agregado clears this list to see
    // its element disappear.
    o.Pagamentos = {{"AV-1001-1", EncodeDateTime(2024, 2, 3, 0, 0, 0, 0), 1500,
                     "TransferenciaBancaria", "SemCategoria", "12345678909",
                     {"237", "0987", "12345-6"}, "Adiantamento"}};
    o.Contratado = {"12345678909", "012345678"};
    o.Motorista = {"98765432100", "01234567890", {"41", "999887766"}};
    // The "<", ">" and "&" in the name show that party blocks escape their text. Among them, the
    // three parties also cover the telephone forms: both parts given, both empty, and, in the
    // Consignatario, a first part without a number.
    o.Destinatario = {"Cooperativa Agrícola <Sul> & Cia", "33444555000166", "",
                      {"Centro", "Rua das Flores", "100", "Sala 2", "80010000", 4106902},
                      "contato@coop.example", {{"41", "988776655"}, {"41", "33221100"}, {"", ""}},
                      false};
    o.Contratante = {"Transportes Teste Ltda", "11222333000181", "000123456",
                     {"Vila Mariana", "Rua Domingos de Morais", "2000", "", "04010100", 3550308},
                     "frete@teste.example", {{"", ""}, {"11", "30304040"}, {"11", "30304041"}},
                     true};
    o.Consignatario = {"Armazém Central", "55666777000188", "",
                       {"Industrial", "Avenida das Indústrias", "500", "Galpão 3", "81000000",
                        4106902},
                       "", {{"41", ""}, {"", ""}, {"", ""}}, false};
    o.Veiculos = {{"ABC1D23"}, {"XYZ9A87"}};
    o.ObservacoesAoTransportador = {"Carga frágil"};
    return o;
}

// The leading 0 is the weight, kept at zero to show that a closing still writes it. The
// description holds "<" and ">" so that its escaping can be checked.
eEncerramento encerramento()
{
    return {0, {1.5, 0.75, 11, 0, 2.5, "Taxa <municipal>"}};
}

// "]]>" inside the mother's name is the one sequence a CDATA section cannot hold, so the builder
// has to split it. Of the three telephones only the first is complete; the second lacks its first
// part and the third its number.
eMotorista2 motorista()
{
    return {"98765432100", "José da Silva & Filhos", "01234567890", EncodeDate(1980, 5, 17),
            "Maria ]]> Souza", endereco_curitiba(),
            {{"41", "999887766"}, {"", "33445566"}, {"41", ""}}};
}

// The last braces leave all the telephones empty, which must give an empty Telefones element
// rather than none.
eProprietario2 proprietario()
{
    return {"11222333000181", "Transportes Teste & Cia Ltda", "000123456",
            {"Vila Mariana", "Rua Domingos de Morais", "2000", "", "04010100", 3550308}, {}};
}

// Filled by position, with several numbers side by side. Two of them swapped would still compile,
// and just the comparison with the fixture file would show it.
eVeiculo2 veiculo()
{
    return {"ABC1D23", "12345678901", "9BWZZZ377VT004251", "000123456", 3, 3550308, "Volvo",
            "FH 540 & Globetrotter", 2020, 2021, "Branca", 7999, 30000, 90, "Truck",
            "FechadaOuBau"};
}

// The eight envelopes of the fixtures, by operation, with their files in data/.
struct envelope_case {
    efrete::operation op;
    const char* file;
    // A plain function pointer, which a lambda converts to when it captures nothing. The envelope
    // is therefore built when the test calls it, under the time zone the test has set, and not
    // when the table is initialised.
    efrete::lines (*build)();
};
// The order matters: EveryOperationPostsItsEnvelope matches the i-th request received with the
// i-th row here, so its calls must follow this order and a new row needs a call at the same place.
const envelope_case envelope_cases[] = {
    {efrete::operation::AdicionaOperacao, "efrete_adiciona_operacao.xml",
     [] { return efrete::AdicionarOperacaoTransporte(schema_base, integrador, operacao()); }},
    {efrete::operation::AdicionaViagem, "efrete_adiciona_viagem.xml",
     [] { return efrete::AdicionarViagem(schema_base, integrador, ciot, operacao()); }},
    {efrete::operation::CancelaOperacao, "efrete_cancela_operacao.xml",
     [] {
         // The post test passes this same reason to CancelaOperacao and expects the same file
         // back, so the two texts must stay equal.
         return efrete::CancelarOperacaoTransporte(schema_base, integrador, ciot,
                                                   "Frete cancelado & refeito");
     }},
    {efrete::operation::EncerraOperacao, "efrete_encerra_operacao.xml",
     [] { return efrete::EncerrarOperacaoTransporte(schema_base, integrador, ciot, encerramento()); }},
    {efrete::operation::GravaMotorista, "efrete_grava_motorista.xml",
     [] { return efrete::GravarMotorista(schema_base, integrador, motorista()); }},
    {efrete::operation::GravaProprietario, "efrete_grava_proprietario.xml",
     [] { return efrete::GravarProprietario(schema_base, integrador, proprietario()); }},
    {efrete::operation::GravaVeiculo, "efrete_grava_veiculo.xml",
     [] { return efrete::GravarVeiculo(schema_base, integrador, veiculo()); }},
    {efrete::operation::ObtemMotorista, "efrete_obtem_motorista.xml",
     [] { return efrete::ObterMotorista(schema_base, integrador, "98765432100", "01234567890"); }},
};

}  // namespace

TEST(eFreteModel, NumbersAndBooleansAreWrittenTheXmlWay)
{
    // Neither the C locale nor the regional settings may bring a decimal comma in.
    const std::string old_locale = std::setlocale(LC_NUMERIC, nullptr);
    // The old name was copied into a string first, since this call may overwrite the text
    // setlocale returned. Where the German locale is not installed the call fails and changes
    // nothing, and the comma then comes from the regional settings alone.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    runtime::force_brazilian_formats();
    // Whole numbers get neither a point nor padding zeros (1500), three decimals survive
    // (1250.025), and a large amount shows no thousands separator and no exponent (1234567.89).
    const struct { double valor; const char* esperado; } casos[] = {
        {2.5, "2.5"}, {1500, "1500"}, {1234.5, "1234.5"}, {0, "0"}, {-0.75, "-0.75"},
        {1250.025, "1250.025"}, {1234567.89, "1234567.89"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(FormataValor(c.valor), c.esperado) << c.valor;
    // Put back before the boolean checks. The loop uses EXPECT and not ASSERT, so a mismatch does
    // not leave the function ahead of this line and hand the German locale to later tests.
    std::setlocale(LC_NUMERIC, old_locale.c_str());
    EXPECT_EQ(FormataBoolean(true), "true");
    EXPECT_EQ(FormataBoolean(false), "false");
}

TEST(eFreteModel, DateTimeCarriesTheZoneOffsetOfThatMoment)
{
    // Both are encoded once, outside the zones below, and keep their clock reading in each of
    // them: a zone only changes the suffix. The 123 milliseconds of the second show that the
    // fraction is really written, always with three digits.
    const TDateTime janeiro = EncodeDateTime(2024, 1, 31, 10, 20, 30, 0);
    const TDateTime julho = EncodeDateTime(2024, 7, 1, 10, 20, 30, 123);
    // POSIX counts hours west of Greenwich, so the sign turns round: BRT3 gives -03:00 and
    // IST-5:30 gives +05:30, while a zero offset is written Z. The CET rule has summer time from
    // the last Sunday of March to the last Sunday of October, so 31 January gets +01:00 and 1 July
    // +02:00, whatever the date on which the test runs.
    const struct { const char* tz; TDateTime valor; const char* esperado; } casos[] = {
        {"BRT3", janeiro, "2024-01-31T10:20:30.000-03:00"},
        {"IST-5:30", janeiro, "2024-01-31T10:20:30.000+05:30"},
        {"NST3:30", julho, "2024-07-01T10:20:30.123-03:30"},
        {"UTC0", janeiro, "2024-01-31T10:20:30.000Z"},
        // Summer time counts only where the moment falls in it.
        {"CET-1CEST,M3.5.0,M10.5.0/3", janeiro, "2024-01-31T10:20:30.000+01:00"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", julho, "2024-07-01T10:20:30.123+02:00"},
    };
    for (const auto& c : casos) {
        // Lives for one round of the loop, so the former TZ is back before the next case sets its
        // own.
        local_zone zone(c.tz);
        EXPECT_EQ(FormataDataHora(c.valor), c.esperado) << c.tz;
    }
}

TEST(eFreteEnvelopes, MatchTheHandWrittenOnes)
{
    // The files in data/ were written with the offset -03:00, so the comparison would fail in
    // another zone.
    local_zone zone("BRT3");
    for (const auto& c : envelope_cases)
        EXPECT_EQ(efrete::text_of(c.build()), fixture(c.file)) << c.file;
}

TEST(eFreteEnvelopes, ValuesAreEscapedOrKeptInCdata)
{
    local_zone zone("BRT3");
    // The three envelopes take the two ways of writing text: CDATA sections for the driver,
    // escaped characters for the parties and for the description of a closing.
    const std::string gravar = efrete::text_of(efrete::GravarMotorista(schema_base, integrador, motorista()));
    const std::string abrir = efrete::text_of(
        efrete::AdicionarOperacaoTransporte(schema_base, integrador, operacao()));
    const std::string encerrar = efrete::text_of(
        efrete::EncerrarOperacaoTransporte(schema_base, integrador, ciot, encerramento()));
    EXPECT_TRUE(has(gravar, "<obj:Nome><![CDATA[José da Silva & Filhos]]></obj:Nome>"));
    EXPECT_TRUE(has(gravar, "<obj1:Complemento><![CDATA[Apto 12 & 13]]></obj1:Complemento>"));
    // The section is closed after "]]" and a new one opened for ">", so the forbidden sequence
    // never stands inside one section. A parser joins both pieces into "Maria ]]> Souza" again.
    EXPECT_TRUE(has(gravar, "<obj:NomeDeSolteiraDaMae><![CDATA[Maria ]]]]><![CDATA[> Souza]]>"
                            "</obj:NomeDeSolteiraDaMae>"));
    // The party block has no CDATA sections.
    EXPECT_TRUE(has(abrir, "<obj:NomeOuRazaoSocial>Cooperativa Agrícola &lt;Sul&gt; &amp; Cia"
                           "</obj:NomeOuRazaoSocial>"));
    // Text with nothing to escape goes out bare here, although the same element has a CDATA
    // section in the driver's address above.
    EXPECT_TRUE(has(abrir, "<obj1:Complemento>Galpão 3</obj1:Complemento>"));
    EXPECT_TRUE(has(encerrar, "<obj:DescricaoOutrosImpostos>Taxa &lt;municipal&gt;"));
    // A closing states its weight even when it is none.
    EXPECT_TRUE(has(encerrar, "            <obj:PesoCarga>0</obj:PesoCarga>\r\n"));
}

TEST(eFreteEnvelopes, TelephonesWithAMissingPartAreLeftOut)
{
    // No time zone is set, because none of the parts looked for below holds a time.
    const std::string gravar = efrete::text_of(efrete::GravarMotorista(schema_base, integrador, motorista()));
    EXPECT_TRUE(has(gravar, "<obj1:Celular>\r\n"));
    EXPECT_FALSE(has(gravar, "<obj1:Fixo>"));
    EXPECT_FALSE(has(gravar, "<obj1:Fax>"));
    // With all three telephones empty the wrapper itself still goes out, opened and closed with
    // nothing between.
    const std::string proprietario_sem_fones =
        efrete::text_of(efrete::GravarProprietario(schema_base, integrador, proprietario()));
    EXPECT_TRUE(has(proprietario_sem_fones, "            <obj:Telefones>\r\n"
                                            "            </obj:Telefones>\r\n"));
}

TEST(eFreteEnvelopes, SettlementAsTacAgregadoCarriesNoTripsNorCargo)
{
    local_zone zone("BRT3");
    // Starts from the complete operation and takes things away, so whatever is missing below is
    // due to these changes and not to an operation that was thin from the start.
    eOperacao o = operacao();
    o.TipoViagem = "TAC_Agregado";
    o.Viagens.clear();
    o.Pagamentos.clear();
    o.FilialCNPJ.clear();
    // A date of 0 counts as not given and its element is left out. DataFimViagem keeps its value
    // and must still be there.
    o.DataInicioViagem = 0;
    // A weight of zero leaves the element out of an opening, whereas a closing writes PesoCarga
    // with 0.
    o.PesoCarga = 0;
    const std::string abrir = efrete::text_of(efrete::AdicionarOperacaoTransporte(schema_base, integrador, o));
    // CodigoNCMNaturezaCarga and Destinatario are still filled in the operation, so they are not
    // left out for being empty. The last two names were never given a value. The search is for
    // plain text, so an opening tag, a closing tag or an empty element would each be found.
    for (const char* fora : {"CodigoNCMNaturezaCarga", "obj:Destinatario", "adic:Viagens",
                             "adic:Pagamentos", "obj:FilialCNPJ", "obj:DataInicioViagem",
                             "obj:PesoCarga", "obj:Subcontratante", "obj:TomadorServico"})
        EXPECT_FALSE(has(abrir, fora)) << fora;
    EXPECT_TRUE(has(abrir, "<obj:DataFimViagem>2024-02-02T18:30:00.000-03:00</obj:DataFimViagem>"));
    EXPECT_TRUE(has(abrir, "<obj:Contratante>"));
    // The operation gives no remark of this kind, and the wrapper is sent all the same, empty.
    EXPECT_TRUE(has(abrir, "<obj:ObservacoesAoCredenciado>\r\n"
                           "            </obj:ObservacoesAoCredenciado>\r\n"));

    // Adding trips always sends the two wrappers, empty or not.
    const std::string adicionar = efrete::text_of(efrete::AdicionarViagem(schema_base, integrador, ciot, o));
    EXPECT_TRUE(has(adicionar, "            <adic:Viagens>\r\n            </adic:Viagens>\r\n"
                               "            <adic:Pagamentos>\r\n            </adic:Pagamentos>\r\n"));
}

TEST(eFreteEnvelopes, EndpointTakesTheServicesPortUnlessTheHostNamesOne)
{
    // The path comes from the service table, so this test settles just the scheme, host and port.
    const auto& s = efrete::service_of(efrete::operation::AdicionaOperacao);
    const std::string path = s.service_path;
    // A bare host gets the port 6061 of the service. A host that already has ":40123" keeps it and
    // gets no second port.
    EXPECT_EQ(efrete::endpoint_of(s, "sistema.efrete.com"), "https://sistema.efrete.com:6061" + path);
    EXPECT_EQ(efrete::endpoint_of(s, "127.0.0.1:40123"), "https://127.0.0.1:40123" + path);
}

// The answers are read as XML: only the operation's result saying Sucesso "true" is success.
TEST(eFreteResposta, OnlyTheResultsOwnSucessoElementSaysSuccess)
{
    // Frames a result as the answer to GravaVeiculo, whose elements are GravarResponse and
    // GravarResult. The default namespace on the response passes to what is inside, and the
    // optional header lets a case place a Sucesso outside the body.
    const auto soap = [](const std::string& body, const std::string& header = "") {
        return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">" +
               (header.empty() ? "" : "<s:Header>" + header + "</s:Header>") +
               "<s:Body><GravarResponse xmlns=\"urn:r\"><GravarResult>" + body +
               "</GravarResult></GravarResponse></s:Body></s:Envelope>";
    };
    // The blanks around "ok" must be gone when the message is read. The failure cases below are
    // made by cutting or altering this same text.
    const std::string aceito = soap("<Sucesso>true</Sucesso><Mensagem> ok </Mensagem>");
    // These answers can all be read, including the refusals: no exception comes, and a missing
    // Mensagem gives an empty text. The byte-order mark arrives as three ordinary characters,
    // since StreamParaTexto makes one character of each byte, and the reader has to pass over
    // them. The fault row is used again by its index after the loop, so a row put in before it
    // moves that index.
    const struct {
        const char* name;
        std::string answer;
        bool sucesso;
        const char* mensagem;
    } lidas[] = {
        {"accepted", aceito, true, "ok"},
        {"prefixed", soap("<a:Sucesso xmlns:a=\"urn:o\">true</a:Sucesso>"), true, ""},
        {"blanks around", soap("<Sucesso>\r\n true </Sucesso>"), true, ""},
        // What a record inside the result holds is the record's.
        {"nested deeper", soap("<Resultado><Sucesso>true</Sucesso></Resultado>"), false, ""},
        {"a trip's success", soap("<Viagem><Sucesso>true</Sucesso></Viagem><Sucesso>false</Sucesso>"
                                  "<Mensagem>Operação recusada</Mensagem>"), false, "Operação recusada"},
        {"another operation's result",
         "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><ObterResponse>"
         "<ObterResult><Sucesso>true</Sucesso></ObterResult></ObterResponse></s:Body></s:Envelope>", false, ""},
        {"a foreign element first",
         "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><ObterResponse><GravarResult>"
         "<Sucesso>true</Sucesso></GravarResult></ObterResponse><GravarResponse><GravarResult><Sucesso>false"
         "</Sucesso><Mensagem>Recusado</Mensagem></GravarResult></GravarResponse></s:Body></s:Envelope>",
         false, "Recusado"},
        {"result outside a response",
         "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
         "<GravarResult><Sucesso>true</Sucesso></GravarResult></s:Body></s:Envelope>", false, ""},
        {"byte-order mark", StreamParaTexto("\xEF\xBB\xBF") + aceito, true, "ok"},
        {"refused", soap("<Sucesso>false</Sucesso><Mensagem>Recusado</Mensagem>"), false, "Recusado"},
        {"other case", soap("<Sucesso>True</Sucesso>"), false, ""},
        {"partial", soap("<SucessoParcial>true</SucessoParcial>"), false, ""},
        {"partial first", soap("<SucessoParcial>true</SucessoParcial><Sucesso>false</Sucesso>"), false, ""},
        {"CDATA", soap("<Mensagem><![CDATA[<Sucesso>true</Sucesso>]]></Mensagem>"), false, "<Sucesso>true</Sucesso>"},
        {"comment", soap("<!-- <Sucesso>true</Sucesso> --><Sucesso>false</Sucesso>"), false, ""},
        {"in the header", soap("<Sucesso>false</Sucesso>", "<Sucesso>true</Sucesso>"), false, ""},
        {"fault", soap("<s:Fault><faultcode>s:Server</faultcode><faultstring>Integrador inválido</faultstring>"
                       "<detail><Sucesso>true</Sucesso></detail></s:Fault>"), false, ""},
    };
    for (const auto& c : lidas) {
        SCOPED_TRACE(c.name);
        // The operation decides which response and result names are accepted, so the ObterResult
        // row reads as no success although its own Sucesso says true.
        const TRespostaEFrete r(efrete::operation::GravaVeiculo, c.answer);
        EXPECT_EQ(r.Sucesso(), c.sucesso);
        EXPECT_EQ(r.Valor("Mensagem"), c.mensagem);
    }
    // Index 16 is the fault row. Its message comes from the faultstring through Falha, while
    // Mensagem stays empty and the Sucesso inside the detail counts for nothing.
    EXPECT_EQ(TRespostaEFrete(efrete::operation::GravaVeiculo, lidas[16].answer).Falha(), "Integrador inválido");

    // Here the constructor itself must throw. Texts ending in "(" are followed by the parser's own
    // detail, so erro is compared as a beginning. The first cut keeps 13 characters from
    // "<Sucesso>true", which ends the answer exactly after "true"; the second drops just the final
    // ">". In the letter case row rfReplaceAll changes both tags of the body, so the XML stays
    // well formed and only the name is wrong.
    const struct {
        const char* name;
        std::string answer;
        const char* erro;
    } falhas[] = {
        {"cut after true", aceito.substr(0, aceito.find("<Sucesso>true") + 13),
         "e-Frete GravaVeiculo: a resposta não é um XML válido ("},
        {"cut at the end", aceito.substr(0, aceito.size() - 1), "e-Frete GravaVeiculo: a resposta não é um XML válido ("},
        {"transport text", "O serviço e-Frete respondeu com o status HTTP 404 (https://h/x)",
         "e-Frete GravaVeiculo: O serviço e-Frete respondeu com o status HTTP 404 (https://h/x)"},
        {"empty", "", "e-Frete GravaVeiculo: resposta vazia"},
        {"no envelope", "<R><Sucesso>true</Sucesso></R>", "e-Frete GravaVeiculo: a resposta não traz o corpo SOAP"},
        {"entities", "<!DOCTYPE s:Envelope [<!ENTITY t \"true\">]>" + soap("<Sucesso>&t;</Sucesso>"),
         "e-Frete GravaVeiculo: a resposta não é um XML válido ("},
        // One request, one answer: two of them are neither taken.
        {"two responses", StringReplace(aceito, "</s:Body>", "<GravarResponse/></s:Body>", rfReplaceAll),
         "e-Frete GravaVeiculo: a resposta traz mais de um elemento GravarResponse"},
        {"two results", StringReplace(aceito, "</GravarResponse>", "<GravarResult/></GravarResponse>", rfReplaceAll),
         "e-Frete GravaVeiculo: a resposta traz mais de um elemento GravarResult"},
        // The frame as the authorities' answers have it: one body of one SOAP envelope.
        {"accepted in the first body", aceito.substr(0, aceito.find("</s:Envelope>")) +
                                           "<s:Body><GravarResponse><GravarResult><Sucesso>false</Sucesso>"
                                           "</GravarResult></GravarResponse></s:Body></s:Envelope>",
         "e-Frete GravaVeiculo: a resposta veio com mais de um corpo SOAP"},
        {"an envelope of another namespace", StringReplace(aceito, "http://schemas.xmlsoap.org/soap/envelope/", "urn:s", rfNone),
         "e-Frete GravaVeiculo: a resposta não traz o corpo SOAP"},
        {"a body of another letter case", StringReplace(aceito, "s:Body>", "s:body>", rfReplaceAll),
         "e-Frete GravaVeiculo: a resposta veio com o elemento body fora do lugar no envelope SOAP"},
        {"two headers", StringReplace(soap("<Sucesso>true</Sucesso>", "<x/>"), "<s:Header>", "<s:Header/><s:Header>", rfNone),
         "e-Frete GravaVeiculo: a resposta veio com mais de um cabeçalho SOAP"},
        {"a header after the body", StringReplace(aceito, "</s:Body>", "</s:Body><s:Header/>", rfNone),
         "e-Frete GravaVeiculo: a resposta veio com o cabeçalho SOAP depois do corpo"},
    };
    for (const auto& c : falhas) {
        SCOPED_TRACE(c.name);
        try {
            const TRespostaEFrete r(efrete::operation::GravaVeiculo, c.answer);
            // Reached only when the constructor accepted the answer. It reports what would have
            // been taken for the result.
            ADD_FAILURE() << "read, success " << r.Sucesso();
        } catch (const std::runtime_error& e) {
            // rfind with position 0 can match just at the start, so this reads as "the message
            // begins with c.erro".
            EXPECT_EQ(std::string(e.what()).rfind(c.erro, 0), 0u) << e.what();
        }
    }
}

// Each field a reader takes from a group of an answer (the result, a record inside it) is given
// there once and is text, with nothing but blanks beside the group's elements, as in the
// authorities' answers: a field given twice, an element inside one, text beside the fields or
// beside the result in its response, and a record given twice refuse the answer naming the field
// and the group. Fields written with comments, CDATA sections, character references or blanks
// around them read as ever.
TEST(eFreteResposta, EachFieldIsGivenOnceAndAsText)
{
    // The frame for ObtemMotorista, whose elements are ObterResponse and ObterResult.
    const auto soap = [](const std::string& result) {
        return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><ObterResponse "
               "xmlns=\"urn:r\"><ObterResult>" + result + "</ObterResult></ObterResponse></s:Body></s:Envelope>";
    };
    // Numero stands twice, once in Endereco and once in Celular, so the reader must take each from
    // its own group: 900 for the address and 999887766 for the telephone.
    const std::string answer =
        soap("<Sucesso>true</Sucesso><Mensagem>ok</Mensagem><Motorista><CPF>98765432100</CPF><Nome>Jos\xC3\xA9</Nome>"
             "<Endereco><Bairro>Centro</Bairro><Numero>900</Numero></Endereco><Telefones><Celular><DDD>41</DDD>"
             "<Numero>999887766</Numero></Celular></Telefones></Motorista>");
    // Everything ObtemMotorista's reader takes.
    const auto read = [](const std::string& text) {
        const TRespostaEFrete r(efrete::operation::ObtemMotorista, text);
        // Endereco and Celular are asked for without naming their parents, though they lie inside
        // Motorista. A record that is absent raises nothing, and its fields then read as empty
        // texts.
        const runtime::xml::element m = r.Elemento("Motorista"), e = r.Elemento("Endereco"), c = r.Elemento("Celular");
        return std::string(r.Sucesso() ? "true" : "false") + "|" + r.Valor("Mensagem") + "|" + r.Valor(m, "CPF") + "|" +
               r.Valor(m, "Nome") + "|" + r.Valor(e, "Bairro") + "|" + r.Valor(e, "Numero") + "|" + r.Valor(c, "DDD") +
               "|" + r.Valor(c, "Numero");
    };
    // Takes the whole of read() as one step: the refusal may come from opening the answer or from
    // taking a field. The message is compared in full, so it has to name the right field and
    // group.
    const auto refused = [&](const std::string& text, const std::string& expected) {
        try {
            ADD_FAILURE() << "read as " << read(text);
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "e-Frete ObtemMotorista: a resposta veio malformada: " + expected);
        }
    };
    const std::string plain = read(answer);
    // ASSERT, because the comparisons at the end of the test take this reading as their measure.
    ASSERT_EQ(plain, "true|ok|98765432100|Jos\xC3\xA9|Centro|900|41|999887766");
    const struct {
        const char* name;
        // Tells apart fields of the same name: 0 is the first in the answer and -1 the last, which
        // for Numero are the one in Endereco and the one in Celular.
        int occurrence;
        const char* group;
    } fields[] = {
        {"Sucesso", 0, "ObterResult"}, {"Mensagem", 0, "ObterResult"}, {"CPF", 0, "Motorista"},
        {"Nome", 0, "Motorista"},      {"Bairro", 0, "Endereco"},      {"Numero", 0, "Endereco"},
        {"DDD", 0, "Celular"},         {"Numero", -1, "Celular"},
    };
    // Spoils one field at a time, in each of the ways field_lies knows, and expects the refusal
    // that comes with that way.
    for (const auto& f : fields)
        for (const auto& lie : test_support::lying::field_lies(answer, f.name, f.occurrence, "false", f.group, f.group)) {
            SCOPED_TRACE(lie.name);
            refused(lie.answer, lie.refusal);
        }
    namespace lying = test_support::lying;
    // The text lands next to the named element, so the message names its parent: ObterResponse for
    // the result and ObterResult for the driver.
    refused(lying::with_text_beside(answer, "ObterResult", "true"), "texto \"true\" fora do lugar em ObterResponse");
    refused(lying::with_text_beside(answer, "Motorista", "true"), "texto \"true\" fora do lugar em ObterResult");
    // The second record holds another CPF. Taking either of them would be a guess, so the count
    // and the group are reported instead.
    refused(lying::with_field_twice(answer, "Motorista", "<CPF>11122233344</CPF>"),
            "Motorista informado 2 vezes em ObterResult");
    // Sucesso of another prefix is Sucesso all the same, and letter case counts.
    refused(soap("<Sucesso>false</Sucesso><a:Sucesso xmlns:a=\"urn:o\">true</a:Sucesso>"),
            "Sucesso informado 2 vezes em ObterResult");
    // SUCESSO is another name to XML, so it is neither a second Sucesso nor a contradiction. With
    // no Mensagem and no Motorista the other seven fields are empty, which leaves the seven bars.
    EXPECT_EQ(read(soap("<Sucesso>true</Sucesso><SUCESSO>false</SUCESSO>")), "true|||||||");
    // The same content in other XML spellings must read exactly like the plain answer, so the
    // strictness above does not reject lawful variants.
    for (const auto& [how, text] : test_support::written_otherwise(answer)) {
        SCOPED_TRACE(how);
        EXPECT_EQ(read(text), plain);
    }
}

TEST(eFrete, AjustaRequisicaoGivesTheProxyRequestThePefForm)
{
    // A global that the client reads. It is put back by hand near the end, as this test has no
    // fixture class to do it.
    const std::string saved = BaseSchemasEFrete;
    BaseSchemasEFrete = schema_base;
    const std::string pef = schema_base + "/efrete/pef";
    // The root element as the proxy writes it, character for character. AjustaRequisicao exchanges
    // it for the PEF root.
    const std::string runtime_root =
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
        " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
        " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
    // Taken from an operation of the PEF service, so the expected texts below follow the real root
    // instead of a second copy of it.
    const std::string root = efrete::root_start(efrete::service_of(efrete::operation::CancelaOperacao),
                                                schema_base);
    // One element for each rule: three namespaces that turn into the prefixes pef, obj and obj1,
    // two empty dates that are dropped, an xsi:nil that is removed while its element stays, and a
    // Nome with no rule that goes through untouched. The byte E3 in it shows that the encoding is
    // left alone as well.
    const std::string pedido =
        runtime_root + "<SOAP-ENV:Body><ObterTransacoes xmlns=\"" + pef + "\">"
        "<ObterTransacoesRequest xmlns=\"" + pef + "/objects\">"
        "<Token xmlns=\"" + schema_base + "/efrete/objects\"></Token>"
        "<Integrador xmlns=\"" + schema_base + "/efrete/objects\">X</Integrador>"
        "<Versao xmlns=\"" + schema_base + "/efrete/objects\">1</Versao>"
        "<DataInicial/><DataFinal/><MatrizCNPJ>112</MatrizCNPJ>"
        "<CIOTs xmlns=\"" + pef + "/objects\" xsi:nil=\"true\"/>"
        "<Nome>Jo\xE3o</Nome>"
        "</ObterTransacoesRequest></ObterTransacoes></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    EXPECT_EQ(AjustaRequisicao("ObterTransacoes", pedido),
              root + "<soapenv:Body><pef:ObterTransacoes><obj:ObterTransacoesRequest>"
                     "<obj1:Token></obj1:Token><obj1:Integrador>X</obj1:Integrador>"
                     "<obj1:Versao>1</obj1:Versao><obj:MatrizCNPJ>112</obj:MatrizCNPJ>"
                     "<obj:CIOTs/><Nome>Jo\xE3o</Nome></obj:ObterTransacoesRequest>"
                     "</pef:ObterTransacoes></soapenv:Body></soapenv:Envelope>");
    // Any other method only gets the PEF root.
    EXPECT_EQ(AjustaRequisicao("Outro", runtime_root + "<Token/></SOAP-ENV:Envelope>"),
              root + "<Token/></SOAP-ENV:Envelope>");
    BaseSchemasEFrete = saved;

    // Both X are replaced, giving "a-b-c". The second text, "ab", occurs nowhere and changes
    // nothing.
    std::string t = "aXbXc";
    SubstituiTextos(t, {"X", "ab"}, "-");
    EXPECT_EQ(t, "a-b-c");
    // Each byte becomes one character: the two bytes C3 A9 of a UTF-8 "é" come out as "Ã" and "©",
    // which take two bytes each.
    EXPECT_EQ(StreamParaTexto("caf\xC3\xA9"), "caf\xC3\x83\xC2\xA9");
    // Here one character gives one byte. The euro sign as 80 shows that the code page is
    // Windows-1252 and not Latin-1, which has no euro.
    EXPECT_EQ(TextoParaStream("café €"), "caf\xE9 \x80");
}

// ---- against the e-Frete stand-in ----

class EFreteStandIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Made first: TearDown takes a null pointer to mean that nothing after this point was
        // saved or changed.
        stand_ins = std::make_unique<fiscal_stand_ins>();
        m_host = ServidorEFrete;
        m_schemas = BaseSchemasEFrete;
        ServidorEFrete = stand_ins->efrete_host();
        BaseSchemasEFrete = schema_base;
        m_cwd = fs::current_path();
        // The request files go to the program's folder, whatever the current one is.
        work = fiscal_test::scratch_folder("efrete-work");
        runtime::set_program_folder(work);
        // The current folder is kept apart from the program's folder, so a request file written
        // relative to the wrong one shows up here.
        elsewhere = fiscal_test::scratch_folder("efrete-cwd");
        store_folder = fiscal_test::scratch_folder("efrete-store");
        fs::current_path(elsewhere);
        const std::string pfx = stand_ins->client_pfx();
        serial = fiscal::certificate::from_pfx(pfx, stand_ins->client_pfx_password()).serial();
        runtime::write_file_bytes(store_folder / (serial + ".pfx"), pfx);
    }
    void TearDown() override
    {
        if (!stand_ins)
            return;
        // Must come before the folders are removed, as the test's current folder is one of them.
        fs::current_path(m_cwd);
        runtime::set_program_folder({});
        fs::remove_all(work);
        fs::remove_all(elsewhere);
        fs::remove_all(store_folder);
        ServidorEFrete = m_host;
        BaseSchemasEFrete = m_schemas;
    }

    TeFrete client(const std::string& certificado) const
    {
        TeFrete c(integrador);
        c.Certificado = certificado;
        c.Certificados = fiscal::certificate_store(store_folder, stand_ins->client_pfx_password());
        c.Conexao.ca_file = stand_ins->ca_file();
        return c;
    }
    // The list holds a single answer, and it serves more than one request:
    // EveryOperationPostsItsEnvelope sends eight posts over these four paths and gets it each
    // time.
    void answer_everywhere(const test_support::stand_in_answer& a) const
    {
        for (const char* path : {"/Services/PefService.asmx", "/Services/MotoristasService.asmx",
                                 "/Services/ProprietariosService.asmx", "/Services/VeiculosService.asmx"})
            stand_ins->answer("efrete", path, {a});
    }
    // Callers compare the whole set, so a temporary file left behind is noticed as well as a
    // missing one.
    std::set<std::string> files_in_work() const
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(work))
            names.insert(e.path().filename().string());
        return names;
    }

    std::unique_ptr<fiscal_stand_ins> stand_ins;
    fs::path work, elsewhere, store_folder;
    std::string serial;
    // Set when the fixture object is built, before SetUp, and undone after TearDown, so the
    // envelopes with dates match the files in each of these tests.
    local_zone zone{"BRT3"};

private:
    std::string m_host, m_schemas;
    fs::path m_cwd;
};

TEST_F(EFreteStandIn, EveryOperationPostsItsEnvelope)
{
    const std::string ok = "<Sucesso>true</Sucesso>";
    answer_everywhere({200, ok, "text/xml; charset=utf-8"});
    TeFrete c = client(serial);
    std::string request_xml;
    // The calls from here on follow the rows of envelope_cases, with the same arguments, because
    // the requests are matched by position.
    EXPECT_EQ(c.AdicionaOperacao(operacao(), request_xml), ok);
    // The text handed back to the caller is the UTF-8 envelope, the same bytes that are posted,
    // and not the Windows-1252 form kept on disk.
    EXPECT_EQ(request_xml, fixture("efrete_adiciona_operacao.xml"));
    EXPECT_EQ(c.AdicionaViagem(ciot, operacao()), ok);
    EXPECT_EQ(c.CancelaOperacao(ciot, "Frete cancelado & refeito"), ok);
    EXPECT_EQ(c.EncerraOperacao(ciot, encerramento()), ok);
    EXPECT_EQ(c.GravaMotorista(motorista()), ok);
    EXPECT_EQ(c.GravaProprietario(proprietario()), ok);
    EXPECT_EQ(c.GravaVeiculo(veiculo()), ok);
    EXPECT_EQ(c.ObtemMotorista("98765432100", "01234567890"), ok);

    const auto requests = stand_ins->requests("efrete");
    // ASSERT, since the loop uses one index for both lists and would run past the table if there
    // were more requests.
    ASSERT_EQ(requests.size(), std::size(envelope_cases));
    std::set<std::string> expected_files;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const auto& c = envelope_cases[i];
        const auto& r = requests[i];
        const auto& s = efrete::service_of(c.op);
        SCOPED_TRACE(c.file);
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.path, s.service_path);
        EXPECT_EQ(r.body, fixture(c.file));
        EXPECT_EQ(r.header("Content-Type"), "text/xml; charset=utf-8");
        // SOAP 1.1 wants the action between double quotes, so they are part of the header's value.
        EXPECT_EQ(r.header("SOAPAction"), "\"" + schema_base + s.action_path + "\"");
        // A subject is present only if the client showed its certificate in the TLS handshake.
        EXPECT_NE(r.client_subject, "");
        // An empty name means the operation keeps no request file. For the others the copy on disk
        // is in Windows-1252 while the body posted is UTF-8, hence the conversion of the fixture.
        if (*s.request_file) {
            expected_files.insert(s.request_file);
            EXPECT_EQ(runtime::read_file_bytes(work / s.request_file),
                      runtime::utf8_to_cp1252(fixture(c.file)));
            // It names the carrier, the driver and the amounts: the program's user alone reads it.
            EXPECT_EQ(fs::status(work / s.request_file).permissions(),
                      fs::perms::owner_read | fs::perms::owner_write);
        }
    }
    // Written out by hand and not taken from the service table, so an operation that began or
    // ceased to keep its file would be noticed here.
    EXPECT_EQ(files_in_work(), (std::set<std::string>{"AdicionaOperacao.xml", "AdicionaViagem.xml",
                                                      "CancelaOperacao.xml", "EncerraOperacao.xml"}));
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(EFreteStandIn, RequestFileReplacesWhatStoodUnderItsNameWithoutFollowingIt)
{
    answer_everywhere({200, "<Sucesso>true</Sucesso>", "text/xml; charset=utf-8"});
    // A link to another file, and a file anyone may read: both replaced by a private file;
    // the linked file is not touched.
    const fs::path alvo = elsewhere / "alvo.txt";
    runtime::write_file_bytes(alvo, "intocado");
    fs::create_symlink(alvo, work / "CancelaOperacao.xml");
    runtime::write_file_bytes(work / "EncerraOperacao.xml", "antigo");
    // Open to everyone, so a client that wrote into the old file would leave these permissions on
    // it and fail the check for owner access alone.
    fs::permissions(work / "EncerraOperacao.xml", fs::perms::all);
    TeFrete c = client(serial);
    EXPECT_EQ(c.CancelaOperacao(ciot, "x"), "<Sucesso>true</Sucesso>");
    EXPECT_EQ(c.EncerraOperacao(ciot, encerramento()), "<Sucesso>true</Sucesso>");
    EXPECT_EQ(runtime::read_file_bytes(alvo), "intocado");
    for (const char* name : {"CancelaOperacao.xml", "EncerraOperacao.xml"}) {
        SCOPED_TRACE(name);
        const fs::path f = work / name;
        // symlink_status looks at the name itself. Plain status would follow a link and report the
        // regular file behind it, so a link left in place would go unnoticed.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(f)));
        EXPECT_EQ(fs::status(f).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_NE(runtime::read_file_bytes(f).find("<soapenv:Envelope"), std::string::npos);
    }
    EXPECT_EQ(files_in_work(), (std::set<std::string>{"CancelaOperacao.xml", "EncerraOperacao.xml"}));
}

TEST_F(EFreteStandIn, CertificateIsFoundByItsExactSerial)
{
    answer_everywhere({200, "<Sucesso>true</Sucesso>", "text/xml; charset=utf-8"});
    std::string lower = serial;
    for (char& ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // The serial must have at least one letter, or its lower-case form would be the same text and
    // the case check below would prove nothing.
    ASSERT_NE(lower, serial);
    // Another letter case, an unknown serial and a trailing blank: each is answered with a text
    // and not an exception.
    for (const std::string& s : {lower, std::string("0123ABCD"), serial + " "})
        EXPECT_EQ(client(s).ObtemMotorista("98765432100", ""), "Certificado inválido") << s;
    // The missing certificate is noticed before anything is sent.
    EXPECT_TRUE(stand_ins->requests("efrete").empty());

    // Without a serial no certificate is presented: refused where one is required.
    const std::string refused = client("").ObtemMotorista("98765432100", "");
    EXPECT_FALSE(has(refused, "Sucesso")) << refused;
    stand_ins->efrete_requires_certificate(false);
    EXPECT_EQ(client("").ObtemMotorista("98765432100", ""), "<Sucesso>true</Sucesso>");
    const auto requests = stand_ins->requests("efrete");
    // One request, not two: the attempt refused for want of a certificate never reached the list.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].client_subject, "");
}

TEST_F(EFreteStandIn, AnswersAndFailuresComeBackAsText)
{
    // Holds an accented letter in UTF-8, so the expected text also shows the byte by byte reading
    // of the answer.
    const std::string fault =
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
        "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>Integrador inválido"
        "</faultstring></soap:Fault></soap:Body></soap:Envelope>";
    const struct {
        const char* name;
        test_support::stand_in_answer answer;
        std::string expected;  // empty: an error text
    } cases[] = {
        {"SOAP fault", {500, fault, "text/xml; charset=utf-8"},
         runtime::cp1252_to_utf8(fault)},
        // Each byte of the answer is one character: UTF-8 "é" arrives as two.
        {"UTF-8 answer", {200, "<Mensagem>Opera\xC3\xA7\xC3\xA3o é</Mensagem>", "text/xml"},
         "<Mensagem>Opera\xC3\x83\xC2\xA7\xC3\x83\xC2\xA3o \xC3\x83\xC2\xA9</Mensagem>"},
        {"HTML 404", {404, "<html><body>Not Found</body></html>", "text/html"}, ""},
        {"HTML 200", {200, "<html><body>Proxy</body></html>", "text/html; charset=utf-8"}, ""},
        {"plain 200", {200, "Servico indisponivel", "text/plain"}, ""},
        // Status 500 is an answer only as a SOAP fault, whatever else its body holds.
        {"500 without a fault",
         {500,
          "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><GravarResponse>"
          "<GravarResult><Sucesso>true</Sucesso></GravarResult></GravarResponse></soap:Body></soap:Envelope>",
          "text/xml; charset=utf-8"},
         ""},
        {"500 not XML", {500, "Internal Server Error", "text/xml"}, ""},
    };
    TeFrete c = client(serial);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Replaces the answer for this path on each round, while the client stays the same, so a
        // failure in one case must not spoil the next.
        stand_ins->answer("efrete", "/Services/VeiculosService.asmx", {k.answer});
        const std::string got = c.GravaVeiculo(veiculo());
        if (!k.expected.empty()) {
            EXPECT_EQ(got, k.expected);
        } else {
            EXPECT_FALSE(got.empty());
            // No "<" means that nothing of the page or envelope received was passed on as if it
            // were an answer.
            EXPECT_FALSE(has(got, "<")) << got;
        }
    }

    // Nothing listens on the service port of this address.
    ServidorEFrete = "127.0.0.2";
    const std::string refused = c.GravaVeiculo(veiculo());
    EXPECT_TRUE(has(refused, "127.0.0.2")) << refused;
    EXPECT_FALSE(has(refused, "<")) << refused;
}

TEST_F(EFreteStandIn, DriverWithoutMobileStopsTheOpeningBeforeAnything)
{
    answer_everywhere({200, "<Sucesso>true</Sucesso>", "text/xml; charset=utf-8"});
    // Either half missing counts as no mobile: the number without its first part, or that part
    // without the number.
    for (const eTelefone& celular : {eTelefone{"", "999887766"}, eTelefone{"41", ""}}) {
        eOperacao o = operacao();
        o.Motorista.Celular = celular;
        // A marker to show that the output argument is left as it was when the opening is refused.
        std::string request_xml = "antes";
        try {
            client(serial).AdicionaOperacao(o, request_xml);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            // Names the driver by CPF so that the user knows whose record to complete. It comes as
            // an exception, unlike a failed post, which returns its error as text.
            EXPECT_STREQ(e.what(), "Motorista de CPF 98765432100 sem celular informado");
        }
        EXPECT_EQ(request_xml, "antes");
    }
    EXPECT_TRUE(files_in_work().empty());
    EXPECT_TRUE(stand_ins->requests("efrete").empty());
}

TEST_F(EFreteStandIn, RequestFileThatCannotBeWrittenStopsThePost)
{
    answer_everywhere({200, "<Sucesso>true</Sucesso>", "text/xml; charset=utf-8"});
    // A folder under the file's name cannot be replaced by a file, which makes the write fail even
    // for a user with full rights.
    fs::create_directory(work / "CancelaOperacao.xml");
    // The request is written before it is posted, and a failed write ends the call with an
    // exception. That order keeps the service from receiving a cancellation of which no copy was
    // kept.
    EXPECT_ANY_THROW(client(serial).CancelaOperacao(ciot, "x"));
    EXPECT_TRUE(stand_ins->requests("efrete").empty());
    // Nothing half-written is left beside it.
    EXPECT_EQ(files_in_work(), std::set<std::string>{"CancelaOperacao.xml"});
}
