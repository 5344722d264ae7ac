/*
 * Keeps two separate routes to the database: the default connection, on which new queries are
 * made, and the connection inside the host's module, on which the transaction functions work.
 * Nothing here compares the two, so a query takes part in a transaction started here only if the
 * host has set both to the same connection. Neither is owned here; both must outlive their use.
 */
#include "base/ConnLibrary.h"

#include "runtime/db/error.h"

namespace {

TFDConnection* default_connection = nullptr;

TFDConnection& library_connection()
{
    if (!DMBiblioteca || !DMBiblioteca->Conexao)
        throw runtime::db::error("The library's database module has no connection (DMBiblioteca)");
    return *DMBiblioteca->Conexao;
}

}  // namespace

TDMBiblioteca* DMBiblioteca = nullptr;
int TipoBanco = 0;

TFDConnection* TConnectionManager::GetDefault() { return default_connection; }
void TConnectionManager::SetDefault(TFDConnection* Value) { default_connection = Value; }

std::unique_ptr<TFDQuery> TConnectionManager::CreateQuery() { return CreateQuery(GetDefault()); }

std::unique_ptr<TFDQuery> TConnectionManager::CreateQuery(TFDConnection* Connection)
{
    auto q = std::make_unique<TFDQuery>();
    SetConnection(*q, Connection, true);
    return q;
}

void TConnectionManager::SetConnection(TFDQuery& Q, bool Force) { SetConnection(Q, GetDefault(), Force); }

void TConnectionManager::SetConnection(TFDQuery& Q, TFDConnection* Connection, bool Force)
{
    // Without Force, a query that already has a connection keeps it.
    if (Force || !Q.Connection()) Q.Connection(Connection);
    SetProperties(Q);
}

void TConnectionManager::SetProperties(TFDQuery& Q)
{
    Q.UpdateOptions.CheckReadOnly = false;
    Q.UpdateOptions.UpdateChangedFields = false;
}

std::unique_ptr<TFDQuery> NovaQuery() { return TConnectionManager::CreateQuery(); }

bool IniciaTransacao()
{
    TFDConnection& c = library_connection();
    // Starts do not nest: a second one joins the active transaction, and the first commit or
    // rollback ends it for all callers.
    if (!c.InTransaction()) c.StartTransaction();
    return true;
}

bool ConfirmaTransacao()
{
    TFDConnection& c = library_connection();
    if (c.InTransaction()) c.Commit();
    return true;
}

bool CancelaTransacao()
{
    TFDConnection& c = library_connection();
    if (c.InTransaction()) c.Rollback();
    return true;
}

bool EmTransacao() { return library_connection().InTransaction(); }
