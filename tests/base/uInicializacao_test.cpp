/*
 * Checks what start-up leaves behind: regional formats, TEF settings, optional library functions
 * and the schema folder, plus the helpers that look up command-line arguments and libraries. The
 * fixture points the program folder at an empty temporary directory, a test adds the files its
 * case needs, and run_start_up then fills global variables that the test reads. Those globals
 * outlive a test, so the fixture restores them.
 */
#include "base/uInicializacao.h"

#include "runtime/format.h"
#include "runtime/program.h"
#include "runtime/text.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

class InicioDoPrograma : public ::testing::Test {
protected:
    // Although pasta is declared last, it is built before this body runs. The destructor body
    // likewise resets the program folder before pasta removes the directory.
    InicioDoPrograma() { runtime::set_program_folder(pasta.path().toStdString()); }
    ~InicioDoPrograma() override
    {
        runtime::set_program_folder({});
        runtime::force_brazilian_formats();
        ConfiguracaoTEF = {};
    }
    std::filesystem::path caminho(const char* nome) const
    {
        return std::filesystem::path(pasta.path().toStdString()) / nome;
    }

    QTemporaryDir pasta;
};

}  // namespace

TEST_F(InicioDoPrograma, ForcesTheBrazilianFormatsWhateverTheLocaleGave)
{
    // What a machine with a decimal point would have left in the settings.
    FormatSettings.DecimalSeparator = '.';
    FormatSettings.ThousandSeparator = ',';
    FormatSettings.CurrencyString = "$";
    FormatSettings.CurrencyFormat = 2;
    FormatSettings.NegCurrFormat = 1;
    FormatSettings.ShortDateFormat = "M/d/yyyy";
    FormatSettings.ShortTimeFormat = "h:mm AMPM";

    base::run_start_up();

    EXPECT_EQ(CurrToStrF(Currency::from_cents(123456789), TFloatFormat::ffCurrency, 2),
              "R$1.234.567,89");
    EXPECT_EQ(CurrToStrF(Currency::from_cents(-123450), TFloatFormat::ffCurrency, 2), "(R$1.234,50)");
    // Under the settings left above, the comma would be the thousand separator instead of the
    // decimal one.
    EXPECT_DOUBLE_EQ(StrToFloat("1234,56"), 1234.56);
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1.234,50");
    EXPECT_EQ(DateToStr(EncodeDate(2019, 3, 5)), "05/03/2019");
    EXPECT_EQ(TimeToStr(EncodeTime(13, 5, 9, 0)), "13:05:09");
    // The day comes first, giving 5 March; the "M/d/yyyy" order set above would mean 3 May.
    EXPECT_DOUBLE_EQ(StrToDate("05/03/2019"), EncodeDate(2019, 3, 5));
}

TEST_F(InicioDoPrograma, ReadsTefSettingsBesideTheProgram)
{
    // Written in code page 1252, so "São João" matches only if the reader converts it. Filial is
    // left out to show that a missing key gives an empty string.
    runtime::write_text_file_1252(caminho("TEFConfig.ini"),
                                  "[GERAL]\r\nDriver=tef_dial.so\r\nCaminho=C:\\TEF\r\n"
                                  "[ADICIONAL]\r\nEmpresa=Padaria São João\r\nPDV=03\r\n");
    base::run_start_up();
    EXPECT_EQ(ConfiguracaoTEF.Driver, "tef_dial.so");
    EXPECT_EQ(ConfiguracaoTEF.Caminho, "C:\\TEF");
    EXPECT_EQ(ConfiguracaoTEF.Empresa, "Padaria São João");
    EXPECT_EQ(ConfiguracaoTEF.Filial, "");  // missing key
    EXPECT_EQ(ConfiguracaoTEF.PDV, "03");

    base::run_shut_down();
    EXPECT_EQ(ConfiguracaoTEF.Driver, "");
}

TEST_F(InicioDoPrograma, StartsWithoutTefFileOrPortLibrary)
{
    // A leftover value must be overwritten even when there is no file to read.
    ConfiguracaoTEF.Driver = "stale";
    base::run_start_up();
    EXPECT_EQ(ConfiguracaoTEF.Driver, "");
    EXPECT_EQ(ConfiguracaoTEF.PDV, "");
    EXPECT_EQ(Inp32, nullptr);
    EXPECT_EQ(Out32, nullptr);
    EXPECT_EQ(BlockInput, nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(caminho("NFSe/Schemas")));
}

TEST_F(InicioDoPrograma, SchemaFolderThatCannotBeMadeDoesNotStopTheStart)
{
    // A plain file named NFSe blocks the creation of NFSe/Schemas below it.
    runtime::write_text_file_1252(caminho("NFSe"), "a file where the folder should be");
    EXPECT_NO_THROW(base::run_start_up());
    EXPECT_EQ(FormatSettings.DecimalSeparator, ',');
}

TEST(ParametroInformado, MatchesExactlyOrAsNameEqualsValue)
{
    // The first argument is the program path. Without exato the argument must be the name followed
    // directly by "=": "-porta" matches "-Porta=5432", while "-Port" stops short of the sign and
    // fails.
    const std::vector<std::string> args{"/opt/varnel/Varnel", "registermidas", "-Porta=5432",
                                        "-url_api"};
    const struct { const char* nome; bool exato; bool esperado; } casos[] = {
        {"REGISTERMIDAS", true, true},      // case ignored
        {"  REGISTERMIDAS ", true, true},   // the name is trimmed
        {"REGISTERMIDAS", false, false},    // no "=" in the argument
        {"-porta", false, true},
        {"-PORTA", true, false},            // "-Porta=5432" is not the bare switch
        {"-Port", false, false},
        {"-url_api", false, false},
        {"/opt/varnel/varnel", true, true}, // the program path counts
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << '"' << c.nome << "\" " << c.exato);
        EXPECT_EQ(ParametroInformado(c.nome, c.exato, args), c.esperado);
    }
    EXPECT_FALSE(ParametroInformado("REGISTERMIDAS", true, {"Varnel", "REGISTERMIDAS=1"}));
}

TEST(CarregaFuncaoDLL, EmptyPointerWhenLibraryOrFunctionIsMissing)
{
    // Starts non-null so that the null found after the failed load proves the function cleared it.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_FALSE(CarregaFuncaoDLL("inpout32.dll", "Inp32", p));
    EXPECT_EQ(p, nullptr);
    EXPECT_TRUE(CarregaFuncaoDLL("libc.so.6", "strlen", p));
    EXPECT_NE(p, nullptr);
    // The pointer still holds the address of strlen here, and a missing function must clear that
    // too.
    EXPECT_FALSE(CarregaFuncaoDLL("libc.so.6", "Inp32", p));
    EXPECT_EQ(p, nullptr);
    EXPECT_FALSE(DLLDisponivel("midas.dll"));
    EXPECT_TRUE(DLLDisponivel("libc.so.6"));
}
