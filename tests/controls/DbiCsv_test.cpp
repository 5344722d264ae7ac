/*
 * Runs ExportCsv on users read from a LATIN1 scratch database and checks the bytes of the file,
 * the dialogs shown and the place of the cursor. The export takes its file name from the save
 * dialog, so every test queues an answer in dialogs before the call and reads dialogs.requests()
 * after it. One open query serves both kinds of operator, and the files go into a temporary folder
 * that goes away with the fixture.
 */
#include "controls/DbiCsv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "controls/DbiOperator.h"
#include "runtime/db/query.h"
#include "runtime/dialogs.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "tests/support/scratch_database.h"
#include <gtest/gtest.h>

using namespace runtime::db;

namespace {

// The users of the ERP, read as the ERP reads them (LATIN1), and a folder for the files.
class DbiCsv : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected file holds dates such as 10/01/2024, which depend on these formats.
        runtime::force_brazilian_formats();
        erp.Open();
        users.SQL.Add("select cod_usuario, nom_usuario, des_login, dat_cadastro, des_obs, img_foto");
        users.SQL.Add("from tab_usuario order by cod_usuario");
        users.Open();
        // The label becomes the column's header in the file. A field without one, such as
        // dat_cadastro, is headed by its column name.
        users.FieldByName("cod_usuario").DisplayLabel("Código");
        users.FieldByName("nom_usuario").DisplayLabel("Nome");
        users.FieldByName("des_login").Visible(false);
        op.TableResult = &users;
        master.ResultSet = &users;
    }
    std::string path(const char* name) const { return QDir(dir.path()).filePath(name).toStdString(); }
    // The file's bytes read back as text.
    static std::string utf8(const std::string& file)
    {
        return runtime::cp1252_to_utf8(runtime::read_file_bytes(file));
    }

    // Declaration order matters: users needs erp and erp needs db, and destruction in reverse
    // closes the query and the connection before the database goes.
    test_support::scratch_database db{"controls/usuario.sql", "LATIN1"};
    connection erp{settings_of(db)};
    query users{erp};
    TDBIOperator op;
    TDBIOperatorMaster master;
    runtime::scripted_dialogs dialogs;
    QTemporaryDir dir;
};

TEST_F(DbiCsv, WritesVisibleFieldsWithOneColumnPerValue)
{
    // Off the first record, so that the RecNo check below shows the cursor was put back after the
    // walk through all four rows.
    users.RecNo(3);
    const std::string file = path("usuarios.csv");
    dialogs.push_text(file);
    ExportCsv(op);

    // A value holding the separator or a quote is wrapped in quotes and its inner quotes are
    // doubled, so João "Jota" becomes "João ""Jota""". An empty date leaves nothing between two
    // separators.
    EXPECT_EQ(utf8(file),
              "Código;Nome;dat_cadastro;des_obs;img_foto\r\n"
              "1;Administrador;10/01/2024;Invallid Field;Invallid Field\r\n"
              "7;\"Maria;Silva\";;Invallid Field;Invallid Field\r\n"
              "15;\"João \"\"Jota\"\" d'Ávila\";10/12/2024;Invallid Field;Invallid Field\r\n"
              "20;Zeca;;Invallid Field;Invallid Field\r\n");
    // Windows-1252 on disk: one byte for the accented letters.
    EXPECT_NE(runtime::read_file_bytes(file).find("Jo\xE3o"), std::string::npos);
    EXPECT_EQ(users.RecNo(), 3);

    const auto r = dialogs.requests();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].kind, runtime::dialog_kind::save_file);
    EXPECT_EQ(r[0].file.caption, "Gera Arquivo CSV (Excel)");
    EXPECT_EQ(r[0].file.filter, "Arquivos csv|*.csv");
    EXPECT_EQ(r[0].file.default_extension, "csv");
    EXPECT_EQ(r[0].file.initial_folder, QDir::homePath().toStdString());
    EXPECT_TRUE(r[0].file.overwrite_prompt);
    EXPECT_EQ(r[1].caption, "Informação");
    EXPECT_EQ(r[1].text, "Arquivo gerado com sucesso.");
    EXPECT_EQ(r[1].icon, runtime::dialog_icon::information);
}

TEST_F(DbiCsv, EmptySetGivesTheHeaderAlone)
{
    // Reopening with a new statement builds new fields, so the labels and the hidden des_login
    // from SetUp are gone and the header lists all six raw column names.
    users.Close();
    users.SQL.Text("select cod_usuario, nom_usuario, des_login, dat_cadastro, des_obs, img_foto\n"
                   "from tab_usuario where cod_usuario < 0");
    users.Open();
    const std::string file = path("vazio.csv");
    dialogs.push_text(file);
    ExportCsv(op);
    EXPECT_EQ(utf8(file), "cod_usuario;nom_usuario;des_login;dat_cadastro;des_obs;img_foto\r\n");
    ASSERT_EQ(dialogs.requests().size(), 2u);
    EXPECT_EQ(dialogs.requests()[1].text, "Arquivo gerado com sucesso.");
}

TEST_F(DbiCsv, CancelWritesNothingAndAFailureStillPutsTheCursorBack)
{
    users.RecNo(2);
    dialogs.push(runtime::dialog_result::cancel);
    ExportCsv(op);
    EXPECT_EQ(dialogs.requests().size(), 1u);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_EQ(users.RecNo(), 2);

    // The folder falta does not exist, so the file cannot be created. The exception leaves
    // ExportCsv, yet the cursor must be back on record 2.
    dialogs.push_text(path("falta/pasta.csv"));
    EXPECT_ANY_THROW(ExportCsv(op));
    EXPECT_EQ(users.RecNo(), 2);
    EXPECT_EQ(dialogs.requests().size(), 2u);  // no success message
}

TEST_F(DbiCsv, MasterExportsACopyAroundItsEvents)
{
    users.RecNo(4);
    std::vector<std::string> events;
    master.OnBeforeTXT = [&] { events.push_back("before"); };
    master.OnPrepareTXT = [&] { events.push_back("prepare"); };
    master.OnAfterTXT = [&] { events.push_back("after"); };

    // A cancelled dialog must end the export before OnBeforeTXT, so no event at all is noted.
    dialogs.push(runtime::dialog_result::cancel);
    ExportCsv(master);
    EXPECT_TRUE(events.empty());

    const std::string file = path("mestre.csv");
    dialogs.push_text(file);
    ExportCsv(master);
    // OnPrepareTXT comes once for each of the four records, between a single before and a single
    // after.
    EXPECT_EQ(events, (std::vector<std::string>{"before", "prepare", "prepare", "prepare",
                                                "prepare", "after"}));
    // The copy has its own fields: every one visible, named as the columns.
    const std::string text = utf8(file);
    EXPECT_EQ(text.substr(0, text.find("\r\n")),
              "cod_usuario;nom_usuario;des_login;dat_cadastro;des_obs;img_foto");
    EXPECT_NE(text.find("\r\n7;\"Maria;Silva\";MARIA;;Invallid Field;Invallid Field\r\n"),
              std::string::npos);
    EXPECT_EQ(users.RecNo(), 4);
    const auto r = dialogs.requests();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1].file.caption, "Salvar Arquivo CSV (Excel)");
    EXPECT_EQ(r[2].text, "Arquivo gerado com sucesso.");

    // Without a result set the dialog is all there is.
    events.clear();
    master.ResultSet = nullptr;
    dialogs.push_text(path("nada.csv"));
    ExportCsv(master);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("nada.csv"))));
}

}  // namespace
