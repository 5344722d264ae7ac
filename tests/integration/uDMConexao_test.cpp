/*
 * Checks how TdmConexao gets its settings from Varnel.ini and opens its two connections, conTorvik
 * and conWMS. The fixture makes Apps/Bin the current folder, so the file in its parent, Apps,
 * differs from the one in the program folder, and a test can tell which was read. Construction
 * reads nothing, LerArquivoIni fills the text fields, and ConexaoBaseDeDados reads and connects,
 * the WMS side only after the Torvik side. The last test needs real databases; the others need
 * none.
 */
#include "integration/uDMConexao.h"

#include <cstdlib>

#include "base/uCriptografia.h"
#include "tests/integration/program_folder_fixture.h"
#include "tests/support/scratch_database.h"

namespace {

class Conexao : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // The current folder belongs to the whole process, so the old one is kept for TearDown to
        // put back.
        anterior = std::filesystem::current_path();
        std::filesystem::create_directories(folder / "Apps" / "Bin");
        std::filesystem::current_path(folder / "Apps" / "Bin");
    }
    void TearDown() override
    {
        // Leave the folder before the base class deletes it: with a deleted current folder,
        // current_path() in the next SetUp would throw.
        std::filesystem::current_path(anterior);
        ProgramFolderTest::TearDown();
    }
    void write_parent_ini(const std::string& text) const
    {
        runtime::write_text_file_1252(folder / "Apps" / "Varnel.ini",
                                      runtime::normalize_line_ends(text));
    }

    std::filesystem::path anterior;
};

}  // namespace

TEST_F(Conexao, CreatingTheModuleReadsNothingAndConnectsNothing)
{
    // Both candidate files name an alias, so a read of either during construction would show as a
    // field that is not empty.
    write_ini("[Torvik_Integracao_WMS]\nAliasTorvik=programa\n");
    write_parent_ini("[Torvik_Integracao_WMS]\nAliasTorvik=pai\n");
    TdmConexao dm;
    for (const auto* campo : {&dm.AliasTorvik, &dm.ServidorTorvik, &dm.portaTorvik,
                              &dm.usuarioTorvik, &dm.senhaTorvik, &dm.AliasWMS, &dm.ServidorWMS,
                              &dm.portaWMS, &dm.usuarioWMS, &dm.senhaWMS})
        EXPECT_EQ(*campo, "");
    EXPECT_FALSE(dm.conTorvik.Connected());
    EXPECT_FALSE(dm.conWMS.Connected());
    EXPECT_EQ(dm.conTorvik.ProviderName, "PostgreSQL");
    EXPECT_EQ(dm.conWMS.ProviderName, "");
    for (auto* q : {&dm.qTorvikViewTransporte, &dm.qTorvikViewItem})
        EXPECT_EQ(q->Connection(), &dm.conTorvik);
    for (auto* q : {&dm.qWMSViewTransporte, &dm.qWMSViewItem})
        EXPECT_EQ(q->Connection(), &dm.conWMS);
    EXPECT_FALSE(dm.qTorvikViewItem.Active());
    EXPECT_NE(dm.qWMSViewItem.SQL.Text().find("from V_WMS_ITEM"), std::string::npos);
    EXPECT_EQ(dm.NewQryTorvik()->Connection(), &dm.conTorvik);
    EXPECT_EQ(dm.NewQryWMS()->Connection(), &dm.conWMS);
}

TEST_F(Conexao, IniIsReadFromTheParentOfTheCurrentFolder)
{
    write_ini("[Torvik_Integracao_WMS]\nAliasTorvik=programa\n");
    const std::string cifra = CriptografaSenha("abc");
    write_parent_ini("[Torvik_Integracao_WMS]\nAliasTorvik=pai\nportaTorvik=5432\nsenhaTorvik=" +
                     cifra + "\nAliasWMS=wms\n");
    TdmConexao dm;
    // No usuarioWMS key is in the file, so this value must outlive the read.
    dm.usuarioWMS = "mantido";
    dm.LerArquivoIni();
    EXPECT_EQ(dm.AliasTorvik, "pai");
    EXPECT_EQ(dm.portaTorvik, "5432");
    EXPECT_EQ(dm.senhaTorvik, cifra) << "passwords are kept as stored";
    EXPECT_EQ(dm.AliasWMS, "wms");
    EXPECT_EQ(dm.usuarioWMS, "mantido");
}

TEST_F(Conexao, BadPortOrFailedErpConnectionLeavesTheWmsSideAlone)
{
    // Neither text is a whole number, so it fails before any connection; the WMS values in the
    // same file are good, yet conWMS must not receive them.
    for (const char* porta : {"", "54x"}) {
        SCOPED_TRACE(porta);
        write_parent_ini(std::string("[Torvik_Integracao_WMS]\nportaTorvik=") + porta +
                         "\nServidorWMS=wms.local\nportaWMS=5432\n");
        TdmConexao dm;
        EXPECT_THROW(dm.ConexaoBaseDeDados(), std::exception);
        EXPECT_FALSE(dm.conTorvik.Connected());
        EXPECT_EQ(dm.conWMS.ProviderName, "");
        EXPECT_EQ(dm.conWMS.settings().server, "");
    }
    // Here the port is a valid number and the connecting itself fails, so conTorvik already has
    // its provider while conWMS still has none.
    write_parent_ini("[Torvik_Integracao_WMS]\nServidorTorvik=127.0.0.1\nportaTorvik=1\n"
                     "AliasTorvik=x\nusuarioTorvik=x\nportaWMS=5432\n");
    TdmConexao dm;
    EXPECT_THROW(dm.ConexaoBaseDeDados(), std::exception);
    EXPECT_EQ(dm.conTorvik.ProviderName, "PostgreSQL");
    EXPECT_EQ(dm.conWMS.ProviderName, "");
}

TEST_F(Conexao, ConnectsBothSidesWithTheStoredPasswords)
{
    test_support::scratch_database erp{"", "LATIN1"};
    test_support::scratch_database wms;
    const auto e = erp.settings();
    const auto w = wms.settings();
    // The passwords go in as cipher text, the form LerArquivoIni keeps in its fields.
    write_parent_ini("[Torvik_Integracao_WMS]\n"
                     "AliasTorvik=" + e.database + "\nServidorTorvik=" + e.host +
                     "\nportaTorvik=" + e.port + "\nusuarioTorvik=" + e.user +
                     "\nsenhaTorvik=" + CriptografaSenha(e.password) +
                     "\nAliasWMS=" + w.database + "\nServidorWMS=" + w.host +
                     "\nportaWMS=" + w.port + "\nusuarioWMS=" + w.user +
                     "\nsenhaWMS=" + CriptografaSenha(w.password) + "\n");
    TdmConexao dm;
    dm.ConexaoBaseDeDados();
    EXPECT_TRUE(dm.conTorvik.Connected());
    EXPECT_TRUE(dm.conWMS.Connected());
    EXPECT_EQ(dm.conWMS.ProviderName, "PostgreSQL");
    // The server itself names the database, which shows that conTorvik reached the one in the file
    // and not the WMS one.
    runtime::db::query q(dm.NewQryTorvik()->Connection());
    q.SQL.Add("select current_database() as banco");
    q.Open();
    EXPECT_EQ(q.FieldByName("banco").AsString(), e.database);
}
