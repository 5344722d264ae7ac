#pragma once
// A fresh database on the test cluster (PGHOST, PGPORT, PGUSER, PGPASSWORD set by scripts/test),
// made from a fixture SQL file under tests/ with a chosen encoding (template0, locale C), dropped
// when the object goes. A test fails clearly when the cluster is absent.
#include <map>
#include <string>

#include "runtime/db/connection.h"

namespace test_support {

struct database_settings {
    std::string host, port, database, user, password;
};

class scratch_database {
public:
    // fixture: path relative to tests/ ("integration/erp.sql"), or empty for an empty database.
    explicit scratch_database(const std::string& fixture = "", const std::string& encoding = "UTF8");
    ~scratch_database();
    scratch_database(const scratch_database&) = delete;
    scratch_database& operator=(const scratch_database&) = delete;

    database_settings settings() const;
    const std::string& name() const { return m_name; }
    // Runs SQL (several statements) as the superuser on this database; throws with the server text.
    void exec(const std::string& sql) const;
    // First column of the first row of a query, as text ("" for NULL); throws on failure.
    std::string scalar(const std::string& sql) const;

private:
    void drop() noexcept;

    std::string m_name;
};

// The library's connection settings for the database.
inline runtime::db::connection_settings settings_of(const scratch_database& db,
                                                    const std::string& charset = "LATIN1",
                                                    const std::string& application = "varnel tests")
{
    const database_settings s = db.settings();
    return {s.host, s.port, s.database, s.user, s.password, application, charset};
}

}  // namespace test_support
