// The import of a carrier's CT-e XML into the entry screen's data sets, on a real ERP database
// (LATIN1). The sample file is signed at test time with a PFX made by the openssl command.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "runtime/dialogs.h"
#include "runtime/program.h"
#include "runtime/text.h"
#include "runtime/xml.h"
#include "tests/support/erp_base_fixture.h"
#include "tests/support/source_path.h"
#include "tests/transport/pfx_fixture.h"
#include "transport/cte/uCTe.h"
#include "transport/fiscal/signature.h"

namespace {

namespace fs = std::filesystem;
using runtime::dialog_result;
using namespace runtime::db;

using Trocas = std::vector<std::pair<std::string, std::string>>;

// The entry screen's data sets, with the letter case its fields happen to have.
struct Entrada {
    mem_table cab, nfe, dup;
    Entrada()
    {
        auto& c = cab.FieldDefs();
        for (const char* n : {"num_conhecimento", "NUM_SERIE", "cod_cidade_destino", "cod_cidade_origem",
                              "cod_pessoa_transportadora", "cod_modelo_documento", "cod_tributacao_pis",
                              "cod_tributacao_cofins", "cod_tipo_despesa", "cod_tipo_cobranca"})
            c.Add(n, ftInteger);
        c.Add("dta_emissao", ftDateTime);
        c.Add("ind_finalidade", ftString, 1);
        c.Add("Ind_TipoFrete", ftString, 1);
        for (const char* n : {"val_icms_outros", "val_aliquota", "val_icms", "val_total_frete", "val_frete_peso"})
            c.Add(n, ftFloat);
        c.Add("num_chave_nfe", ftString, 44);
        cab.CreateDataSet();
        nfe.FieldDefs().Add("chave_nfe", ftString, 44);
        nfe.CreateDataSet();
        dup.FieldDefs().Add("dta_vencimento", ftDate);
        dup.FieldDefs().Add("VALOR_DUPLICATA", ftFloat);
        dup.CreateDataSet();
    }
    // Every field of the current record, "|" between them; null as "-".
    static std::string linha(dataset& d)
    {
        std::string s;
        for (int i = 0; i < d.FieldCount(); ++i)
            s += (i ? "|" : "") + (d.Fields(i).IsNull() ? std::string("-") : d.Fields(i).AsString());
        return s;
    }
    static std::string linhas(dataset& d)
    {
        std::string s;
        for (d.First(); !d.Eof(); d.Next())
            s += linha(d) + ";";
        return s;
    }
};

class CTeImport : public ErpBase {
protected:
    CTeImport() : ErpBase("transport/erp_transport.sql") {}
    // The carrier's certificate (its CNPJ in the common name), one of another company, one of
    // another branch of the carrier (the CNPJ in the ICP-Brasil field only), one naming no CNPJ,
    // and one of the carrier issued by a CA made here.
    static void SetUpTestSuite()
    {
        pasta_ca = fiscal_test::scratch_folder("cte_import_pfx");
        const auto faz = [](const std::string& serial, const std::string& nome, const std::string& san = {},
                            const fiscal_test::test_ca* ca = nullptr) {
            fiscal_test::pfx_options o;
            o.serial_hex = serial;
            o.common_name = nome;
            o.subject_alt_name = san;
            o.issuer = ca;
            return fiscal::certificate::from_pfx(fiscal_test::make_pfx(pasta_ca, o).bytes, o.password);
        };
        certificado.emplace(faz("0A01", "TRANSPORTES ARAUCARIA LTDA:33444555000166"));
        alheio.emplace(faz("0A02", "EMPRESA TESTE LTDA:11222333000181"));
        filial.emplace(faz("0A03", "TRANSPORTES ARAUCARIA LTDA", "otherName:2.16.76.1.3.3;OCTETSTRING:33444555000247"));
        sem_cnpj.emplace(faz("0A04", "TRANSPORTES ARAUCARIA LTDA:3344455500016"));
        ca = fiscal_test::make_ca(pasta_ca, "AC-TESTE");
        emitido.emplace(faz("0A05", "TRANSPORTES ARAUCARIA LTDA:33444555000166", {}, &ca));
    }
    static void TearDownTestSuite()
    {
        for (auto* c : {&certificado, &alheio, &filial, &sem_cnpj, &emitido})
            c->reset();
        fs::remove_all(pasta_ca);
    }
    void SetUp() override
    {
        ErpBase::SetUp();
        folder = fiscal_test::scratch_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        runtime::set_program_folder(folder);
        for (const char* f : {"transport/erp_cte_bills.sql", "transport/erp_cte_import.sql"})
            db.exec(runtime::read_file_bytes(fs::path(TEST_FIXTURE_DIR) / f));
        VersaoBanco = 20;
        DadosEmpresa.CodEmpresa = 1;
        DadosEmpresa.CNPJ = "11222333000181";
        DadosUsuario.NomUsuario = "operador";
        lib = TCTeLib::Configure();
    }
    void TearDown() override
    {
        lib.reset();
        VersaoBanco = 0;
        runtime::set_program_folder({});
        fs::remove_all(folder);
        ErpBase::TearDown();
    }

