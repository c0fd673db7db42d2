/*
 * Sends one statement and collects its rows in steps that never block: where the socket is not
 * ready, the next step is left with the caller's wait. Send leads to Flush, which repeats while
 * output remains, and then to Receive, which repeats until the rows are there. A failure at any of
 * them goes straight to Finish.
 */
#include "coin/postgres/PgPendingRead.h"

#include <utility>

namespace SorrelDesktop::Coin {

void PgPendingRead::Start(std::unique_ptr<PgConnection> connection, const char* sql,
                          const std::vector<std::string>& parameters, DescriptorWait wait,
                          Done done) {
    // This temporary pointer holds the object only through the first step; from then on the
    // callback made in Await does.
    std::make_shared<PgPendingRead>(std::move(connection), std::move(wait), std::move(done))
        ->Send(sql, parameters);
}

PgPendingRead::PgPendingRead(std::unique_ptr<PgConnection> used, DescriptorWait waitFor,
                             Done whenDone)
    : connection(std::move(used)), wait(std::move(waitFor)), done(std::move(whenDone)) {}

void PgPendingRead::Send(const char* sql, const std::vector<std::string>& parameters) {
    std::exception_ptr failure;
    try {
        connection->Send(sql, parameters);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Finish(std::nullopt, failure);
        return;
    }
    Flush();
}

void PgPendingRead::Flush() {
    bool sent = false;
    std::exception_ptr failure;
    try {
        sent = connection->Flush();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Finish(std::nullopt, failure);
    } else if (sent) {
        Await(false, &PgPendingRead::Receive);
    } else {
        Await(true, &PgPendingRead::Flush);
    }
}

void PgPendingRead::Receive() {
    std::optional<PgRows> rows;
    std::exception_ptr failure;
    try {
        rows = connection->Receive();
    } catch (...) {
        failure = std::current_exception();
    }
    // Neither rows nor a failure means the answer is still incomplete; a result of zero rows does
    // finish the read.
    if (failure || rows) {
        Finish(std::move(rows), failure);
    } else {
        Await(false, &PgPendingRead::Receive);
    }
}

void PgPendingRead::Await(bool writable, void (PgPendingRead::*next)()) {
    wait(connection->Socket(), writable, [self = shared_from_this(), next] { ((*self).*next)(); });
}

void PgPendingRead::Finish(std::optional<PgRows> rows, std::exception_ptr failure) {
    // The connection goes back after a failure too, and no step may follow, as this object no
    // longer has one.
    done(std::move(connection), std::move(rows), failure);
}

}  // namespace SorrelDesktop::Coin
