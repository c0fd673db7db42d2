/*
 * Keeps a token bucket per key and refills it without a timer: Tokens works out from the time
 * passed what a bucket holds now. Take stores that result and spends from it, Wait only reads.
 * Both hold the lock of the key's stripe while they use Tokens.
 */
#include "coin/server/RateLimiter.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace SorrelDesktop::Coin {

RateLimiter::RateLimiter(double perSecond, double most) : rate(perSecond), burst(most) {}

double RateLimiter::Tokens(const Bucket& bucket, double now) const {
    // A clock that steps back adds nothing. With rate 2 and burst 5, 1 token at 10 s is 4 at 11.5
    // s.
    return std::min(burst, bucket.tokens + std::max(0.0, now - bucket.at) * rate);
}

RateLimiter::Stripe& RateLimiter::StripeOf(const std::string& key) {
    return stripes[std::hash<std::string>{}(key) % Stripes];
}

const RateLimiter::Stripe& RateLimiter::StripeOf(const std::string& key) const {
    return stripes[std::hash<std::string>{}(key) % Stripes];
}

bool RateLimiter::Take(const std::string& key, double now) {
    Stripe& stripe = StripeOf(key);
    std::lock_guard lock(stripe.mutex);
    const double full = burst / rate;
    if (now - stripe.sweptAt > full) {
        // A full bucket equals a new one, so forgetting it changes no answer.
        std::erase_if(stripe.buckets,
                      [&](const auto& entry) { return Tokens(entry.second, now) >= burst; });
        stripe.sweptAt = now;
    }
    const auto found = stripe.buckets.try_emplace(key, Bucket{burst, now}).first;
    Bucket& bucket = found->second;
    bucket.tokens = Tokens(bucket, now);
    bucket.at = now;
    // A refused try costs no token.
    if (bucket.tokens < 1) {
        return false;
    }
    bucket.tokens -= 1;
    return true;
}

double RateLimiter::Wait(const std::string& key, double now) const {
    const Stripe& stripe = StripeOf(key);
    std::lock_guard lock(stripe.mutex);
    const auto found = stripe.buckets.find(key);
    if (found == stripe.buckets.end()) {
        return 0;
    }
    const double tokens = Tokens(found->second, now);
    return tokens >= 1 ? 0 : (1 - tokens) / rate;
}

}  // namespace SorrelDesktop::Coin