    // The sample file with each text replaced (each must be there), signed unless told not to
    // (by the carrier's certificate unless another is given), its protocol carrying the digest
    // of that signature.
    static std::string amostra(const Trocas& trocas = {}, bool assinar = true,
                               const fiscal::certificate* por = nullptr)
    {
        std::string xml = runtime::read_file_bytes(fs::path(TEST_DATA_DIR) / "cte_importado.xml");
        for (const auto& [de, para] : trocas) {
            const auto p = xml.find(de);
            if (p == std::string::npos) {
                ADD_FAILURE() << "not in the sample: " << de;
                continue;
            }
            xml.replace(p, de.size(), para);
        }
        if (!assinar)
            return xml;
        return com_digest(fiscal::sign_xml(xml, "infCte", por ? *por : *certificado));
    }
    // The protocol's digVal set to the signature's DigestValue.
    static std::string com_digest(std::string xml)
    {
        const auto de = xml.find("<DigestValue>") + 13;
        const std::string digest = xml.substr(de, xml.find("</DigestValue>") - de);
        if (const auto p = xml.find("<digVal>"); p != std::string::npos)
            xml.replace(p + 8, xml.find("</digVal>") - p - 8, digest);
        return xml;
    }
    std::string arquivo(const std::string& conteudo, const std::string& nome = "cte.xml")
    {
        const fs::path p = folder / nome;
        std::ofstream(p, std::ios::binary) << conteudo;
        return p.string();
    }
    bool importa(const std::string& caminho, Entrada& e, int natureza = 2)
    {
        return lib->LerXML(caminho, e.cab, e.nfe, e.dup, natureza);
    }
    static std::vector<std::string> textos(const runtime::scripted_dialogs& d)
    {
        std::vector<std::string> r;
        for (const auto& q : d.requests())
            r.push_back(q.text);
        return r;
    }
    static std::string vistos(const runtime::scripted_dialogs& d)
    {
        std::string r;
        for (const std::string& t : textos(d))
            r += (r.empty() ? "" : " / ") + t;
        return r;
    }
    void transportadora_cadastrada()
    {
        db.exec("insert into tab_pessoa (cod_pessoa, nom_pessoa, num_cnpj_cpf, ind_transportadora) values "
                "(30, 'Transportes Araucária Ltda', '33444555000166', 'S')");
    }
    std::string q(const std::string& sql) { return db.scalar(sql); }

