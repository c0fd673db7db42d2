/*
 * Wraps one libpq connection and its results, turning failed calls into a PgError that says
 * whether the work may be run again and whether the connection is gone. SQL goes out in three
 * ways: alone and blocking, in one blocking pipeline with what Queue held back, or in a
 * nonblocking pipeline that Send starts and Flush and Receive carry on as the socket allows.
 * Checked judges the results, counts answers and either hands over the rows or throws. The three
 * ways share the map of prepared names, and broken, once set, stays set, so Lost goes on reporting
 * the connection as unusable.
 */
#include "coin/postgres/PgConnection.h"

#include <libpq-fe.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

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

PgRows& PgRows::operator=(PgRows&& other) noexcept {
    if (this != &other) {
        // PQclear ignores null, so assigning over a moved-from object needs no check.
        PQclear(result);
        result = other.result;
        other.result = nullptr;
    }
    return *this;
}

int PgRows::Count() const {
    return PQntuples(result);
}

int PgRows::Changed() const {
    // libpq gives an empty string for commands without a row count, such as BEGIN, and stoi would
    // throw on it. For a SELECT the number is that of the rows returned.
    const char* changed = PQcmdTuples(result);
    return changed[0] == '\0' ? 0 : std::stoi(changed);
}

std::string PgRows::Text(int row, int column) const {
    // The length comes from libpq, not from a search for the terminator. An SQL null also reads as
    // empty text; only Null tells the two apart.
    return std::string(PQgetvalue(result, row, column),
                       static_cast<std::size_t>(PQgetlength(result, row, column)));
}

std::int64_t PgRows::Integer(int row, int column) const {
    // Throws std::invalid_argument, not PgError, on an SQL null or other text without a number, so
    // ask Null first where the column may be null.
    return std::stoll(PQgetvalue(result, row, column));
}

bool PgRows::Null(int row, int column) const {
    return PQgetisnull(result, row, column) != 0;
}

PgConnection::PgConnection(const std::string& conninfo) {
    const char* keys[] = {"dbname", "connect_timeout", nullptr};
    // A null value makes libpq skip the key. Later keys override earlier ones, so the 5 second
    // limit also wins over a connect_timeout given inside conninfo.
    const char* values[] = {conninfo.empty() ? nullptr : conninfo.c_str(), "5", nullptr};
    // expand_dbname: the URL or key=value words in dbname are read as such.
    connection = PQconnectdbParams(keys, values, 1);
    if (connection == nullptr || PQstatus(connection) != CONNECTION_OK) {
        // The message belongs to the connection and must be copied before PQfinish frees it. The
        // destructor does not run when a constructor throws, so the connection has to be released
        // here.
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
    // After a pipeline goes wrong libpq may still report the socket as fine; broken covers that
    // case.
    return broken || PQstatus(connection) != CONNECTION_OK;
}

std::uint64_t PgConnection::Answered() const {
    return answered;
}

PgRows PgConnection::Checked(pg_result* result) {
    // Error answers count too, but not those of a lost connection: PgDatabase::Transact compares
    // the count before and after to see that a dead connection answered nothing.
    if (!Lost()) {
        ++answered;
    }
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        return PgRows(result);
    }
    // Takes over the result: it ends up in a PgRows or is cleared before the throw. Errors raised
    // by libpq itself carry no SQLSTATE, so state can be null even with a result.
    const char* state = result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const bool retryable = RetryableState(state);
    // Class 08 is a connection failure reported by the server.
    const bool lost = Lost() || (state != nullptr && std::strncmp(state, "08", 2) == 0);
    const std::string reason =
        Trimmed(result != nullptr ? PQresultErrorMessage(result) : PQerrorMessage(connection));
    // state points into the result, so the flags and the reason are worked out before this.
    PQclear(result);
    throw PgError("coin store: " + (reason.empty() ? Trimmed(PQerrorMessage(connection)) : reason),
                  retryable, lost);
}

void PgConnection::Execute(const char* sql) {
    if (queued.empty()) {
        Checked(PQexec(connection, sql));
        return;
    }
    if (std::strchr(sql, ';') != nullptr) {
        // Several statements go only by the simple protocol, never in a pipeline.
        const Statement last = std::move(queued.back());
        // The last queued statement is taken off because Pipelined sends the rest of the queue
        // ahead of its argument. If any of them fails it throws, and sql is not sent.
        queued.pop_back();
        Pipelined(last);
        Checked(PQexec(connection, sql));
        return;
    }
    Pipelined(Statement{sql, {}});
}

