/*
 * Checks the functions that reports call by name, from amounts in words to those that read the
 * database. Some tests call the C++ routine directly; others go through chama, which registers the
 * functions and passes a name and arguments to TraFunctionRegistry, and como, which takes the
 * result out as the type expected. The functions read globals such as DadosEmpresa,
 * ParametrosRelatorio and the program's folder, so tests set them first and put them back
 * afterwards. ReportDatabase adds a database and a temporary program folder for the functions that
 * query or write files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>

#include "base/ConnLibrary.h"
#include "base/FuncoesRAP.h"
#include "base/TkBibl_login.h"
#include "runtime/datetime.h"
#include "runtime/db/query.h"
#include "runtime/dialogs.h"
#include "runtime/format.h"
#include "runtime/program.h"
#include "runtime/text.h"
#include "tests/support/erp_base_fixture.h"
#include "tests/support/other_process.h"

namespace fs = std::filesystem;

namespace {

Currency reais(const char* texto) { return StrToCurr(texto); }

// Registers the functions on each call, so a test does not depend on one that ran before it;
// registering again adds nothing. The arguments are moved into the call.
TraValor chama(const char* nome, TraParamList args = {})
{
    FuncoesRAPInitialization();
    return TraFunctionRegistry::Execute(nome, std::move(args));
}

// T must be the very type held: a result held as int is not converted when asked for as double, it
// throws, and the test fails. The value is copied out because v is often the temporary returned by
// chama.
template <class T>
T como(const TraValor& v)
{
    const T* p = std::get_if<T>(&v);
    if (!p) throw std::logic_error("the result has another type");
    return *p;
}

}  // namespace

TEST(ExtensoCentena, WordsForEveryShapeOfThreeDigits)
{
    // The table covers each change of shape: single words up to 019, tens with and without a unit,
    // and "CEM" for 100 alone against "CENTO E" from 101 to 199. 000 gives no words; ZERO belongs
    // to ValorPorExtenso.
    const struct { const char* digitos; const char* esperado; } casos[] = {
        {"000", ""}, {"001", "UM"}, {"009", "NOVE"}, {"010", "DEZ"}, {"015", "QUINZE"}, {"019", "DEZENOVE"},
        {"020", "VINTE"}, {"021", "VINTE E UM"}, {"099", "NOVENTA E NOVE"}, {"100", "CEM"},
        {"101", "CENTO E UM"}, {"110", "CENTO E DEZ"}, {"121", "CENTO E VINTE E UM"},
        {"200", "DUZENTOS"}, {"214", "DUZENTOS E QUATORZE"}, {"530", "QUINHENTOS E TRINTA"},
        {"999", "NOVECENTOS E NOVENTA E NOVE"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitos);
        EXPECT_EQ(ExtensoCentena(c.digitos), c.esperado);
    }
    EXPECT_THROW(ExtensoCentena("1a0"), std::invalid_argument);
    EXPECT_THROW(ExtensoCentena("10"), std::invalid_argument);
}

TEST(ValorPorExtenso, CurrencyWordsInUpperCase)
{
    // The noun is singular only for one: UM REAL, UM CENTAVO. Whole millions and billions take "DE
    // REAIS". The last three digits are joined with " E " when there are no cents and with a comma
    // when there are: 1234 gives "UM MIL E DUZENTOS...", 1234,56 gives "UM MIL, DUZENTOS...".
    // Groups before them are joined with commas, as in 1001000. A minus sign is not spelled.
    const struct { const char* valor; const char* esperado; } casos[] = {
        {"0", "ZERO"},
        {"1", "UM REAL"},
        {"2", "DOIS REAIS"},
        {"0,01", "UM CENTAVO"},
        {"0,5", "CINQUENTA CENTAVOS"},
        {"1,5", "UM REAL E CINQUENTA CENTAVOS"},
        {"1,01", "UM REAL E UM CENTAVO"},
        {"100", "CEM REAIS"},
        {"115,15", "CENTO E QUINZE REAIS E QUINZE CENTAVOS"},
        {"1000", "UM MIL REAIS"},
        {"1234", "UM MIL E DUZENTOS E TRINTA E QUATRO REAIS"},
        {"1234,56", "UM MIL, DUZENTOS E TRINTA E QUATRO REAIS E CINQUENTA E SEIS CENTAVOS"},
        {"21000", "VINTE E UM MIL REAIS"},
        {"1000000", "UM MILHAO DE REAIS"},
        {"1000001", "UM MILHAO E UM REAIS"},
        {"1001000", "UM MILHAO, UM MIL REAIS"},
        {"2000000", "DOIS MILHOES DE REAIS"},
        {"2000000,10", "DOIS MILHOES DE REAIS E DEZ CENTAVOS"},
        {"1000000000", "UM BILHAO DE REAIS"},
        {"3000000100", "TRES BILHOES E CEM REAIS"},
        {"999999999999,99",
         "NOVECENTOS E NOVENTA E NOVE BILHOES, NOVECENTOS E NOVENTA E NOVE MILHOES, NOVECENTOS E NOVENTA E NOVE MIL, "
         "NOVECENTOS E NOVENTA E NOVE REAIS E NOVENTA E NOVE CENTAVOS"},
        {"-1234,56", "UM MIL, DUZENTOS E TRINTA E QUATRO REAIS E CINQUENTA E SEIS CENTAVOS"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        EXPECT_EQ(ValorPorExtenso(reais(c.valor), true, true), c.esperado);
    }
}

TEST(ValorPorExtenso, WithoutCurrencyWordsAndInLowerCase)
{
    EXPECT_EQ(ValorPorExtenso(reais("1234"), false, true), "UM MIL E DUZENTOS E TRINTA E QUATRO");
    EXPECT_EQ(ValorPorExtenso(reais("1"), false, true), "UM");
    // Leaving out the currency drops REAIS but not CENTAVOS, or 0,25 would read as twenty-five.
    EXPECT_EQ(ValorPorExtenso(reais("0,25"), false, true), "VINTE E CINCO CENTAVOS");
    EXPECT_EQ(ValorPorExtenso(reais("1,50"), true, false), "um real e cinquenta centavos");
    EXPECT_EQ(ValorPorExtenso(reais("0"), false, false), "zero");
    EXPECT_EQ(ValorPorExtenso(reais("0"), true, true), "ZERO");
}

TEST(ValorPorExtenso, SpellsTheAmountRoundedToCents)
{
    // A raw value counts ten-thousandths, so 9'990 is 0,999 and rounds to 1,00. Rounding comes
    // before the wording is chosen: the noun is then the singular REAL, and 12'340'010 (1234,001)
    // has no cents left and takes the " E " joint. A half cent goes up, 10'050 to 1,01.
    EXPECT_EQ(ValorPorExtenso(Currency::from_raw(9'990), true, true), "UM REAL");        // 0,999
    EXPECT_EQ(ValorPorExtenso(Currency::from_raw(19'999), true, true), "DOIS REAIS");    // 1,9999
    EXPECT_EQ(ValorPorExtenso(Currency::from_raw(10'050), true, true), "UM REAL E UM CENTAVO");  // 1,005
    EXPECT_EQ(ValorPorExtenso(Currency::from_raw(40), true, true), "ZERO");             // 0,004
    EXPECT_EQ(ValorPorExtenso(Currency::from_raw(12'340'010), true, true),               // 1234,001
              "UM MIL E DUZENTOS E TRINTA E QUATRO REAIS");
}

TEST(ValorPorExtenso, ATrillionIsBeyondItsWords)
{
    // The limit holds for the rounded amount: raw 9'999'999'999'999'950 is 999999999999,995, which
    // rounds up to the trillion. INT64_MIN is there because its positive counterpart does not fit
    // in 64 bits, so the sign cannot simply be turned.
    for (const Currency v : {reais("1000000000000"), reais("-1000000000000"), Currency::from_raw(9'999'999'999'999'950),
                             Currency::from_raw(INT64_MAX), Currency::from_raw(INT64_MIN)}) {
        SCOPED_TRACE(v.raw());
        try {
            ValorPorExtenso(v, true, true);
            ADD_FAILURE() << "no error";
        } catch (const std::out_of_range& e) {
            EXPECT_NE(std::string(e.what()).find("grande demais para ser escrito por extenso"), std::string::npos);
        }
    }
}

TEST(FuncoesRAP, RegisteredInTheDesignersOrderWithTheirSignatures)
{
    FuncoesRAPInitialization();
    FuncoesRAPInitialization();  // a second run changes nothing
    // Columns: registered name, signature, HasParams, number of parameters, and whether it is a
    // function. HasParams does not follow from the count, as NewQuery shows with true and 0, and
    // the registered name may differ from the signature's, as with Formatar and formatar.
    const struct { const char* nome; const char* assinatura; bool parametros; int quantos; bool funcao; } esperado[] = {
        {"Extenso", "function Extenso(Valor: Currency; Moeda, Upper: Boolean): String;", true, 3, true},
        {"Prompt", "function Prompt(Titulo, Descricao, ValorPadrao: String): String;", true, 3, true},
        {"ObtemValorParametro", "function ObtemValorParametro(Parametro: String): String;", true, 1, true},
        {"ObtemNomeEmpresa", "function ObtemNomeEmpresa: String;", false, 0, true},
        {"ObtemUsuarioCorrente", "function ObtemUsuarioCorrente: String;", false, 0, true},
        {"FuncaoPrimeiroDiaMes", "function FuncaoPrimeiroDiaMes(dData : Tdatetime): TDatetime;", true, 1, true},
        {"ObtemCodigoEmpresa", "function ObtemCodigoEmpresa: Integer;", false, 0, true},
        {"ParametroSistema", "function ParametroSistema(Parametro: Integer): String;", true, 1, true},
        {"ObtemValorCampo",
         "function ObtemValorCampo(Tabela: String; Campo: String; Condicao: String; Default: Variant): Variant;", true, 4,
         true},
        {"SetParametroQuery", "procedure SetParametroQuery(var Query: TFDQuery; ParamName: String; Value: Variant);",
         true, 3, false},
        {"Next", "procedure Next(var DataSet: TDataSet);", true, 1, false},
        {"Prior", "procedure Prior(var DataSet: TDataSet);", true, 1, false},
        {"Last", "procedure Last(var DataSet: TDataSet);", true, 1, false},
        {"First", "procedure First(var DataSet: TDataSet);", true, 1, false},
        {"Eof", "function Eof(var DataSet: TDataSet): Boolean;", true, 1, true},
        {"Bof", "function Bof(var DataSet: TDataSet): Boolean;", true, 1, true},
        {"GetValorCampoQuery", "function GetValorCampoQuery(var Query: TFDQuery; Campo: String): Variant;", true, 2, true},
        {"Formatar",
         "function formatar(Texto: String; TamanhoDesejado: Integer; AcrescentarADireita: Boolean; CaracterAcrescentar: "
         "Char): String;",
         true, 4, true},
        {"ExecutaSQL", "procedure ExecutaSQL(SQL: String);", true, 1, false},
        {"FormataDataExtenso", "function FormataDataExtenso(Data: TDateTime): String;", true, 1, true},
        {"ObtemCaminhoRelatorio", "function ObtemCaminhoRelatorio: String;", false, 0, true},
        {"TruncaValor", "function TruncaValor(Valor: Double; CasasDecimais: Integer): Double;", true, 2, true},
        {"StringToColor", "function StringToColor(sColor: String): TColor;", true, 1, true},
        {"GetImageSQL", "function GetImageSQL(SQL, FileName: String): String;", true, 2, true},
        {"NewQuery", "function NewQuery: TFDQuery;", true, 0, true},
    };
    const auto& funcoes = TraFunctionRegistry::Functions();
    // ASSERT, since the loop reads esperado at the registry's indexes and must not run past its
    // end.
    ASSERT_EQ(funcoes.size(), std::size(esperado));
    for (std::size_t i = 0; i < funcoes.size(); ++i) {
        SCOPED_TRACE(esperado[i].nome);
        const auto& f = funcoes[i];
        EXPECT_EQ(f.Name, esperado[i].nome);
        EXPECT_EQ(f.Class.GetSignature(), esperado[i].assinatura);
        EXPECT_EQ(f.Class.HasParams(), esperado[i].parametros);
        EXPECT_EQ(f.Class.Category(), "Velmora Sistemas");
        // Names are counted, not groups between semicolons: "Valor: Currency; Moeda, Upper:
        // Boolean" makes 3.
        EXPECT_EQ(TraParamCount(f.Class.GetSignature()), esperado[i].quantos);
        EXPECT_EQ(TraIsFunction(f.Class.GetSignature()), esperado[i].funcao);
    }
    // Lookup ignores case and gives the address of the registry's own entry, or null for an
    // unknown name.
    EXPECT_EQ(TraFunctionRegistry::Find("extenso"), &funcoes[0].Class);
    EXPECT_EQ(TraFunctionRegistry::Find("Nada"), nullptr);
}

TEST(FuncoesRAP, CallsCheckNameAndArgumentCount)
{
    EXPECT_THROW(chama("Nada"), std::invalid_argument);
    // Extenso takes three arguments and gets two; ObtemNomeEmpresa below takes none and gets one.
    // Too few and too many are refused alike.
    EXPECT_THROW(chama("Extenso", {Currency::from_int(1), true}), std::invalid_argument);
    EXPECT_THROW(chama("ObtemNomeEmpresa", {1}), std::invalid_argument);
}

TEST(FuncoesRAP, ValuesWithoutTheDatabase)
{
    DadosEmpresa.NomRazaoSocial = "Transportes Ação Ltda";
    DadosEmpresa.CodEmpresa = 7;
    DadosUsuario.NomUsuario = "MARIA";
    CaminhoRelatorio = "/srv/relatorios";

    EXPECT_EQ(como<std::string>(chama("Extenso", {reais("1,50"), true, true})), "UM REAL E CINQUENTA CENTAVOS");
    EXPECT_EQ(como<std::string>(chama("Extenso", {1234.0, false, false})), "um mil e duzentos e trinta e quatro");
    EXPECT_EQ(como<std::string>(chama("ObtemNomeEmpresa")), "Transportes Ação Ltda");
    EXPECT_EQ(como<std::string>(chama("ObtemUsuarioCorrente")), "MARIA");
    EXPECT_EQ(como<int>(chama("ObtemCodigoEmpresa")), 7);
    EXPECT_EQ(como<std::string>(chama("ObtemCaminhoRelatorio")), "/srv/relatorios");
    // Only the day changes: a TDateTime counts days, so the added 0.5 is noon and comes back with
    // the first of the month.
    EXPECT_DOUBLE_EQ(como<double>(chama("FuncaoPrimeiroDiaMes", {EncodeDate(2024, 2, 29) + 0.5})),
                     EncodeDate(2024, 2, 1) + 0.5);
    EXPECT_EQ(como<std::string>(chama("FormataDataExtenso", {EncodeDate(2019, 3, 5)})), "05 de Março de 2019");
    EXPECT_DOUBLE_EQ(como<double>(chama("TruncaValor", {2.999, 2})), 2.99);
    // The text is put in capitals without accents and filled on the right up to 6 characters: four
    // letters and two asterisks.
    EXPECT_EQ(como<std::string>(chama("Formatar", {std::string("ação"), 6, true, std::string("*")})), "ACAO**");

    DadosEmpresa = {};
    DadosUsuario = {};
    CaminhoRelatorio.clear();
}

TEST(FuncoesRAP, ReportParameterByNameTheLastOneWins)
{
    // EMPRESA and empresa are one name to the lookup. Asking for "Empresa" matches both 3 and 5,
    // and the later entry gives the result, as text.
    ParametrosRelatorio = {{"DataInicial", Variant("01/02/2024"), 'D'},
                           {"EMPRESA", Variant(3), 'I'},
                           {"empresa", Variant(5), 'I'},
                           {"Vazio", Variant(), 'S'}};
    EXPECT_EQ(como<std::string>(chama("ObtemValorParametro", {std::string("Empresa")})), "5");
    EXPECT_EQ(como<std::string>(chama("ObtemValorParametro", {std::string("datainicial")})), "01/02/2024");
    EXPECT_EQ(como<std::string>(chama("ObtemValorParametro", {std::string("Vazio")})), "");
    EXPECT_EQ(como<std::string>(chama("ObtemValorParametro", {std::string("Outro")})), "");
    ParametrosRelatorio.clear();
}

TEST(FuncoesRAP, PromptGivesTheTextTypedOrTheDefault)
{
    runtime::scripted_dialogs d;
    // Replies are used up in order: the first Prompt gets the typed text, the second is cancelled
    // and returns ValorPadrao.
    d.push_text("15/03/2024");
    d.push(runtime::dialog_result::cancel);
    const TraParamList args{std::string("Período"), std::string("Data inicial"), std::string("01/03/2024")};
    EXPECT_EQ(como<std::string>(chama("Prompt", args)), "15/03/2024");
    EXPECT_EQ(como<std::string>(chama("Prompt", args)), "01/03/2024");
    ASSERT_EQ(d.requests().size(), 2u);
    EXPECT_EQ(d.requests()[0].kind, runtime::dialog_kind::input);
    EXPECT_EQ(d.requests()[0].caption, "Período");
    EXPECT_EQ(d.requests()[0].text, "Data inicial");
    EXPECT_EQ(d.requests()[0].value, "01/03/2024");
}

TEST(FuncoesRAP, StringToColorTakesNamesAndNumbers)
{
    // Red is in the low byte and blue in the third, so clRed is 0x0000FF. Both "$" and "0x"
    // introduce hexadecimal, and the eight digits of $FFFFFFFF fill the 32 bits and come out as
    // -1.
    const struct { const char* texto; TColor cor; } casos[] = {
        {"clRed", 0x0000FF}, {"CLBLUE", 0xFF0000}, {"clWindowText", static_cast<TColor>(0xFF000008)},
        {"clNone", 0x1FFFFFFF}, {"255", 255}, {"$00FF0000", 0xFF0000}, {"0x10", 16}, {"-1", -1},
        {"$FFFFFFFF", -1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(como<int>(chama("StringToColor", {std::string(c.texto)})), c.cor);
    }
    // Refused are an unknown name, empty text, a prefix without digits, a number of more than 32
    // bits and letters that are not hexadecimal.
    for (const char* ruim : {"vermelho", "", "$", "$1FFFFFFFF", "$GG"}) {
        SCOPED_TRACE(ruim);
        EXPECT_THROW(chama("StringToColor", {std::string(ruim)}), runtime::EConvertError);
    }
}

namespace {

// Adds to the database fixture a program folder of the test's own, which is where GetImageSQL
// writes. QTemporaryDir deletes it when the test object is destroyed, after TearDown has stopped
// the program from using it.
class ReportDatabase : public ErpBase {
protected:
    ReportDatabase() : ErpBase("base/FuncoesRAP.sql") {}

    void SetUp() override
    {
        ErpBase::SetUp();
        ASSERT_TRUE(pasta.isValid());
        runtime::set_program_folder(pasta.path().toStdString());
    }
    void TearDown() override
    {
        runtime::set_program_folder({});
        ErpBase::TearDown();
    }
    fs::path programa() const { return pasta.path().toStdString(); }

    QTemporaryDir pasta;
};

}  // namespace

TEST_F(ReportDatabase, GetImageSQLWritesTheBlobAndGivesItsPath)
{
    // The length is given because byte nine is zero, where a plain C string would end.
    const std::string bytes("\x89PNG\r\n\x1a\n\x00\xff", 10);
    db.exec("insert into tab_imagem values (1, 'logo', '\\x89504e470d0a1a0a00ff'), (2, 'sem', null)");
    const fs::path arquivo = programa() / "logo.png";

    EXPECT_EQ(como<std::string>(chama("GetImageSQL", {std::string("select img_imagem from tab_imagem where seq_imagem = 1"),
                                                       std::string("logo.png")})),
              arquivo.string());
    EXPECT_EQ(runtime::read_file_bytes(arquivo), bytes);

    // A null image and no row both give "" and take away the file of the run before.
    for (const char* sql : {"select img_imagem from tab_imagem where seq_imagem = 2",
                            "select img_imagem from tab_imagem where seq_imagem = 3"}) {
        SCOPED_TRACE(sql);
        // Planted in each round, because the round before has removed it; without it the check
        // that the file is gone would prove nothing.
        runtime::write_file_bytes(arquivo, "antiga");
        EXPECT_EQ(como<std::string>(chama("GetImageSQL", {std::string(sql), std::string("logo.png")})), "");
        EXPECT_FALSE(fs::exists(arquivo));
    }

    // A failing statement still removes the stale file and raises the server's error.
    runtime::write_file_bytes(arquivo, "antiga");
    EXPECT_ANY_THROW(chama("GetImageSQL", {std::string("select nada from tab_imagem"), std::string("logo.png")}));
    EXPECT_FALSE(fs::exists(arquivo));

    // A subfolder in the Windows form stays under the program's folder.
    fs::create_directory(programa() / "Imagens");
    // On Linux a backslash is an ordinary character in a file name, so it has to be turned into a
    // separator for the file to land in Imagens.
    EXPECT_EQ(como<std::string>(chama("GetImageSQL", {std::string("select img_imagem from tab_imagem where seq_imagem = 1"),
                                                       std::string("Imagens\\logo.png")})),
              (programa() / "Imagens" / "logo.png").string());
}

TEST_F(ReportDatabase, GetImageSQLKeepsItsFileInsideTheProgramFolder)
{
    db.exec("insert into tab_imagem values (1, 'logo', '\\x01')");
    const fs::path fora = programa().parent_path() / (programa().filename().string() + "-fora.png");
    for (const std::string& nome : {"../" + fora.filename().string(), fora.string(), std::string("..\\x.png"),
                                   std::string("C:\\x.png"), std::string(""), std::string("Imagens/")}) {
        SCOPED_TRACE(nome);
        // The table has an image to write, so the refusal can only come from the name.
        EXPECT_THROW(chama("GetImageSQL", {std::string("select img_imagem from tab_imagem"), nome}),
                     std::invalid_argument);
    }
    EXPECT_FALSE(fs::exists(fora));
}

TEST_F(ReportDatabase, LookupsAndStatements)
{
    db.exec("insert into tab_parametro_sistema values (10, 'S'), (11, null);"
            "insert into tab_imagem values (1, 'logo', null), (2, null, null)");
    EXPECT_EQ(como<std::string>(chama("ParametroSistema", {10})), "S");
    EXPECT_EQ(como<std::string>(chama("ParametroSistema", {11})), "");
    EXPECT_EQ(como<std::string>(chama("ParametroSistema", {12})), "");

    const auto campo = [](const char* condicao) {
        return como<Variant>(chama("ObtemValorCampo", {std::string("tab_imagem"), std::string("des_imagem"),
                                                       std::string(condicao), std::string("nenhuma")}))
            .AsString();
    };
    EXPECT_EQ(campo("seq_imagem = 1"), "logo");
    EXPECT_EQ(campo("seq_imagem = 2"), "nenhuma");  // null
    EXPECT_EQ(campo("seq_imagem = 3"), "nenhuma");  // no row

    EXPECT_TRUE(std::holds_alternative<std::monostate>(
        chama("ExecutaSQL", {std::string("insert into tab_imagem values (3, 'rodape', null)")})));
    EXPECT_EQ(db.scalar("select des_imagem from tab_imagem where seq_imagem = 3"), "rodape");
    EXPECT_ANY_THROW(chama("ExecutaSQL", {std::string("insert into tab_nada values (1)")}));
}

TEST_F(ReportDatabase, QueriesAndDataSetMoves)
{
    db.exec("insert into tab_imagem values (1, 'a', null), (2, 'b', null), (3, 'c', null)");
    // The query returned is the caller's to delete; q takes it over as soon as the cast has shown
    // it to be a TFDQuery.
    auto* criada = std::get<TDataSet*>(chama("NewQuery"));
    std::unique_ptr<TFDQuery> q(dynamic_cast<TFDQuery*>(criada));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->Connection(), &erp);

    q->SQL.Add("select seq_imagem, des_imagem from tab_imagem where seq_imagem >= :minimo order by seq_imagem");
    TDataSet* ds = q.get();
    chama("SetParametroQuery", {ds, std::string("minimo"), 1});
    q->Open();
    const auto atual = [&] { return como<Variant>(chama("GetValorCampoQuery", {ds, std::string("des_imagem")})).AsString(); };

    EXPECT_EQ(atual(), "a");
    chama("Last", {ds});
    EXPECT_EQ(atual(), "c");
    // Last stops on the row "c"; it takes one more Next to reach Eof. Prior from the first row
    // does the same for Bof, and the row stays current, so the Next after it goes to "b".
    chama("Next", {ds});
    EXPECT_TRUE(como<bool>(chama("Eof", {ds})));
    chama("First", {ds});
    EXPECT_EQ(atual(), "a");
    chama("Prior", {ds});
    EXPECT_TRUE(como<bool>(chama("Bof", {ds})));
    chama("Next", {ds});
    EXPECT_EQ(atual(), "b");
    EXPECT_FALSE(como<bool>(chama("Eof", {ds})));
    EXPECT_FALSE(como<bool>(chama("Bof", {ds})));
    EXPECT_EQ(como<Variant>(chama("GetValorCampoQuery", {ds, std::string("seq_imagem")})).AsInteger(), 2);
    EXPECT_ANY_THROW(chama("GetValorCampoQuery", {ds, std::string("nada")}));

    q->Close();
    chama("SetParametroQuery", {ds, std::string("minimo"), 3});
    q->Open();
    EXPECT_EQ(atual(), "c");

    // A query function handed a plain data set, or no data set at all, says so.
    runtime::db::mem_table tabela;
    TDataSet* memoria = &tabela;
    // tabela is a TDataSet but no TFDQuery, and the text below is no data set. The count of
    // arguments is right in both calls, so it is their type that is refused.
    EXPECT_THROW(chama("SetParametroQuery", {memoria, std::string("minimo"), 1}), std::invalid_argument);
    EXPECT_THROW(chama("Next", {std::string("x")}), std::invalid_argument);
}

TEST_F(ReportDatabase, GetImageSQLRemovesNothingThroughALinkedFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can plant as another user";
    // A member who may write the program's folder links "Imagens" to a victim's folder holding
    // a logo.bmp of its own; root runs the report, with an image and without one.
    db.exec("insert into tab_imagem values (1, 'logo', '\\x01'), (2, 'sem', null)");
    const fs::path vitima = programa().parent_path() / (programa().filename().string() + "-vitima");
    fs::create_directories(vitima);
    runtime::write_file_bytes(vitima / "logo.bmp", "da vitima");
    // Opened to everyone, or user 5303 could not create the link in it.
    ASSERT_EQ(::chmod(programa().c_str(), 0777), 0);
    // Sequence 2 has no image and takes the path that removes an old file; sequence 1 takes the
    // one that writes. Followed through the link, the first would delete the victim's logo.bmp and
    // the second overwrite it.
    for (const int seq : {2, 1}) {
        SCOPED_TRACE(seq);
        // The round before has left a real folder under this name, which would keep the link from
        // being created.
        fs::remove_all(programa() / "Imagens");
        ASSERT_EQ(test_support::as_user(5303, 5303, 5303, [&] {
                      fs::create_directory_symlink(vitima, programa() / "Imagens");
                      return 0;
                  }),
                  0);
        const std::string sql = "select img_imagem from tab_imagem where seq_imagem = " + std::to_string(seq);
        chama("GetImageSQL", {sql, std::string("Imagens\\logo.bmp")});
        EXPECT_EQ(runtime::read_file_bytes(vitima / "logo.bmp"), "da vitima");
        // The link gave way to a folder of the program's.
        EXPECT_FALSE(fs::is_symlink(programa() / "Imagens"));
        if (seq == 1) {
            EXPECT_EQ(runtime::read_file_bytes(programa() / "Imagens" / "logo.bmp"), std::string("\x01", 1));
        }
    }
    // This folder lies beside the temporary one, which does not take it along when it is deleted.
    fs::remove_all(vitima);
}
