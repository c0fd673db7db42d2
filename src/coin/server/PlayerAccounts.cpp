/*
 * Issues random credentials and checks them against the digests in a PlayerStore. Register and
 * NewInvitation give the plain secret to their caller and only its hash to the store. The three
 * ways to authenticate share their steps, WellFormed before the store is asked and Caller on what
 * it found, and differ in how they ask: directly, inside the store's transaction, or with the
 * answer passed to a callback.
 */
#include "coin/server/PlayerAccounts.h"

#include "coin/SecureToken.h"
#include "coin/server/AccessToken.h"
#include "coin/server/SqlitePlayerStore.h"

namespace SorrelDesktop::Coin {

PlayerAccounts::PlayerAccounts(std::unique_ptr<PlayerStore> playerStore)
    : store(std::move(playerStore)) {}

PlayerAccounts::PlayerAccounts(const std::string& path, bool groupCommit)
    : store(std::make_unique<SqlitePlayerStore>(path, groupCommit)) {}

std::optional<PlayerAccounts::Registration> PlayerAccounts::Register(
    const std::string& nickname, std::int64_t utc, const std::optional<std::string>& invitation) {
    Registration made{SecureToken::NewHex(), AccessToken::New()};
    // Hashed just as NewInvitation does, since the store can only compare digests.
    const std::optional<std::string> invitationDigest =
        invitation ? std::optional(AccessToken::Hash(*invitation)) : std::nullopt;
    // Account and invitation go in one call, so the store decides on both together; when it
    // refuses, the new credential is dropped.
    if (!store->Add(made.account, {nickname, AccessToken::Hash(made.token)}, utc,
                    invitationDigest)) {
        return std::nullopt;
    }
    return made;
}

std::string PlayerAccounts::NewInvitation(std::int64_t utc) {
    const std::string code = SecureToken::NewHex();
    store->AddInvitation(AccessToken::Hash(code), utc);
    return code;
}

namespace {

bool WellFormed(std::string_view account, std::string_view token) {
    return SecureToken::IsHex(account) && AccessToken::WellFormed(token);
}

// An unknown account and a wrong token give the same empty result.
std::optional<CoinCaller> Caller(std::string account, std::string_view token,
                                 const std::optional<PlayerStore::Player>& player) {
    if (!player || !AccessToken::SameHash(player->digest, AccessToken::Hash(token))) {
        return std::nullopt;
    }
    return CoinCaller{std::move(account), player->nickname};
}

}  // namespace

std::optional<CoinCaller> PlayerAccounts::Authenticate(std::string_view account,
                                                       std::string_view token) {
    if (!WellFormed(account, token)) {
        return std::nullopt;
    }
    std::string id(account);
    return Caller(id, token, store->Find(id));
}

void PlayerAccounts::AuthenticateWithin(
    std::string_view account, std::string_view token,
    const std::function<void(const std::optional<CoinCaller>&)>& then) {
    if (!WellFormed(account, token)) {
        then(std::nullopt);
        return;
    }
    const std::string id(account);
    // Captures by reference, so the store must run this before FindWithin returns.
    store->FindWithin(id, [&](const std::optional<PlayerStore::Player>& player) {
        then(Caller(id, token, player));
    });
}

void PlayerAccounts::AuthenticateLater(std::string_view account, std::string_view token,
                                       const DescriptorWait& wait, Authenticated done) {
    if (!WellFormed(account, token)) {
        // The null exception marks a refused credential, not a store failure.
        done(std::nullopt, nullptr);
        return;
    }
    std::string id(account);
    // The callback may outlive this call and the caller's views, so it owns its id and token.
    store->FindLater(id, wait,
                     [id, token = std::string(token), done = std::move(done)](
                         std::optional<PlayerStore::Player> player, std::exception_ptr failure) {
                         if (failure) {
                             done(std::nullopt, failure);
                         } else {
                             done(Caller(id, token, player), nullptr);
                         }
                     });
}

}  // namespace SorrelDesktop::Coin