    static inline std::optional<fiscal::certificate> certificado, alheio, filial, sem_cnpj, emitido;
    static inline fs::path pasta_ca;
    static inline fiscal_test::test_ca ca;
    fs::path folder;
    std::unique_ptr<TCTeLib> lib;
};

TEST_F(CTeImport, ReadsTheSignedFileIntoTheCallersDataSets)
{
    transportadora_cadastrada();
    runtime::scripted_dialogs d;
    Entrada e;
    ASSERT_TRUE(importa(arquivo(amostra()), e)) << vistos(d);
    EXPECT_TRUE(d.requests().empty()) << vistos(d);

    ASSERT_EQ(e.cab.State(), dsBrowse);
    ASSERT_EQ(e.cab.RecordCount(), 1);
    // number, series, cities, carrier, model, PIS, COFINS, expense, charge; emission; type and
    // freight kind; ICMS, total, weight; the key from the protocol
    EXPECT_EQ(Entrada::linha(e.cab), "4567|1|1001|1002|30|3|50|51|7|4|12/03/2024 09:15:30|0|1|"
                                     "1850,75|12|222,09|1850,75|12750,75|41240333444555000166570010000045671000012344");
    EXPECT_EQ(Entrada::linhas(e.nfe), "41240355666777000188550010000123451000011118;"
                                      "41240355666777000188550010000123461000011123;");
    EXPECT_EQ(Entrada::linhas(e.dup), "11/04/2024|925,37;11/05/2024|925,38;");
    EXPECT_EQ(lib->Conhecimentos.Count(), 1);
}

// A city the ERP does not have leaves 0 in its field, and the import goes on.
TEST_F(CTeImport, EndCityWithoutARowGivesZero)
{
    transportadora_cadastrada();
    runtime::scripted_dialogs d;
    Entrada e;
    ASSERT_TRUE(importa(arquivo(amostra({{"<cMunFim>3550308", "<cMunFim>3304557"}})), e)) << vistos(d);
    EXPECT_TRUE(d.requests().empty()) << vistos(d);
    EXPECT_EQ(e.cab.FieldByName("cod_cidade_destino").AsString(), "0");
    EXPECT_EQ(e.cab.FieldByName("cod_cidade_origem").AsInteger(), 1002);
}

TEST_F(CTeImport, EachRefusalIsShownAndGivesFalse)
{
    const std::string parametro =
        "Não foi possível importar XML,  %s no Parâmetro Empresa.";
    const auto falta = [&](const std::string& oque) {
        std::string m = parametro;
        return m.replace(m.find("%s"), 2, oque);
    };
    const struct {
        const char* caso;
        std::string conteudo;  // empty: no file at all
        const char* sql;
        std::string mensagem;
        bool anexado;  // the header record was appended before the refusal
    } casos[] = {
        {"no XML", "isto não é um XML", "", "Erro ao carregar o arquivo XML.", false},
        {"no file", "", "", "Erro ao carregar o arquivo XML.", false},
        {"another document", "<?xml version=\"1.0\"?><MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"/>", "",
         "Erro ao carregar o arquivo XML.", false},
        {"unsigned", amostra({}, false), "", "Não foi possível importar XML, assinatura digital inválida.", false},
        {"changed after signing", [] {
             std::string x = amostra();
             return x.replace(x.find("<vTPrest>1850.75"), 16, "<vTPrest>9850.75");
         }(), "", "Não foi possível importar XML, assinatura digital inválida.", false},
        {"signed by another company", amostra({}, true, &*alheio), "",
         "Não foi possível importar XML, o certificado da assinatura não pertence ao emitente.", false},
        {"a certificate naming no CNPJ", amostra({}, true, &*sem_cnpj), "",
         "Não foi possível importar XML, o certificado da assinatura não pertence ao emitente.", false},
        {"the carrier's certificate on another carrier's document",
         amostra({{"<emit><CNPJ>33444555000166", "<emit><CNPJ>44555666000177"}}), "",
         "Não foi possível importar XML, o certificado da assinatura não pertence ao emitente.", false},
        {"protocol of another CT-e",
         amostra({{"<chCTe>41240333444555000166570010000045671000012344",
                   "<chCTe>41240333444555000166570010000045681000012349"}}),
         "", "Não foi possível importar XML, o protocolo de autorização não pertence a este CT-e.", false},
        {"protocol of another signature", [] {
             std::string x = amostra();
             const auto p = x.find("<digVal>") + 8;
             return x.replace(p, 4, x.substr(p, 4) == "AAAA" ? "BBBB" : "AAAA");
         }(), "", "Não foi possível importar XML, o protocolo de autorização não pertence a este CT-e.", false},
        {"protocol without digest", amostra({{"<digVal>q1w2e3r4t5y6u7i8o9p0a1s2d3f=</digVal>", ""}}), "",
         "Não foi possível importar XML, o protocolo de autorização não pertence a este CT-e.", false},
        {"denied", amostra({{"<cStat>100</cStat><xMotivo>Autorizado o uso do CT-e", "<cStat>110</cStat><xMotivo>Uso Denegado"}}),
         "", "Não foi possível importar XML, o CT-e não está autorizado: 110 - Uso Denegado.", false},
        {"protocol without cStat", amostra({{"<cStat>100</cStat><xMotivo>Autorizado o uso do CT-e", "<xMotivo>Autorizado o uso do CT-e"}}),
         "", "Não foi possível importar XML, o protocolo de autorização não tem cStat.", false},
        {"taker is the carrier", amostra({{"<rem><CNPJ>11222333000181", "<rem><CNPJ>33444555000166"}}), "",
         "Não foi possível importar XML, o CNPJ do tomador é diferente do CNPJ da empresa logada.", true},
        {"model 67", amostra({{"<mod>57</mod>", "<mod>67</mod>"}}), "",
         "Somente permitido importação CT-e do Modelo 57.", true},
        {"taker checked before the model",
         amostra({{"<mod>57</mod>", "<mod>67</mod>"}, {"<rem><CNPJ>11222333000181", "<rem><CNPJ>33444555000166"}}),
         "", "Não foi possível importar XML, o CNPJ do tomador é diferente do CNPJ da empresa logada.", true},
        {"477", amostra(), "update tab_parametro_empresa set val_parametro = '0' where cod_parametro = 477",
         falta("modelo de documento padrão não configurado"), true},
        {"477 not a number", amostra(),
         "update tab_parametro_empresa set val_parametro = 'x1' where cod_parametro = 477",
         "'x1' is not a valid integer value", true},
        {"479", amostra(), "delete from tab_parametro_empresa where cod_parametro = 479",
         falta("tributação PIS não configurado"), true},
        {"480", amostra(), "update tab_parametro_empresa set val_parametro = '-2' where cod_parametro = 480",
         falta("tributação COFINS não configurado"), true},
        {"478 with a nature that makes payables", amostra(),
         "update tab_parametro_empresa set val_parametro = '0' where cod_parametro = 478",
         falta("tipo despesa não configurado"), true},
        {"482 with instalments", amostra(), "delete from tab_parametro_empresa where cod_parametro = 482",
         falta("tipo de cobrança padrão não configurado"), true},
    };
    transportadora_cadastrada();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        db.exec("delete from tab_parametro_empresa where cod_parametro between 477 and 482;"
                "insert into tab_parametro_empresa values (477, 1, '3'), (478, 1, '7'), (479, 1, '50'), "
                "(480, 1, '51'), (482, 1, '4')");
        if (*c.sql)
            db.exec(c.sql);
        Entrada entrada;
        runtime::scripted_dialogs d;
        const std::string caminho = c.conteudo.empty() ? (folder / "nenhum.xml").string() : arquivo(c.conteudo);
        EXPECT_FALSE(lib->LerXML(caminho, entrada.cab, entrada.nfe, entrada.dup, 2));
        ASSERT_EQ(d.requests().size(), 1u);
        EXPECT_EQ(d.requests()[0].text, c.mensagem);
        EXPECT_EQ(d.requests()[0].icon, runtime::dialog_icon::information);
        EXPECT_EQ(d.requests()[0].caption, "Informação");
        // Left appended for the caller to cancel, never posted.
        EXPECT_EQ(entrada.cab.State(), c.anexado ? dsInsert : dsBrowse);
        EXPECT_EQ(entrada.cab.RecordCount(), 0);
    }
    EXPECT_EQ(q("select count(*) from tab_pessoa_fornecedor"), "0");
}

