#include "coin/MemoryRounds.h"

namespace SorrelDesktop::Coin {

std::optional<ComputerRound> MemoryRounds::Find(const std::string& account) {
    std::lock_guard lock(mutex);
    const auto live = rounds.find(account);
    if (live == rounds.end()) {
        return std::nullopt;
    }
    return live->second;
}

bool MemoryRounds::Expert(const std::string& account) {
    if (expertRounds.load(std::memory_order_relaxed) == 0) {
        return false;
    }
    std::lock_guard lock(mutex);
    const auto live = rounds.find(account);
    return live != rounds.end() && live->second.level == ComputerLevel::Expert;
}

void MemoryRounds::Keep(const std::string& account, ComputerRound round) {
    std::lock_guard lock(mutex);
    const auto live = rounds.find(account);
    if (live != rounds.end()) {
        expertRounds -= live->second.level == ComputerLevel::Expert ? 1 : 0;
    }
    expertRounds += round.level == ComputerLevel::Expert ? 1 : 0;
    rounds.insert_or_assign(account, std::move(round));
}

void MemoryRounds::Forget(const std::string& account, const std::string& roundId) {
    std::lock_guard lock(mutex);
    if (const auto live = rounds.find(account);
        live != rounds.end() && live->second.id == roundId) {
        expertRounds -= live->second.level == ComputerLevel::Expert ? 1 : 0;
        rounds.erase(live);
    }
}

}  // namespace SorrelDesktop::Coin
