#pragma once
// The library's way to the ERP database: the host's default connection, on which the library
// makes its queries, the host's database module with the library connection, and the SQL
// dialect. The host sets all three; the library never opens, configures or closes a connection.
#include <memory>

#include "runtime/db/query.h"

using TFDConnection = runtime::db::connection;
using TFDQuery = runtime::db::query;

class TConnectionManager {
public:
    TConnectionManager() = delete;

    static TFDConnection* GetDefault();
    static void SetDefault(TFDConnection* Value);

    // A new query, owned by the caller, bound to the default (or the given) connection.
    static std::unique_ptr<TFDQuery> CreateQuery();
    static std::unique_ptr<TFDQuery> CreateQuery(TFDConnection* Connection);

    // Binds Q to the connection when Force is set or Q has none yet; SetProperties always.
    static void SetConnection(TFDQuery& Q, bool Force);
    static void SetConnection(TFDQuery& Q, TFDConnection* Connection, bool Force);
    static void SetProperties(TFDQuery& Q);
};

// The host's database module as the library sees it.
struct TDMBiblioteca {
    TFDConnection* Conexao = nullptr;  // the library connection
    bool Encerrando = false;           // the program is ending
};
extern TDMBiblioteca* DMBiblioteca;

// SQL dialect of the library's own statements: 1 Firebird, 2 PostgreSQL, 3 Oracle.
extern int TipoBanco;

// A query on the default connection; a query made while none is set fails when opened.
std::unique_ptr<TFDQuery> NovaQuery();

// On the library connection. Starting while a transaction is active, or committing or rolling
// back while none is, does nothing; all three return true. Database errors raise.
bool IniciaTransacao();
bool ConfirmaTransacao();
bool CancelaTransacao();
bool EmTransacao();
