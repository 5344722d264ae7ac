/*
 * Creates a PostgreSQL database under a unique name, loads an SQL fixture into it and drops it at
 * destruction. The PG* environment variables say where the cluster is and who connects, and are
 * read again for each connection. Creating and dropping go through the "postgres" database. exec
 * and scalar each open a connection of their own to the new one, so session state such as a
 * temporary table does not last from one call to the next. Errors are thrown, except that drop()
 * prints them to stderr.
 */
#include "tests/support/scratch_database.h"

#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <unistd.h>

#include "tests/support/source_path.h"
#include "tests/support/test_environment.h"

namespace test_support {

namespace {

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// PGPASSWORD is not demanded here; when unset it is passed on as an empty string.
void require_cluster()
{
    if (env("PGHOST").empty() || env("PGPORT").empty() || env("PGUSER").empty())
        throw not_running("PostgreSQL test cluster");
}

struct conn_closer {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using connection = std::unique_ptr<PGconn, conn_closer>;

struct result_clearer {
    void operator()(PGresult* r) const { PQclear(r); }
};
using result = std::unique_ptr<PGresult, result_clearer>;

connection connect(const std::string& database)
{
    require_cluster();
    const std::string host = env("PGHOST"), port = env("PGPORT"), user = env("PGUSER"),
                      password = env("PGPASSWORD");
    // Keys and values are matched by position, and the null key ends both lists. With
    // client_encoding UTF8 the server converts text both ways, whatever the database's own
    // encoding.
    const char* keys[] = {"host", "port", "user", "password", "dbname", "client_encoding",
                          "application_name", nullptr};
    const char* values[] = {host.c_str(), port.c_str(), user.c_str(), password.c_str(),
                            database.c_str(), "UTF8", "varnel_tests", nullptr};
    connection c(PQconnectdbParams(keys, values, 0));
    // A failed connection is still an object, which holds the error text and has to be freed; c
    // does that when this throws.
    if (!c || PQstatus(c.get()) != CONNECTION_OK)
        throw std::runtime_error("cannot connect to the test cluster: "
                                 + std::string(c ? PQerrorMessage(c.get()) : "out of memory"));
    return c;
}

result run(PGconn* c, const std::string& sql)
{
    // PQexec takes several statements in one string, as a fixture has, and gives back the last
    // one's result. Without transaction commands of their own they run as one transaction, so an
    // error undoes them all.
    result r(PQexec(c, sql.c_str()));
    const ExecStatusType s = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    // An empty query counts as success, so a fixture holding only comments loads.
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK && s != PGRES_EMPTY_QUERY)
        throw std::runtime_error(PQerrorMessage(c));
    return r;
}

std::string quote_ident(PGconn* c, const std::string& s)
{
    char* q = PQescapeIdentifier(c, s.c_str(), s.size());
    if (!q)
        throw std::runtime_error(PQerrorMessage(c));
    std::string out = q;
    PQfreemem(q);
    return out;
}

std::string quote_literal(PGconn* c, const std::string& s)
{
    char* q = PQescapeLiteral(c, s.c_str(), s.size());
    if (!q)
        throw std::runtime_error(PQerrorMessage(c));
    std::string out = q;
    PQfreemem(q);
    return out;
}

// The process id keeps parallel test processes apart, the counter the databases of one process,
// and the clock's low 24 bits a process id used again. A name looks like
// varnel_test_4242_0_1a2b3c.
std::string unique_name()
{
    static std::atomic<unsigned> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    char buf[96];
    std::snprintf(buf, sizeof buf, "varnel_test_%ld_%u_%llx", static_cast<long>(::getpid()),
                  counter++, static_cast<unsigned long long>(now) & 0xffffffULL);
    return buf;
}

}  // namespace

scratch_database::scratch_database(const std::string& fixture, const std::string& encoding)
{
    // The fixture is read before anything is created, so an unreadable file leaves no database
    // behind.
    std::string sql;
    if (!fixture.empty()) {
        const std::string path = std::string(TEST_FIXTURE_DIR) + "/" + fixture;
        std::ifstream in(path, std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot read the fixture " + path);
        sql.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    const connection admin = connect("postgres");
    const std::string name = unique_name();
    // template0 is the template that accepts an encoding and locale other than its own, and the C
    // locale goes with any encoding, LATIN1 included.
    run(admin.get(), "CREATE DATABASE " + quote_ident(admin.get(), name) + " ENCODING "
                         + quote_literal(admin.get(), encoding)
                         + " TEMPLATE template0 LC_COLLATE 'C' LC_CTYPE 'C'");
    // Set only once the database exists, since drop() takes a name as something to remove.
    m_name = name;
    if (sql.empty())
        return;
    try {
        // The fixture is UTF-8; the server converts it to the database's encoding.
        const connection c = connect(m_name);
        run(c.get(), sql);
    } catch (const std::exception& e) {
        const std::string why = e.what();
        // The destructor does not run for an object whose constructor throws, so the database is
        // dropped here.
        drop();
        throw std::runtime_error("fixture " + fixture + ": " + why);
    }
}

scratch_database::~scratch_database()
{
    drop();
}

// Does nothing without a name, and clears the name even after a failure, so a drop is tried once.
void scratch_database::drop() noexcept
{
    if (m_name.empty())
        return;
    try {
        const connection admin = connect("postgres");
        // FORCE ends sessions still open on the database, which would otherwise make the server
        // refuse the drop.
        run(admin.get(), "DROP DATABASE IF EXISTS " + quote_ident(admin.get(), m_name) + " WITH (FORCE)");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "scratch_database: could not drop %s: %s\n", m_name.c_str(), e.what());
    }
    m_name.clear();
}

database_settings scratch_database::settings() const
{
    return {env("PGHOST"), env("PGPORT"), m_name, env("PGUSER"), env("PGPASSWORD")};
}

void scratch_database::exec(const std::string& sql) const
{
    const connection c = connect(m_name);
    run(c.get(), sql);
}

// Gives the first column of the first row as text and ignores the rest. NULL and an empty string
// both come back as ""; a result without rows throws.
std::string scratch_database::scalar(const std::string& sql) const
{
    const connection c = connect(m_name);
    const result r = run(c.get(), sql);
    if (PQntuples(r.get()) < 1 || PQnfields(r.get()) < 1)
        throw std::runtime_error("no row: " + sql);
    return PQgetisnull(r.get(), 0, 0) ? "" : PQgetvalue(r.get(), 0, 0);
}

}  // namespace test_support
