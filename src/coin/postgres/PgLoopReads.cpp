#include "coin/postgres/PgLoopReads.h"

#include <algorithm>
#include <utility>

namespace SorrelDesktop::Coin {

namespace {

// How fast the average follows the load, and where going out starts to pay.
constexpr double Weight = 0.25;
constexpr double Paying = 1.5;
constexpr int TryEvery = 16;

}  // namespace

PgLoopReads::PgLoopReads(Lend lendConnection, GiveBack giveConnection)
    : lend(std::move(lendConnection)), giveBack(std::move(giveConnection)) {}

bool PgLoopReads::Ask(Read read, const DescriptorWait& waitFor) {
    if (connection) {
        asked.push_back(std::move(read));
        return true;
    }
    if (!WorthSending()) {
        return false;
    }
    connection = lend();
    if (!connection) {
        return false;
    }
    wait = waitFor;
    out.push_back(std::move(read));
    Send();
    return true;
}

template <typename Step>
bool PgLoopReads::Survived(Step step) {
    // Failed runs outside the handler: it may send again, and it calls back.
    std::exception_ptr failure;
    try {
        step();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Failed(failure);
    }
    return !failure;
}

void PgLoopReads::Send() {
    std::vector<PgConnection::Statement> statements;
    statements.reserve(out.size());
    for (const Read& read : out) {
        statements.push_back(read.statement);
    }
    if (Survived([&] { connection->Send(statements); })) {
        Flush();
    }
}

void PgLoopReads::Flush() {
    bool sent = false;
    if (!Survived([&] { sent = connection->Flush(); })) {
        return;
    }
    if (sent) {
        Await(false, &PgLoopReads::Receive);
    } else {
        Await(true, &PgLoopReads::Flush);
    }
}

void PgLoopReads::Receive() {
    std::optional<std::vector<PgConnection::Answer>> answers;
    if (!Survived([&] { answers = connection->Receive(); })) {
        return;
    }
    if (answers) {
        Answered(std::move(*answers));
    } else {
        Await(false, &PgLoopReads::Receive);
    }
}

bool PgLoopReads::WorthSending() {
    if (together >= Paying || ++readAtOnce >= TryEvery) {
        readAtOnce = 0;
        return true;
    }
    return false;
}

void PgLoopReads::Await(bool writable, void (PgLoopReads::*next)()) {
    wait(connection->Socket(), writable, [self = shared_from_this(), next] { ((*self).*next)(); });
}

void PgLoopReads::Answered(std::vector<PgConnection::Answer> answers) {
    std::vector<Read> answered = std::move(out);
    out.clear();
    together += Weight * (static_cast<double>(std::max<std::size_t>(1, asked.size())) - together);
    // Reads that go out one by one would cost the loop more than reading them at once.
    std::vector<Read> atOnce;
    if (together >= Paying) {
        out = std::move(asked);
    } else {
        atOnce = std::move(asked);
    }
    asked.clear();
    if (out.empty()) {
        giveBack(std::move(connection));
    } else {
        Send();
    }
    for (std::size_t i = 0; i < answered.size(); ++i) {
        const bool run = i < answers.size() && (answers[i].rows || answers[i].failure);
        if (run) {
            answered[i].done(std::move(answers[i].rows), answers[i].failure, false);
        } else {
            // Not run: read at once instead.
            answered[i].done(std::nullopt, nullptr, true);
        }
    }
    for (Read& read : atOnce) {
        read.done(std::nullopt, nullptr, true);
    }
}

void PgLoopReads::Failed(std::exception_ptr failure) {
    std::vector<Read> failed = std::move(out);
    out.clear();
    const bool lost = connection->Lost();
    giveBack(std::move(connection));
    // What was asked meanwhile goes out on another connection, if there is one.
    std::vector<Read> waiting = std::move(asked);
    asked.clear();
    if (!waiting.empty()) {
        connection = lend();
    }
    if (connection) {
        out = std::move(waiting);
        waiting.clear();
        Send();
    }
    for (Read& read : failed) {
        read.done(std::nullopt, failure, lost);
    }
    // Without a connection they are read at once instead.
    for (Read& read : waiting) {
        read.done(std::nullopt, nullptr, true);
    }
}

}  // namespace SorrelDesktop::Coin