// A file to import is read only when it is a regular file, and no further than one byte past
// the largest XML taken: a device or a pipe is refused at once, as is a file past the limit.
TEST(CTeFile, WhatIsNotARegularFileOrPassesTheLimitIsRefusedAtOnce)
{
    const fs::path pasta = fiscal_test::scratch_folder("cte_file");
    const fs::path fifo = pasta / "cte.xml", grande = pasta / "grande.xml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(grande, std::ios::binary).put('<');
    fs::resize_file(grande, runtime::xml::max_document_size + 1);  // sparse: nothing to read
    const std::string regular = " não é um arquivo regular e foi recusado";
    const struct {
        fs::path arquivo;
        std::string motivo;
    } casos[] = {
        {"/dev/zero", regular},
        {fifo, regular},
        {pasta, regular},
        {grande, " passa de 67108864 bytes e foi recusado"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.arquivo);
        TConhecimentos lista;
        const auto inicio = std::chrono::steady_clock::now();
        try {
            lista.LoadFromFile(c.arquivo.string());
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "O arquivo \"" + c.arquivo.string() + "\"" + c.motivo);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(5));
        EXPECT_EQ(lista.Count(), 0);
    }
    fs::remove_all(pasta);
}

// The signer may be another branch of the carrier, named in the ICP-Brasil field only; a
// protocol of an authorisation out of time (150) is one too. The key is the signed document's.
TEST_F(CTeImport, AnotherBranchOfTheCarrierAndALateAuthorisationImport)
{
    transportadora_cadastrada();
    const struct {
        const char* caso;
        std::string xml;
    } casos[] = {
        {"another branch", amostra({}, true, &*filial)},
        {"150", amostra({{"<cStat>100</cStat>", "<cStat>150</cStat>"}})},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        runtime::scripted_dialogs d;
        Entrada e;
        ASSERT_TRUE(importa(arquivo(c.xml), e)) << vistos(d);
        EXPECT_EQ(e.cab.FieldByName("num_chave_nfe").AsString(), "41240333444555000166570010000045671000012344");
    }
}

