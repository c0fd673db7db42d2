#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace SorrelDesktop::Coin {

// What a store several servers share keeps for the requests of an account
// besides its coins: its round against the computer and the last reply of
// each family of requests. Each request is one transaction, so any server
// can answer any request and a request sent to two servers at once is
// applied once.
class SharedRequests {
  public:
    struct KeptReply {
        std::string requestId;
        std::string request;
        std::string reply;
        std::int64_t utc = 0;
    };
    struct SavedRound {
        std::string id;
        std::string state;
    };

    // The account's rows, as the request's transaction sees them.
    class Request {
      public:
        virtual ~Request() = default;
        // The family's last reply, only when it was made for the request id
        // Run was given: no other one is ever given again.
        virtual std::optional<KeptReply> LastReply() = 0;
        virtual void KeepReply(const KeptReply& reply) = 0;
        virtual std::optional<SavedRound> Round() = 0;
        virtual void KeepRound(const SavedRound& round) = 0;
        // Only while the account's round is still that one.
        virtual void ForgetRound(const std::string& roundId) = 0;
    };

    virtual ~SharedRequests() = default;

    // Runs work as one transaction that holds the account's row of `family`
    // (any name a kind of request goes by) until it ends; the store's own
    // calls made by work on this thread are part of it, and a balance read in
    // it that another transaction changes before this one moves it makes it
    // conflict. After a conflict work runs again from the start (nothing of
    // the failed run was kept). Raises CoinStoreError, with nothing changed.
    virtual void Run(const std::string& account, const std::string& family,
                     const std::string& requestId, const std::function<void(Request&)>& work) = 0;
};

}  // namespace SorrelDesktop::Coin
