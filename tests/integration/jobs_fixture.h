#pragma once
// The main window on the ERP and WMS test databases, for the integration jobs: a program folder
// of its own (text logs), the window's settings pointing at both databases, pauses shortened,
// and plain SQL on either side as the superuser.
#include <string>

#include <gtest/gtest.h>

#include "integration/uPrincipal.h"
#include "runtime/datetime.h"
#include "runtime/tasks.h"
#include "tests/integration/program_folder_fixture.h"
#include "tests/support/scratch_database.h"

class JobsTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        runtime::set_pause_scale(0.01);
        const auto e = erp_db.settings();
        w.AliasTorvik = e.database;
        w.ServidorTorvik = e.host;
        w.portaTorvik = e.port;
        w.usuarioTorvik = e.user;
        w.senhaTorvik = e.password;
        const auto m = wms_db.settings();
        w.AliasWMS = m.database;
        w.ServidorWMS = m.host;
        w.portaWMS = m.port;
        w.usuarioWMS = m.user;
        w.senhaWMS = m.password;
        w.FormShow();
    }
    void TearDown() override
    {
        w.FechaConexoes(5);
        runtime::set_pause_scale(1);
        runtime::reset_clock();
        ProgramFolderTest::TearDown();
    }

    void erp(const std::string& sql) const { erp_db.exec(sql); }
    void wms(const std::string& sql) const { wms_db.exec(sql); }
    std::string erp_valor(const std::string& sql) const { return erp_db.scalar(sql); }
    std::string wms_valor(const std::string& sql) const { return wms_db.scalar(sql); }
    int erp_conta(const std::string& sql) const { return std::stoi(erp_db.scalar(sql)); }
    int wms_conta(const std::string& sql) const { return std::stoi(wms_db.scalar(sql)); }

    // The clock stands still at this moment.
    static void relogio(int ano, int mes, int dia, int hora, int min, int seg)
    {
        const TDateTime t = EncodeDateTime(ano, mes, dia, hora, min, seg, 0);
        runtime::set_clock([t] { return t; });
    }

    test_support::scratch_database erp_db{"integration/erp.sql", "LATIN1"};
    test_support::scratch_database wms_db{"integration/wms.sql", "UTF8"};
    TfrmPrincipal w;
};
