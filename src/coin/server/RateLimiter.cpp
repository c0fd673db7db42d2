#include "coin/server/RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace SorrelDesktop::Coin {

RateLimiter::RateLimiter(double perSecond, double most) : rate(perSecond), burst(most) {}

double RateLimiter::Tokens(const Bucket& bucket, double now) const {
    return std::min(burst, bucket.tokens + std::max(0.0, now - bucket.at) * rate);
}

bool RateLimiter::Take(const std::string& key, double now) {
    std::lock_guard lock(mutex);
    const double full = burst / rate;
    if (now - sweptAt > full) {
        std::erase_if(buckets,
                      [&](const auto& entry) { return Tokens(entry.second, now) >= burst; });
        sweptAt = now;
    }
    const auto found = buckets.try_emplace(key, Bucket{burst, now}).first;
    Bucket& bucket = found->second;
    bucket.tokens = Tokens(bucket, now);
    bucket.at = now;
    if (bucket.tokens < 1) {
        return false;
    }
    bucket.tokens -= 1;
    return true;
}

double RateLimiter::Wait(const std::string& key, double now) const {
    std::lock_guard lock(mutex);
    const auto found = buckets.find(key);
    if (found == buckets.end()) {
        return 0;
    }
    const double tokens = Tokens(found->second, now);
    return tokens >= 1 ? 0 : (1 - tokens) / rate;
}

}  // namespace SorrelDesktop::Coin
