#pragma once

#include <functional>
#include <optional>
#include <string>

#include "coin/OnlineTable.h"

namespace SorrelDesktop::Coin {

// Where the lobby's tables and their seats are kept: in this program's
// memory, or as rows of a database that several servers share. Work at a
// table runs with that table its own until the work returns; a shared store
// may run it again from the start (against the table as it then is), so work
// keeps nothing but what it returns through its captures.
class OnlineTables {
  public:
    struct Place {
        int table = 0;
        int seat = 0;
    };

    // Who sits where, told by the work at the table it holds; an account
    // holds one seat at most.
    class Seating {
      public:
        virtual ~Seating() = default;
        virtual void Took(const std::string& account, int seat) = 0;
        virtual void Freed(const std::string& account) = 0;
    };

    using Work = std::function<void(OnlineTable&, Seating&)>;

    virtual ~OnlineTables() = default;

    // Tables are numbered 1 to Count().
    virtual int Count() const = 0;
    // Runs work at table `id`, keeping what it changed. Not `durable`: what
    // it changed may be lost if the store itself fails just after (a player
    // heard from, turns the table takes again alike), though a settlement it
    // made never is. Raises CoinStoreError.
    virtual void At(int id, const Work& work, bool durable) = 0;
    // Runs work at each table with work due by `now` that no one else holds.
    virtual void Due(double now, const Work& work) = 0;
    // Whether every request should first do the due work of all tables
    // (cheap in memory; servers sharing a store each tick instead).
    virtual bool DueOnEveryRequest() const = 0;
    virtual std::optional<Place> Find(const std::string& account) = 0;
    // Every table as the lobby lists it; `held`, the table the caller's work
    // holds, as it is now.
    virtual std::string Listing(const OnlineTable* held) = 0;
};

}  // namespace SorrelDesktop::Coin
