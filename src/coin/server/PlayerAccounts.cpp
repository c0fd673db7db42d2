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
    const std::optional<std::string> invitationDigest =
        invitation ? std::optional(AccessToken::Hash(*invitation)) : std::nullopt;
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

std::optional<CoinCaller> PlayerAccounts::Authenticate(std::string_view account,
                                                       std::string_view token) {
    if (!SecureToken::IsHex(account) || !AccessToken::WellFormed(token)) {
        return std::nullopt;
    }
    const std::string id(account);
    const std::optional<PlayerStore::Player> player = store->Find(id);
    if (!player || !AccessToken::SameHash(player->digest, AccessToken::Hash(token))) {
        return std::nullopt;
    }
    return CoinCaller{id, player->nickname};
}

}  // namespace SorrelDesktop::Coin
