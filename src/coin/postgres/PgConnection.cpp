#include "coin/postgres/PgConnection.h"

#include <libpq-fe.h>

#include <cstring>
#include <string>

namespace SorrelDesktop::Coin {

namespace {

// Serialisation failure and deadlock: the transaction may simply be run again.
bool RetryableState(const char* state) {
    return state != nullptr &&
           (std::strcmp(state, "40001") == 0 || std::strcmp(state, "40P01") == 0);
}

std::string Trimmed(const char* message) {
    std::string text = message != nullptr ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

}  // namespace

PgRows::PgRows(pg_result* rows) : result(rows) {}

PgRows::~PgRows() {
    if (result != nullptr) {
        PQclear(result);
    }
}

PgRows::PgRows(PgRows&& other) noexcept : result(other.result) {
    other.result = nullptr;
}

int PgRows::Count() const {
    return PQntuples(result);
}

int PgRows::Changed() const {
    const char* changed = PQcmdTuples(result);
    return changed[0] == '\0' ? 0 : std::stoi(changed);
}

std::string PgRows::Text(int row, int column) const {
    return std::string(PQgetvalue(result, row, column),
                       static_cast<std::size_t>(PQgetlength(result, row, column)));
}

std::int64_t PgRows::Integer(int row, int column) const {
    return std::stoll(PQgetvalue(result, row, column));
}

bool PgRows::Null(int row, int column) const {
    return PQgetisnull(result, row, column) != 0;
}

PgConnection::PgConnection(const std::string& conninfo) {
    const char* keys[] = {"dbname", "connect_timeout", nullptr};
    const char* values[] = {conninfo.empty() ? nullptr : conninfo.c_str(), "5", nullptr};
    // expand_dbname: the URL or key=value words in dbname are read as such.
    connection = PQconnectdbParams(keys, values, 1);
    if (connection == nullptr || PQstatus(connection) != CONNECTION_OK) {
        const std::string reason =
            connection != nullptr ? Trimmed(PQerrorMessage(connection)) : "out of memory";
        PQfinish(connection);
        throw PgError("coin store: cannot connect to the database: " + reason, false, true);
    }
    // Notices (e.g. "already exists, skipping") are not the operator's business.
    PQsetNoticeProcessor(
        connection, [](void*, const char*) {}, nullptr);
}

PgConnection::~PgConnection() {
    PQfinish(connection);
}

bool PgConnection::Lost() const {
    return PQstatus(connection) != CONNECTION_OK;
}

PgRows PgConnection::Checked(pg_result* result) {
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        return PgRows(result);
    }
    const char* state = result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const bool retryable = RetryableState(state);
    // Class 08 is a connection failure reported by the server.
    const bool lost = Lost() || (state != nullptr && std::strncmp(state, "08", 2) == 0);
    const std::string reason =
        Trimmed(result != nullptr ? PQresultErrorMessage(result) : PQerrorMessage(connection));
    PQclear(result);
    throw PgError("coin store: " + (reason.empty() ? Trimmed(PQerrorMessage(connection)) : reason),
                  retryable, lost);
}

void PgConnection::Execute(const char* sql) {
    Checked(PQexec(connection, sql));
}

PgRows PgConnection::Run(const char* sql, const std::vector<std::string>& parameters) {
    auto known = prepared.find(sql);
    if (known == prepared.end()) {
        const std::string name = "s" + std::to_string(prepared.size());
        Checked(
            PQprepare(connection, name.c_str(), sql, static_cast<int>(parameters.size()), nullptr));
        known = prepared.emplace(sql, name).first;
    }
    const std::string& name = known->second;
    std::vector<const char*> values;
    values.reserve(parameters.size());
    for (const std::string& parameter : parameters) {
        values.push_back(parameter.c_str());
    }
    return Checked(PQexecPrepared(connection, name.c_str(), static_cast<int>(values.size()),
                                  values.data(), nullptr, nullptr, 0));
}

}  // namespace SorrelDesktop::Coin
