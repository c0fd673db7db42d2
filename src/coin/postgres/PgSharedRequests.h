#pragma once

#include <memory>
#include <string>

#include "coin/SharedRequests.h"
#include "coin/postgres/PgDatabase.h"

namespace SorrelDesktop::Coin {

// The rounds against the computer and the kept replies in the PostgreSQL
// database. A request locks the account's row of kept replies for its family
// (made on first use) with SELECT … FOR UPDATE and reads the account's round
// with it: every writer of a round holds that lock, so requests of one
// account take turns across servers while those of other accounts run on.
class PgSharedRequests final : public SharedRequests {
  public:
    explicit PgSharedRequests(std::shared_ptr<PgDatabase> database);

    void Run(const std::string& account, const std::string& family, const std::string& requestId,
             const std::function<void(Request&)>& work) override;

  private:
    std::shared_ptr<PgDatabase> database;
};

}  // namespace SorrelDesktop::Coin