// A file signed by anyone but the carrier registers nothing and asks nothing.
TEST_F(CTeImport, ASignerOtherThanTheCarrierWritesNothing)
{
    const std::string pessoas = q("select count(*) from tab_pessoa");
    runtime::scripted_dialogs d;
    d.push(dialog_result::yes);
    Entrada e;
    EXPECT_FALSE(importa(arquivo(amostra({}, true, &*alheio)), e));
    EXPECT_EQ(textos(d), std::vector<std::string>{
                             "Não foi possível importar XML, o certificado da assinatura não pertence ao emitente."});
    EXPECT_EQ(q("select count(*) from tab_pessoa"), pessoas);
    EXPECT_EQ(q("select count(*) from tab_pessoa_fornecedor"), "0");
    EXPECT_EQ(e.cab.RecordCount(), 0);
}

// With the operator's CA list, the signer's certificate must come from one of those CAs and be
// valid when the document was issued.
TEST_F(CTeImport, WithArquivoCATheSignersChainIsChecked)
{
    transportadora_cadastrada();
    lib->ACBrCTe.ArquivoCA = ca.certificate.string();
    char agora[40];
    const std::time_t t = std::time(nullptr) + 60;
    std::tm utc{};
    gmtime_r(&t, &utc);
    std::strftime(agora, sizeof agora, "<dhEmi>%Y-%m-%dT%H:%M:%S+00:00", &utc);
    const Trocas hoje = {{"<dhEmi>2024-03-12T09:15:30-03:00", agora}};
    const std::string nao_confiavel = "Não foi possível importar XML, o certificado da assinatura não foi emitido "
                                      "por uma autoridade certificadora confiável.";
    const struct {
        const char* caso;
        std::string xml;
        std::string mensagem;  // empty: imports
    } casos[] = {
        {"issued by the CA", amostra(hoje, true, &*emitido), ""},
        {"issued by the CA, not valid yet at the issue", amostra({}, true, &*emitido), nao_confiavel},
        {"self-signed", amostra(hoje), nao_confiavel},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        runtime::scripted_dialogs d;
        Entrada e;
        EXPECT_EQ(importa(arquivo(c.xml), e), c.mensagem.empty()) << vistos(d);
        EXPECT_EQ(vistos(d), c.mensagem);
    }
    // A list that cannot be read is named, whatever the file holds.
    const fs::path nenhuma = folder / "nenhuma.pem", ilegivel = folder / "ilegivel.pem";
    std::ofstream(ilegivel) << "não é PEM";
    const struct {
        fs::path lista;
        std::string mensagem;
    } listas[] = {
        {nenhuma, "Não foi possível importar XML. Arquivo de autoridades certificadoras não encontrado: " +
                      nenhuma.string() + "."},
        {ilegivel, "Não foi possível importar XML. Não foi possível ler as autoridades certificadoras de " +
                       ilegivel.string() + "."},
    };
    for (const auto& l : listas) {
        SCOPED_TRACE(l.lista.string());
        lib->ACBrCTe.ArquivoCA = l.lista.string();
        runtime::scripted_dialogs d;
        Entrada e;
        EXPECT_FALSE(importa(arquivo(amostra(hoje, true, &*emitido)), e));
        EXPECT_EQ(vistos(d), l.mensagem);
    }
    // Without the list the self-signed certificate of the carrier imports.
    lib->ACBrCTe.ArquivoCA.clear();
    runtime::scripted_dialogs d;
    Entrada e;
    EXPECT_TRUE(importa(arquivo(amostra(hoje)), e)) << vistos(d);
}

