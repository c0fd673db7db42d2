#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "coin/OnlineTables.h"

namespace SorrelDesktop::Coin {

// The tables in this program's memory, for a store that is this program's
// alone. Work at different tables runs side by side; at one table it takes
// turns.
class MemoryTables final : public OnlineTables {
  public:
    explicit MemoryTables(std::vector<OnlineTable> fresh);

    int Count() const override;
    void At(int id, const Work& work, bool durable) override;
    void Due(double now, const Work& work) override;
    bool DueOnEveryRequest() const override { return true; }
    std::optional<Place> Find(const std::string& account) override;
    std::string Listing(const OnlineTable* held) override;

  private:
    // One table, the lock its work takes turns under, and what the lobby
    // lists of it, which others read without waiting for that lock.
    struct Slot {
        explicit Slot(OnlineTable kept) : table(std::move(kept)) {}
        std::mutex mutex;
        OnlineTable table;
        std::mutex listedMutex;
        // Both read without a lock: every request looks at every table, few
        // change one. Written with the slot locked, after each piece of work.
        std::atomic<std::int32_t> listedRevision{0};
        std::atomic<double> dueAt{0};
        std::string listed;
    };

    class SlotSeating;

    // With the slot locked.
    void Run(Slot& slot, const Work& work);
    void Publish(Slot& slot);

    std::vector<std::unique_ptr<Slot>> slots;
    std::mutex placesMutex;
    std::unordered_map<std::string, Place> places;
    std::mutex listingMutex;
    std::int64_t listedKey = -1;
    std::string listing;
};

}  // namespace SorrelDesktop::Coin
