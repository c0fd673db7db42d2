#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "coin/CoinStoreError.h"

struct pg_conn;
struct pg_result;

namespace SorrelDesktop::Coin {

// A PostgreSQL call failed. `retryable` when the same transaction may
// succeed if run again (a serialisation conflict or a deadlock), `lost` when
// the connection is gone and must be replaced.
class PgError : public CoinStoreError {
  public:
    PgError(const std::string& message, bool mayRetry, bool connectionLost)
        : CoinStoreError(message), retryable(mayRetry), lost(connectionLost) {}
    bool retryable;
    bool lost;
};

// The rows of one statement, read as text.
class PgRows {
  public:
    explicit PgRows(pg_result* rows);
    ~PgRows();
    PgRows(PgRows&& other) noexcept;
    PgRows(const PgRows&) = delete;
    PgRows& operator=(const PgRows&) = delete;
    PgRows& operator=(PgRows&& other) noexcept;

    int Count() const;
    // Rows the statement changed (INSERT, UPDATE, DELETE).
    int Changed() const;
    std::string Text(int row, int column) const;
    std::int64_t Integer(int row, int column) const;
    bool Null(int row, int column) const;

  private:
    pg_result* result;
};

// One connection to the database. Values only ever reach SQL as parameters
// of statements prepared once per connection. Failures raise PgError.
class PgConnection {
  public:
    // conninfo: a postgresql:// URL or key=value words; empty uses the PG*
    // environment variables alone.
    explicit PgConnection(const std::string& conninfo);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // A statement without parameters (BEGIN, COMMIT, schema text; one
    // statement only while something is queued).
    void Execute(const char* sql);
    // A statement prepared under its own text on first use.
    PgRows Run(const char* sql, const std::vector<std::string>& parameters = {});
    // A statement whose rows nobody reads, sent with the next Execute or Run
    // in the same round trip; its failure is raised there, and the
    // statements after it in that trip are not run.
    void Queue(const char* sql, std::vector<std::string> parameters = {});
    // Drops what is queued and not yet sent.
    void DropQueued();
    bool Queued() const { return !queued.empty(); }
    // Round trips answered so far.
    std::uint64_t Answered() const;
    // Gone for good: what was asked last failed for want of the server.
    bool Lost() const;

    // Statements sent as one pipeline without waiting for their answers
    // (those not yet prepared on this connection are prepared first,
    // waiting). Until the answers are taken with Receive nothing else may be
    // asked here.
    struct Statement {
        const char* sql;
        std::vector<std::string> parameters;
    };
    void Send(const std::vector<Statement>& statements);
    // The descriptor to wait on for Flush and Receive.
    int Socket() const;
    // Sends on what Send left unsent; false while more remains (wait until
    // the socket is writable, then call again).
    bool Flush();
    // One statement's rows, or why there are none (a PgError); neither when
    // it was not run, for an earlier one in its pipeline failed.
    struct Answer {
        std::optional<PgRows> rows;
        std::exception_ptr failure;
    };
    // Reads what arrived; the answers of the statements Send sent, in their
    // order, once all are here, nothing while more is to come (wait until
    // the socket is readable, then call again).
    std::optional<std::vector<Answer>> Receive();

  private:
    PgRows Checked(pg_result* result);
    const std::string& Prepared(const char* sql, int parameterCount);
    // The queued statements and then `last` as one pipeline; the rows of `last`.
    PgRows Pipelined(const Statement& last);

    pg_conn* connection;
    std::vector<Statement> queued;
    std::uint64_t answered = 0;
    // The answers Receive took before the end of the pipeline arrived.
    std::vector<Answer> received;
    // The conversation lost its thread (a pipeline answered out of order).
    bool broken = false;
    // Statement text → the name it was prepared under.
    std::unordered_map<std::string, std::string> prepared;
    std::size_t nextName = 0;
};

}  // namespace SorrelDesktop::Coin