void PgConnection::Queue(const char* sql, std::vector<std::string> parameters) {
    // Only the pointer to the SQL text is kept, so the text must outlive the sending; the
    // parameters are owned.
    queued.push_back(Statement{sql, std::move(parameters)});
}

void PgConnection::DropQueued() {
    queued.clear();
}

const std::string& PgConnection::Prepared(const char* sql, int parameterCount) {
    auto known = prepared.find(sql);
    if (known == prepared.end()) {
        const std::string name = "s" + std::to_string(nextName++);
        // Throws on failure before the map is touched, so a statement the server refused is
        // prepared afresh next time, under a new name.
        Checked(PQprepare(connection, name.c_str(), sql, parameterCount, nullptr));
        known = prepared.emplace(sql, name).first;
    }
    return known->second;
}

namespace {

std::vector<const char*> Values(const std::vector<std::string>& parameters) {
    std::vector<const char*> values;
    values.reserve(parameters.size());
    for (const std::string& parameter : parameters) {
        // The pointers lead into the caller's strings, which must stay alive and unchanged until
        // libpq has taken the values.
        values.push_back(parameter.c_str());
    }
    return values;
}

}  // namespace

PgRows PgConnection::Run(const char* sql, const std::vector<std::string>& parameters) {
    if (!queued.empty()) {
        return Pipelined(Statement{sql, parameters});
    }
    const std::string& name = Prepared(sql, static_cast<int>(parameters.size()));
    const std::vector<const char*> values = Values(parameters);
    return Checked(PQexecPrepared(connection, name.c_str(), static_cast<int>(values.size()),
                                  values.data(), nullptr, nullptr, 0));
}

void PgConnection::Send(const std::vector<Statement>& statements) {
    // Nothing may be prepared once in the pipeline.
    for (const Statement& statement : statements) {
        Prepared(statement.sql, static_cast<int>(statement.parameters.size()));
    }
    received.clear();
    // Nonblocking mode comes first so that a full socket buffer cannot stall the sends below;
    // Flush passes on what is left over.
    bool sent = PQsetnonblocking(connection, 1) == 0 && PQenterPipelineMode(connection) == 1;
    for (const Statement& statement : statements) {
        const std::vector<const char*> values = Values(statement.parameters);
        sent = sent && PQsendQueryPrepared(connection, prepared.at(statement.sql).c_str(),
                                           static_cast<int>(values.size()), values.data(), nullptr,
                                           nullptr, 0) == 1;
    }
    if (!sent || PQpipelineSync(connection) != 1) {
        broken = true;
        throw PgError("coin store: " + Trimmed(PQerrorMessage(connection)), false, true);
    }
}

int PgConnection::Socket() const {
    return PQsocket(connection);
}

bool PgConnection::Flush() {
    const int left = PQflush(connection);
    if (left < 0) {
        broken = true;
        throw PgError("coin store: " + Trimmed(PQerrorMessage(connection)), false, true);
    }
    return left == 0;
}

std::optional<std::vector<PgConnection::Answer>> PgConnection::Receive() {
    if (PQconsumeInput(connection) != 1) {
        broken = true;
        throw PgError("coin store: " + Trimmed(PQerrorMessage(connection)), false, true);
    }
    // Each statement's answer ends with a null, the pipeline with its sync;
    // PQgetResult would wait for what is not here yet.
    bool ended = false;
    while (PQisBusy(connection) == 0) {
        pg_result* result = PQgetResult(connection);
        if (result == nullptr) {
            // Two ends in a row: the server is gone before the sync.
            if (ended) {
                broken = true;
                throw PgError("coin store: the database's answer was cut short: " +
                                  Trimmed(PQerrorMessage(connection)),
                              false, true);
            }
            ended = true;
            continue;
        }
        ended = false;
        if (PQresultStatus(result) == PGRES_PIPELINE_SYNC) {
            PQclear(result);
            // Everything else on this connection waits as it always did.
            if (PQexitPipelineMode(connection) != 1 || PQsetnonblocking(connection, 0) != 0) {
                broken = true;
            }
            return std::move(received);
        }
        Answer answer;
        // Checked would throw for this status, so a statement skipped after an earlier failure
        // gets an answer with neither rows nor failure.
        if (PQresultStatus(result) == PGRES_PIPELINE_ABORTED) {
            PQclear(result);
            received.push_back(std::move(answer));
            continue;
        }
        try {
            // A failure is stored with its own statement rather than thrown, so the loop still
            // reaches the sync and the connection can leave pipeline mode.
            answer.rows.emplace(Checked(result));
        } catch (const PgError&) {
            answer.failure = std::current_exception();
        }
        received.push_back(std::move(answer));
    }
    // What has been taken so far stays in received, and the next call appends to it.
    return std::nullopt;
}

