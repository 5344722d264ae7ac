#pragma once
// The items database of the binding tests, reached in LATIN1 as the ERP is.
#include <gtest/gtest.h>

#include "runtime/db/query.h"
#include "tests/support/scratch_database.h"

class ItemsDatabase {
protected:
    test_support::scratch_database db{"controls/dbi.sql", "LATIN1"};
    runtime::db::connection erp{settings_of(db)};
};