TEST_F(CTeImport, MissingCarrierIsRegisteredOnlyWhenTheUserAgrees)
{
    const std::string pergunta = "Emitende não cadastrado. CNPJ: 33444555000166\r\nDeseja cadastrar através do XML?";
    const std::string pessoas = q("select count(*) from tab_pessoa");
    const std::string caminho = arquivo(amostra());
    {
        runtime::scripted_dialogs d;
        d.push(dialog_result::no);
        Entrada e;
        EXPECT_FALSE(importa(caminho, e));
        EXPECT_EQ(textos(d), (std::vector<std::string>{pergunta,
                                                       "Não foi possível importar XML, emitente não cadastrado."}));
        EXPECT_EQ(d.requests()[0].buttons, runtime::dialog_buttons::yes_no);
    }
    EXPECT_EQ(q("select count(*) from tab_pessoa"), pessoas);

    // A name the database cannot hold: nothing is written even when the user agrees.
    {
        runtime::scripted_dialogs d;
        d.push(dialog_result::yes);
        Entrada e;
        EXPECT_FALSE(importa(arquivo(amostra({{"<xFant>Araucária", "<xFant>Araucária €"}}), "euro.xml"), e));
        EXPECT_EQ(textos(d).back(), "O emitente do XML contém caracteres que não podem ser gravados (LATIN1).");
    }
    EXPECT_EQ(q("select count(*) from tab_pessoa"), pessoas);

    // A supplier of that tax number without its supplier row gets one too.
    db.exec("insert into tab_pessoa (cod_pessoa, nom_pessoa, num_cnpj_cpf, ind_fornecedor, ind_transportadora) "
            "values (25, 'Araucária Filial', '33444555000166', 'S', 'N'), "
            "(26, 'Araucária sem indicador', '33444555000166', null, null)");
    {
        runtime::scripted_dialogs d;
        d.push(dialog_result::yes);
        Entrada e;
        ASSERT_TRUE(importa(caminho, e)) << vistos(d);
        EXPECT_EQ(textos(d), std::vector<std::string>{pergunta});
        EXPECT_EQ(e.cab.FieldByName("cod_pessoa_transportadora").AsInteger(), 27);
    }
    EXPECT_EQ(q("select concat_ws('|', nom_pessoa, nom_fantasia, num_cnpj_cpf, num_ie_rg, ind_natureza, "
                "des_logradouro, des_complemento, cod_cidade, nom_bairro, num_cep, des_observacao, ind_fornecedor, "
                "ind_sacador, ind_transportadora, ind_pessoa_ativa, dta_cadastro = current_date, "
                "length(hra_cadastro), nom_usuario_cadastro, ind_tipo_convenio) from tab_pessoa "
                "where cod_pessoa = 27"),
              "Transportes Araucária Ltda|Araucária|33444555000166|9012345678|J|Rua das Araucárias, 500|galpão 3|"
              "1002|Cidade Industrial|81450000|Cadastrado automaticamente atravez do XML da CT-e - 001|S|S|S|S|t|8|"
              "operador|P");
    EXPECT_EQ(q("select count(*) from tab_pessoa where cod_pessoa = 27 and 'N' = all(array[ind_cliente, ind_banco, "
                "ind_funcionario, ind_sacado, ind_representante, ind_supervisor_venda, ind_gerente_venda, "
                "ind_administradora_cartao, ind_bloqueio_automatico, ind_produtor_rural, ind_motorista, "
                "ind_conta_poupanca, ind_escritorio_cobranca, ind_bloqueado, ind_pre_cadastro, ind_contador, "
                "ind_prestador, ind_comprador, ind_responsavel_obra, ind_fabricante, ind_proprietario, "
                "ind_agregado, ind_locatario, ind_fiador])"),
              "1");
    EXPECT_EQ(q("select string_agg(concat_ws('|', cod_pessoa, cod_categoria_est, cod_instalacao, cod_cnae, "
                "cod_pessoa_representante, coalesce(cod_tipo_despesa::text, 'null'), ind_bc_ir_ret_acum, "
                "ind_retem_impostos, coalesce(cod_regime_tributario::text, 'null'), ind_manif_automatico, "
                "ind_canc_automatico, vlr_minimo_pedido_compra, val_dias_cancelamento, "
                "coalesce(cod_unidade::text, 'null'), qtd_minima_pedido_compra, coalesce(cod_tipo_cobranca::text, "
                "'null'), per_maximo_incremento, ind_nao_validar_xml_wms), ';' order by cod_pessoa) "
                "from tab_pessoa_fornecedor"),
              "25||||0|null|S|N|null|N|N|0.00|0|null|0.0000|null|0.0000|N;"
              "27||||0|null|S|N|null|N|N|0.00|0|null|0.0000|null|0.0000|N");

    // Found on the next import: no question, nothing written.
    {
        runtime::scripted_dialogs d;
        Entrada e;
        ASSERT_TRUE(importa(caminho, e)) << vistos(d);
        EXPECT_TRUE(d.requests().empty());
        EXPECT_EQ(e.cab.FieldByName("cod_pessoa_transportadora").AsInteger(), 27);
    }
    EXPECT_EQ(q("select count(*) from tab_pessoa"), std::to_string(std::stoi(pessoas) + 3));
    EXPECT_EQ(q("select count(*) from tab_pessoa_fornecedor"), "2");
}

