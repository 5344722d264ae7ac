#pragma once
// An ERP database (the library's parameter and log tables unless a test names another fixture),
// a default connection and a separate library connection, in the PostgreSQL dialect unless a
// test says otherwise.
#include <gtest/gtest.h>

#include <string>

#include "base/TkBibl.h"
#include "runtime/datetime.h"
#include "runtime/db/error.h"
#include "tests/support/scratch_database.h"

class ErpBase : public ::testing::Test {
protected:
    explicit ErpBase(const std::string& fixture = "base/erp_base.sql") : db{fixture, "LATIN1"} {}

    test_support::scratch_database db;
    TFDConnection erp{settings_of(db)};
    TFDConnection biblioteca{settings_of(db)};
    TDMBiblioteca modulo;

    void SetUp() override
    {
        erp.Open();
        biblioteca.Open();
        TConnectionManager::SetDefault(&erp);
        modulo.Conexao = &biblioteca;
        DMBiblioteca = &modulo;
        TipoBanco = 2;
    }
    void TearDown() override
    {
        TConnectionManager::SetDefault(nullptr);
        DMBiblioteca = nullptr;
        TipoBanco = 0;
        DadosEmpresa = {};
        DadosUsuario = {};
        runtime::reset_clock();
    }

    // The statement a routine sent, for dialects whose SQL this server refuses.
    template <class F>
    static std::string enviado(F rotina)
    {
        try {
            rotina();
        } catch (const runtime::db::sql_error& e) {
            std::string sql = e.query();  // every line ends with a line feed
            if (!sql.empty() && sql.back() == '\n') sql.pop_back();
            return sql;
        }
        ADD_FAILURE() << "the server took the statement";
        return {};
    }
};
