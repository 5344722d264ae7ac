#pragma once
// The items database of the binding tests, reached in LATIN1 as the ERP is.
#include <gtest/gtest.h>

#include "runtime/db/query.h"
#include "tests/support/scratch_database.h"

class ItemsDatabase {
protected:
    static runtime::db::connection_settings settings_of(const test_support::scratch_database& d)
    {
        auto s = d.settings();
        return {s.host, s.port, s.database, s.user, s.password, "varnel tests", "LATIN1"};
    }

    test_support::scratch_database db{"controls/dbi.sql", "LATIN1"};
    runtime::db::connection erp{settings_of(db)};
};
