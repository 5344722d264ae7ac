/*
 * Checks, against a scratch database, which connection a query ends up on and how the begin,
 * confirm and cancel routines behave. Queries follow the default held by TConnectionManager, while
 * the transaction routines go through DMBiblioteca and its Conexao. Both are globals, so a test
 * sets what it needs and TearDown clears them.
 */
#include <gtest/gtest.h>

#include "base/ConnLibrary.h"
#include "runtime/db/error.h"
#include "tests/support/scratch_database.h"

class ConnLibrary : public ::testing::Test {
protected:
    // db comes first because erp and other are built from its settings; destruction runs in
    // reverse, both connections before their database.
    test_support::scratch_database db{"", "LATIN1"};
    TFDConnection erp{settings_of(db)};
    TFDConnection other{settings_of(db)};
    TDMBiblioteca module;

    void SetUp() override
    {
        db.exec("create table t (id integer)");
        erp.Open();
        other.Open();
    }
    void TearDown() override
    {
        TConnectionManager::SetDefault(nullptr);
        DMBiblioteca = nullptr;
    }
};

TEST_F(ConnLibrary, QueryWithoutDefaultConnectionFailsWhenOpened)
{
    ASSERT_EQ(TConnectionManager::GetDefault(), nullptr);
    auto q = NovaQuery();
    EXPECT_EQ(q->Connection(), nullptr);
    q->SQL.Add("select 1");
    EXPECT_THROW(q->Open(), runtime::db::error);
}

TEST_F(ConnLibrary, QueriesAreMadeOnTheDefaultConnection)
{
    TConnectionManager::SetDefault(&erp);
    EXPECT_EQ(TConnectionManager::GetDefault(), &erp);
    auto q = NovaQuery();
    EXPECT_EQ(q->Connection(), &erp);
    EXPECT_FALSE(q->UpdateOptions.CheckReadOnly);
    EXPECT_FALSE(q->UpdateOptions.UpdateChangedFields);
    q->SQL.Add("select 1 as um");
    q->Open();
    EXPECT_EQ(q->FieldByName("um").AsInteger(), 1);

    EXPECT_EQ(TConnectionManager::CreateQuery(&other)->Connection(), &other);  // it forces

    TFDQuery bound{other};
    // The second argument forces the default: with false, bound keeps other and loose, which has
    // none, takes erp; with true even bound moves to erp.
    TConnectionManager::SetConnection(bound, false);
    EXPECT_EQ(bound.Connection(), &other);  // kept
    EXPECT_FALSE(bound.UpdateOptions.CheckReadOnly);
    TConnectionManager::SetConnection(bound, true);
    EXPECT_EQ(bound.Connection(), &erp);
    TFDQuery loose;
    TConnectionManager::SetConnection(loose, false);
    EXPECT_EQ(loose.Connection(), &erp);
}

TEST_F(ConnLibrary, TransactionRoutinesNeverNestAndNeverFailOnTheirOwn)
{
    module.Conexao = &erp;
    DMBiblioteca = &module;
    auto insert = [&] {
        TFDQuery q{erp};
        q.SQL.Add("insert into t values (1)");
        q.ExecSQL();
    };
    EXPECT_FALSE(EmTransacao());
    EXPECT_TRUE(ConfirmaTransacao());  // none active
    EXPECT_TRUE(CancelaTransacao());
    EXPECT_TRUE(IniciaTransacao());
    EXPECT_TRUE(IniciaTransacao());    // still one transaction
    // Two begins give depth 1, so the single CancelaTransacao below ends the transaction and drops
    // the row; a nested begin would have left one open.
    EXPECT_EQ(erp.transaction_depth(), 1);
    insert();
    EXPECT_TRUE(CancelaTransacao());
    EXPECT_FALSE(EmTransacao());
    EXPECT_EQ(db.scalar("select count(*) from t"), "0");
    IniciaTransacao();
    insert();
    EXPECT_TRUE(ConfirmaTransacao());
    EXPECT_EQ(db.scalar("select count(*) from t"), "1");

    DMBiblioteca = nullptr;
    // No library module means no connection to begin on, and that throws instead of giving false.
    EXPECT_THROW(IniciaTransacao(), runtime::db::error);
}