TEST_F(CTeImport, DocumentTypeTakerAndTaxGroup)
{
    const std::string icms00 = "<ICMS00><CST>00</CST><vBC>1850.75</vBC><pICMS>12.00</pICMS><vICMS>222.09</vICMS></ICMS00>";
    const struct {
        const char* caso;
        Trocas trocas;
        // ind_finalidade|ind_tipofrete|val_icms_outros|val_aliquota|val_icms, and the invoice count
        const char* campos;
        int notas;
    } casos[] = {
        {"normal", {}, "0|1|1850,75|12|222,09", 2},
        {"complement", {{"<tpCTe>0", "<tpCTe>1"}}, "1|1|1850,75|12|222,09", 0},
        {"annulment", {{"<tpCTe>0", "<tpCTe>2"}}, "3|1|1850,75|12|222,09", 0},
        {"substitute", {{"<tpCTe>0", "<tpCTe>3"}}, "2|1|1850,75|12|222,09", 0},
        {"a type that sets nothing", {{"<tpCTe>0", "<tpCTe>7"}}, "-|1|1850,75|12|222,09", 2},
        {"shipper", {{"<toma>0", "<toma>1"}, {"<rem><CNPJ>11222333000181", "<rem><CNPJ>98765432000198"},
                     {"</rem>", "</rem><exped><CNPJ>11222333000181</CNPJ><xNome>Expedidor</xNome><enderExped>"
                                "<xLgr>R</xLgr><nro>1</nro><xBairro>B</xBairro><cMun>3550308</cMun><xMun>SP</xMun>"
                                "<UF>SP</UF></enderExped></exped>"}},
         "0|1|1850,75|12|222,09", 2},
        {"addressee", {{"<toma>0", "<toma>3"}, {"<dest><CNPJ>12345678000195", "<dest><CNPJ>11222333000181"}},
         "0|2|1850,75|12|222,09", 2},
        {"other taker", {{"<toma3><toma>0</toma></toma3>",
                          "<toma4><toma>4</toma><CNPJ>11222333000181</CNPJ><xNome>Paulista</xNome><enderToma>"
                          "<xLgr>R</xLgr><nro>1</nro><xBairro>B</xBairro><cMun>3550308</cMun><xMun>SP</xMun>"
                          "<UF>SP</UF></enderToma></toma4>"}},
         "0|-|1850,75|12|222,09", 2},
        {"ICMS20", {{icms00, "<ICMS20><CST>20</CST><pRedBC>10.00</pRedBC><vBC>1665.68</vBC><pICMS>12.00</pICMS>"
                             "<vICMS>199.88</vICMS></ICMS20>"}},
         "0|1|1665,68|12|199,88", 2},
        {"ICMS60", {{icms00, "<ICMS60><CST>60</CST><vBCSTRet>1850.75</vBCSTRet><vICMSSTRet>129.55</vICMSSTRet>"
                             "<pICMSSTRet>7.00</pICMSSTRet></ICMS60>"}},
         "0|1|1850,75|7|129,55", 2},
        {"ICMS90", {{icms00, "<ICMS90><CST>90</CST><vBC>100.00</vBC><pICMS>4.00</pICMS><vICMS>4.00</vICMS>"
                             "</ICMS90>"}},
         "0|1|100|4|4", 2},
        {"ICMSOutraUF", {{icms00, "<ICMSOutraUF><CST>90</CST><vBCOutraUF>500.00</vBCOutraUF><pICMSOutraUF>17.00"
                                  "</pICMSOutraUF><vICMSOutraUF>85.00</vICMSOutraUF></ICMSOutraUF>"}},
         "0|1|500|17|85", 2},
        {"ICMS45 sets nothing", {{icms00, "<ICMS45><CST>40</CST></ICMS45>"}}, "0|1|-|-|-", 2},
    };
    transportadora_cadastrada();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        Entrada entrada;
        runtime::scripted_dialogs d;
        ASSERT_TRUE(importa(arquivo(amostra(c.trocas)), entrada)) << vistos(d);
        std::string campos;
        for (const char* f : {"ind_finalidade", "ind_tipofrete", "val_icms_outros", "val_aliquota", "val_icms"}) {
            const field& v = entrada.cab.FieldByName(f);
            campos += (campos.empty() ? "" : "|") + (v.IsNull() ? std::string("-") : v.AsString());
        }
        EXPECT_EQ(campos, c.campos);
        EXPECT_EQ(entrada.nfe.RecordCount(), c.notas);
    }
}

