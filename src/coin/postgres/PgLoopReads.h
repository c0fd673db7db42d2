#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "coin/DescriptorWait.h"
#include "coin/postgres/PgConnection.h"

namespace SorrelDesktop::Coin {

// The reads one thread sends without waiting, while its loop serves others:
// one pipeline out at a time on a connection of its own, nobody else's until
// every answer is in, and the reads asked meanwhile go out together in the
// next one, so that a busy loop pays one round trip for many.
class PgLoopReads : public std::enable_shared_from_this<PgLoopReads> {
  public:
    struct Read {
        PgConnection::Statement statement;
        // The rows, or why there are none (a PgError); `lost` when it was
        // not answered for want of the connection or was not run at all
        // (the caller then reads it at once).
        std::function<void(std::optional<PgRows>, std::exception_ptr, bool lost)> done;
    };
    // A connection to send on, or none to be had now; never raises.
    using Lend = std::function<std::unique_ptr<PgConnection>()>;
    using GiveBack = std::function<void(std::unique_ptr<PgConnection>)>;

    PgLoopReads(Lend lend, GiveBack giveBack);

    // False, with nothing asked, when no connection is to be had or going
    // out would not pay: the caller reads at once instead.
    bool Ask(Read read, const DescriptorWait& wait);

  private:
    void Send();
    void Flush();
    void Receive();
    void Await(bool writable, void (PgLoopReads::*next)());
    // The pipeline out is answered; the next one goes out first.
    void Answered(std::vector<PgConnection::Answer> answers);
    void Failed(std::exception_ptr failure);
    // Runs one step on the connection; false when it raised, the pipeline then failed.
    template <typename Step>
    bool Survived(Step step);
    // Whether a read asked while none is out should go out. Each trip costs
    // the loop a wake-up more than a read at once does, which pays only when
    // reads go together; now and then one goes out to see whether they would.
    bool WorthSending();

    Lend lend;
    GiveBack giveBack;
    DescriptorWait wait;
    std::unique_ptr<PgConnection> connection;
    std::vector<Read> out;
    std::vector<Read> asked;
    // Reads asked during each trip, on average (a trip with none counts one).
    double together = 2;
    int readAtOnce = 0;
};

}  // namespace SorrelDesktop::Coin
