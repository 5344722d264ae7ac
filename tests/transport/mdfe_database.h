/*
 * Gives each manifest test its own folder, scratch database and open connection, and hands them to
 * the code under test through globals: the program folder, the default connection and
 * DMBiblioteca. SetUp creates and then publishes; TearDown withdraws the globals before it
 * destroys what they point to. A derived fixture that overrides either must still call it, and
 * must drop whatever uses the connection first.
 */
#pragma once
// The ERP database of the manifest tests (erp_transport.sql, then erp_mdfe.sql, LATIN1) on one
// connection, the library's and the default one, and a program folder of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/TkBibl.h"
#include "runtime/program.h"
#include "tests/support/scratch_database.h"
#include "tests/transport/pfx_fixture.h"
#include "tests/support/source_path.h"

namespace test_support {

inline std::string read_fixture_file(const std::filesystem::path& path)
{
    // Binary mode keeps the bytes as stored, line ends included.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class MDFeDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fiscal_test::scratch_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        runtime::set_program_folder(folder);
        db = std::make_unique<scratch_database>("transport/erp_transport.sql", "LATIN1");
        db->exec(read_fixture_file(std::string(TEST_FIXTURE_DIR) + "/transport/erp_mdfe.sql"));
        auto s = db->settings();
        conexao = std::make_unique<TFDConnection>(
            runtime::db::connection_settings{s.host, s.port, s.database, s.user, s.password, "varnel tests", "LATIN1"});
        conexao->Open();
        TConnectionManager::SetDefault(conexao.get());
        modulo.Conexao = conexao.get();
        DMBiblioteca = &modulo;
        TipoBanco = 2;
        VersaoBanco = 20;
    }
    void TearDown() override
    {
        // The pointers are cleared while their targets still live; then the connection closes
        // before the database it is open on goes.
        TConnectionManager::SetDefault(nullptr);
        DMBiblioteca = nullptr;
        TipoBanco = 0;
        VersaoBanco = 0;
        conexao.reset();
        db.reset();
        runtime::set_program_folder({});
        // TearDown runs even when SetUp threw, possibly before the folder had a name.
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    std::unique_ptr<scratch_database> db;
    std::unique_ptr<TFDConnection> conexao;
    TDMBiblioteca modulo;
};

}  // namespace test_support