PgRows PgConnection::Pipelined(const Statement& last) {
    // The queue is emptied before anything can throw, so a failed trip leaves nothing behind to be
    // sent again.
    std::vector<Statement> batch = std::move(queued);
    queued.clear();
    if (PQenterPipelineMode(connection) != 1) {
        broken = true;
        throw PgError("coin store: " + Trimmed(PQerrorMessage(connection)), false, true);
    }
    // Statements prepared in this trip count as prepared only once it succeeds.
    std::vector<std::string> fresh;
    int commands = 0;
    bool sent = true;
    const auto send = [&](const Statement& statement) {
        auto known = prepared.find(statement.sql);
        const int count = static_cast<int>(statement.parameters.size());
        if (known == prepared.end()) {
            // Entered in the map before the answer is known, so a text that occurs twice in the
            // batch is prepared once.
            known = prepared.emplace(statement.sql, "s" + std::to_string(nextName++)).first;
            fresh.push_back(statement.sql);
            sent = sent && PQsendPrepare(connection, known->second.c_str(), statement.sql, count,
                                         nullptr) == 1;
            ++commands;
        }
        std::vector<const char*> values;
        values.reserve(statement.parameters.size());
        for (const std::string& parameter : statement.parameters) {
            values.push_back(parameter.c_str());
        }
        sent = sent && PQsendQueryPrepared(connection, known->second.c_str(), count, values.data(),
                                           nullptr, nullptr, 0) == 1;
        // A new statement makes two commands, a known one makes one: BEGIN and a SELECT, both new,
        // give 4, and the rows are those of command 3, counting from 0.
        ++commands;
    };
    for (const Statement& statement : batch) {
        send(statement);
    }
    send(last);
    sent = sent && PQpipelineSync(connection) == 1;

    pg_result* rows = nullptr;
    pg_result* failure = nullptr;
    bool cut = !sent;
    for (int command = 0; command < commands && !cut; ++command) {
        pg_result* result = PQgetResult(connection);
        if (result == nullptr) {
            cut = true;
            break;
        }
        // Each command's answer ends with a null.
        while (pg_result* more = PQgetResult(connection)) {
            PQclear(more);
        }
        const ExecStatusType status = PQresultStatus(result);
        // Only the first error is kept. The commands after it come back as aborted, not as fatal
        // errors, and are cleared below.
        if (status == PGRES_FATAL_ERROR && failure == nullptr) {
            failure = result;
        } else if (command == commands - 1 && failure == nullptr) {
            rows = result;
        } else {
            PQclear(result);
        }
    }
    if (!cut) {
        pg_result* sync = PQgetResult(connection);
        cut = sync == nullptr || PQresultStatus(sync) != PGRES_PIPELINE_SYNC;
        PQclear(sync);
    }
    // The call stands first so that it is made even when cut is already true.
    cut = PQexitPipelineMode(connection) != 1 || cut;
    if (cut || failure != nullptr) {
        // After a failure some of these names may not exist on the server. All are forgotten, and
        // since nextName never goes back, a retry cannot clash with one that does: after s3 and s4
        // the next is s5.
        for (const std::string& sql : fresh) {
            prepared.erase(sql);
        }
    }
    if (cut) {
        PQclear(rows);
        if (failure != nullptr) {
            // Set before Checked, so that the error is marked lost and the answer is not counted.
            broken = true;
            return Checked(failure);
        }
        broken = true;
        throw PgError("coin store: the database's answer was cut short: " +
                          Trimmed(PQerrorMessage(connection)),
                      false, true);
    }
    if (failure != nullptr) {
        PQclear(rows);
        // Throws, as the status is a fatal error, and frees the result.
        return Checked(failure);
    }
    // The whole trip counts as one answer, however many commands it held.
    return Checked(rows);
}

}  // namespace SorrelDesktop::Coin
