/*
 * Runs work on a table under its slot's lock, then publishes the table's due time and listing, so
 * that Due and Listing can look at the tables without that lock. Work reports seat changes through
 * a Seating, which keeps the index from account to place that Find reads. The places, listed and
 * listing locks may be taken while a slot is locked, but no slot lock is waited for under them.
 */
#include "coin/MemoryTables.h"

namespace SorrelDesktop::Coin {

class MemoryTables::SlotSeating final : public Seating {
  public:
    SlotSeating(MemoryTables& owner, int tableId) : tables(owner), id(tableId) {}

    void Took(const std::string& account, int seat) override {
        std::lock_guard lock(tables.placesMutex);
        tables.places[account] = Place{id, seat};
    }
    // An account that has since sat down at another table keeps that newer place.
    void Freed(const std::string& account) override {
        std::lock_guard lock(tables.placesMutex);
        if (const auto found = tables.places.find(account);
            found != tables.places.end() && found->second.table == id) {
            tables.places.erase(found);
        }
    }

  private:
    MemoryTables& tables;
    int id;
};

MemoryTables::MemoryTables(std::vector<OnlineTable> fresh) {
    for (OnlineTable& table : fresh) {
        slots.push_back(std::make_unique<Slot>(std::move(table)));
        Publish(*slots.back());
    }
}

int MemoryTables::Count() const {
    return static_cast<int>(slots.size());
}

void MemoryTables::Run(Slot& slot, const Work& work) {
    SlotSeating seating(*this, slot.table.Id());
    try {
        work(slot.table, seating);
    } catch (...) {
        // Work may have changed the table before it threw, so the state is published on this path
        // too.
        Publish(slot);
        throw;
    }
    Publish(slot);
}

void MemoryTables::At(int id, const Work& work, bool /*durable*/) {
    // Ids start at 1; at() throws for an id outside 1 to Count().
    Slot& slot = *slots.at(static_cast<std::size_t>(id - 1));
    std::lock_guard lock(slot.mutex);
    Run(slot, work);
}

void MemoryTables::Due(double now, const Work& work) {
    for (const auto& slot : slots) {
        if (slot->dueAt.load(std::memory_order_relaxed) > now) {
            continue;
        }
        // A busy table is skipped, not waited for. The due time is checked again because other
        // work may have moved it before the lock was taken.
        std::unique_lock lock(slot->mutex, std::try_to_lock);
        if (lock && slot->table.DueAt() <= now) {
            Run(*slot, work);
        }
    }
}

std::optional<OnlineTables::Place> MemoryTables::Find(const std::string& account) {
    std::lock_guard lock(placesMutex);
    const auto found = places.find(account);
    if (found == places.end()) {
        return std::nullopt;
    }
    return found->second;
}

void MemoryTables::Publish(Slot& slot) {
    slot.dueAt.store(slot.table.DueAt(), std::memory_order_relaxed);
    const std::int32_t revision = slot.table.Revision();
    if (slot.listedRevision.load(std::memory_order_relaxed) == revision) {
        return;
    }
    std::lock_guard lock(slot.listedMutex);
    slot.listed = slot.table.Listing();
    // Stored after the text, so a reader that sees the new revision finds text at least as new.
    slot.listedRevision.store(revision, std::memory_order_release);
}

std::string MemoryTables::Listing(const OnlineTable* held) {
    // Run publishes only once the work has ended, so a reply built inside it would otherwise list
    // the table as it was before.
    if (held != nullptr) {
        // Its work holds the slot's lock.
        Publish(*slots.at(static_cast<std::size_t>(held->Id() - 1)));
    }
    // Revisions only grow, so their sum changes whenever any table does.
    std::int64_t key = 0;
    for (const auto& slot : slots) {
        key += slot->listedRevision.load(std::memory_order_acquire);
    }
    std::lock_guard lock(listingMutex);
    // Revisions 4 and 7 give 11; a change at the second table gives 12, and the text is built
    // anew.
    if (key != listedKey) {
        listing.assign(1, '[');
        for (const auto& slot : slots) {
            std::lock_guard listed(slot->listedMutex);
            if (listing.size() > 1) {
                listing += ',';
            }
            listing += slot->listed;
        }
        listing += "]";
        listedKey = key;
    }
    return listing;
}

}  // namespace SorrelDesktop::Coin
