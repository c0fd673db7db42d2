#include "coin/postgres/PgSharedRequests.h"

#include <memory>

#include "coin/postgres/PgCoinStore.h"

namespace SorrelDesktop::Coin {

namespace {

// The kept reply comes only when it is this request's ($3), which a request
// seldom is: a reply is the longest text of the row. The account's balance
// comes along for the request's next read of it.
constexpr const char* LockSql =
    "SELECT k.request_id, k.utc, r.round_id, r.state, a.coins, a.grant_day, "
    "CASE WHEN k.request_id = $3 THEN k.request END, "
    "CASE WHEN k.request_id = $3 THEN k.reply END "
    "FROM kept_replies k LEFT JOIN computer_rounds r ON r.account = k.account "
    "LEFT JOIN accounts a ON a.id = k.account "
    "WHERE k.account = $1 AND k.family = $2 FOR UPDATE OF k";
constexpr int BalanceColumn = 4;

// $1 account, $2 family, $3 to $6 the reply; then the round.
#define SORREL_UPDATE_REPLY                                                                \
    "UPDATE kept_replies SET request_id = $3, request = $4, reply = $5, utc = $6::bigint " \
    "WHERE account = $1 AND family = $2"
#define SORREL_KEEP_ROUND(id, state)                                                  \
    "INSERT INTO computer_rounds(account, round_id, state) VALUES($1, " id ", " state \
    ") ON CONFLICT(account) DO UPDATE SET round_id = excluded.round_id, state = excluded.state"
#define SORREL_DELETE_ROUND "DELETE FROM computer_rounds WHERE account = $1"

constexpr const char* UpdateReplySql = SORREL_UPDATE_REPLY;
constexpr const char* KeepRoundSql = SORREL_KEEP_ROUND("$2", "$3");
constexpr const char* DeleteRoundSql = SORREL_DELETE_ROUND;
constexpr const char* KeepRoundAndReplySql =
    "WITH kept AS (" SORREL_KEEP_ROUND("$7", "$8") ") " SORREL_UPDATE_REPLY;
constexpr const char* DeleteRoundAndUpdateReplySql =
    "WITH gone AS (" SORREL_DELETE_ROUND ") " SORREL_UPDATE_REPLY;

#undef SORREL_UPDATE_REPLY
#undef SORREL_KEEP_ROUND
#undef SORREL_DELETE_ROUND

using KeptReply = SharedRequests::KeptReply;
using SavedRound = SharedRequests::SavedRound;

// The account's rows inside the request's transaction, locked on creation.
class PgRequest final : public SharedRequests::Request {
  public:
    PgRequest(PgDatabase& owner, PgConnection& connection, std::string accountId,
              std::string familyName, std::string requestId)
        : database(owner),
          db(connection),
          account(std::move(accountId)),
          family(std::move(familyName)),
          asked(std::move(requestId)) {
        if (!Lock()) {
            // The first request of the account in this family makes its row.
            db.Run(
                "INSERT INTO kept_replies(account, family, request_id, request, reply, utc) "
                "VALUES($1, $2, '', '', '', 0) ON CONFLICT DO NOTHING",
                {account, family});
            if (!Lock()) {
                throw CoinStoreError("coin store: the account's row cannot be locked");
            }
        }
    }

    std::optional<KeptReply> LastReply() override { return last; }
    void KeepReply(const KeptReply& reply) override {
        last = reply;
        replyChanged = true;
    }

    std::optional<SavedRound> Round() override { return round; }
    void KeepRound(const SavedRound& saved) override {
        // A sync keeps the round as it was: nothing to write.
        if (round && round->id == saved.id && round->state == saved.state) {
            return;
        }
        round = saved;
        roundChanged = true;
    }
    void ForgetRound(const std::string& roundId) override {
        if (round && round->id == roundId) {
            round.reset();
            roundChanged = true;
        }
    }

    // Writes what changed, in one statement sent with the COMMIT: every move
    // writes both, and the request's last round trip carries them.
    void Flush() {
        if (replyChanged) {
            std::vector<std::string> parameters{account,         family,
                                                last->requestId, last->request,
                                                last->reply,     std::to_string(last->utc)};
            const char* sql = UpdateReplySql;
            if (roundChanged && round) {
                parameters.insert(parameters.end(), {round->id, round->state});
                sql = KeepRoundAndReplySql;
            } else if (roundChanged) {
                sql = DeleteRoundAndUpdateReplySql;
            }
            db.Queue(sql, std::move(parameters));
        } else if (roundChanged && round) {
            db.Queue(KeepRoundSql, {account, round->id, round->state});
        } else if (roundChanged) {
            db.Queue(DeleteRoundSql, {account});
        }
    }

  private:
    // Takes the row and reads it with the account's round; false when there is none.
    bool Lock() {
        auto rows = std::make_shared<const PgRows>(db.Run(LockSql, {account, family, asked}));
        if (rows->Count() != 1) {
            return false;
        }
        // A new row holds no reply yet.
        if (!rows->Null(0, 6) && !rows->Text(0, 0).empty()) {
            last = KeptReply{rows->Text(0, 0), rows->Text(0, 6), rows->Text(0, 7),
                             rows->Integer(0, 1)};
        }
        if (!rows->Null(0, 2)) {
            round = SavedRound{rows->Text(0, 2), rows->Text(0, 3)};
        }
        database.KeepAhead(PgCoinStore::AheadKey(account), {rows, BalanceColumn});
        return true;
    }

    PgDatabase& database;
    PgConnection& db;
    std::string account;
    std::string family;
    std::string asked;
    std::optional<KeptReply> last;
    std::optional<SavedRound> round;
    bool replyChanged = false;
    bool roundChanged = false;
};

}  // namespace

PgSharedRequests::PgSharedRequests(std::shared_ptr<PgDatabase> db) : database(std::move(db)) {}

void PgSharedRequests::Run(const std::string& account, const std::string& family,
                           const std::string& requestId,
                           const std::function<void(Request&)>& work) {
    // Repeatable read, not serialisable: every row the request's outcome
    // rests on is either locked (the kept reply, and so the round) or written
    // by it when it moves coins (the balance, the round's status), so a
    // change by anyone else since the snapshot makes it run again; the
    // predicate locks of serialisable would only add conflicts between
    // different accounts whose rows share an index page.
    database->Transact(PgDatabase::Isolation::RepeatableRead, PgDatabase::Durability::AsNeeded,
                       [&](PgConnection& db) {
                           PgRequest request(*database, db, account, family, requestId);
                           work(request);
                           request.Flush();
                       });
}

}  // namespace SorrelDesktop::Coin
