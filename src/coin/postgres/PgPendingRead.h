#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "coin/DescriptorWait.h"
#include "coin/postgres/PgConnection.h"

namespace SorrelDesktop::Coin {

// One statement out on a connection of its own while the thread that sent
// it serves others, waiting for the socket through that thread's loop. The
// connection is nobody else's until it comes back with the answer.
class PgPendingRead : public std::enable_shared_from_this<PgPendingRead> {
  public:
    // The connection back, and the rows or why there are none (a PgError).
    using Done = std::function<void(std::unique_ptr<PgConnection>, std::optional<PgRows>,
                                    std::exception_ptr)>;

    static void Start(std::unique_ptr<PgConnection> connection, const char* sql,
                      const std::vector<std::string>& parameters, DescriptorWait wait, Done done);

    PgPendingRead(std::unique_ptr<PgConnection> connection, DescriptorWait wait, Done done);

  private:
    void Send(const char* sql, const std::vector<std::string>& parameters);
    void Flush();
    void Receive();
    void Await(bool writable, void (PgPendingRead::*next)());
    void Finish(std::optional<PgRows> rows, std::exception_ptr failure);

    std::unique_ptr<PgConnection> connection;
    DescriptorWait wait;
    Done done;
};

}  // namespace SorrelDesktop::Coin