TEST_F(CTeImport, ParametersNeededOnlyWhenTheyApply)
{
    transportadora_cadastrada();
    db.exec("update tab_parametro_empresa set val_parametro = '0' where cod_parametro in (478, 482)");
    const std::string sem_cobranca = amostra({{"<cobr>", "<!--"}, {"</cobr>", "-->"}});
    runtime::scripted_dialogs d;
    // A nature that makes no payables takes expense type 0; no instalments need no charge type.
    Entrada e;
    ASSERT_TRUE(importa(arquivo(sem_cobranca), e, 1)) << vistos(d);
    EXPECT_EQ(e.cab.FieldByName("cod_tipo_despesa").AsString(), "0");
    EXPECT_TRUE(e.cab.FieldByName("cod_tipo_cobranca").IsNull());
    EXPECT_TRUE(e.dup.IsEmpty());
    // So does a nature that is not registered.
    Entrada outra;
    ASSERT_TRUE(importa(arquivo(sem_cobranca), outra, 99)) << vistos(d);

    // The document alone, without the authority's protocol, carries no key.
    std::string sozinho = runtime::read_file_bytes(fs::path(TEST_DATA_DIR) / "cte_importado.xml");
    sozinho.erase(sozinho.find("<protCTe"), sozinho.find("</cteProc>") - sozinho.find("<protCTe") + 10);
    sozinho.erase(sozinho.find("<cteProc"), sozinho.find("<CTe ") - sozinho.find("<cteProc"));
    sozinho = fiscal::sign_xml(sozinho, "infCte", *certificado);
    db.exec("update tab_parametro_empresa set val_parametro = '4' where cod_parametro = 482");
    Entrada entrada;
    ASSERT_TRUE(importa(arquivo(sozinho), entrada, 1)) << vistos(d);
    EXPECT_EQ(entrada.cab.FieldByName("num_chave_nfe").AsString(), "");
    EXPECT_EQ(entrada.cab.FieldByName("num_conhecimento").AsInteger(), 4567);
    EXPECT_EQ(entrada.dup.RecordCount(), 2);
    EXPECT_TRUE(d.requests().empty());
}

}  // namespace
