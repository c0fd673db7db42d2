#pragma once

#include <array>
#include <mutex>
#include <string>
#include <unordered_map>

namespace SorrelDesktop::Coin {

// How often each key (an address, an account) may do something: `rate` times
// a second on average, up to `burst` at once. Keys that have waited long
// enough to be full again are forgotten, so memory follows only the keys now
// active. Safe to call from several threads.
class RateLimiter {
  public:
    RateLimiter(double rate, double burst);

    // True, and one use counted, when the key may go at `now` (seconds).
    bool Take(const std::string& key, double now);
    // Seconds until the key may go again; 0 when it may now.
    double Wait(const std::string& key, double now) const;

  private:
    struct Bucket {
        double tokens = 0;
        double at = 0;
    };

    // Keys spread over stripes, each with its own lock: every request asks,
    // and one lock for all of them was a queue.
    struct Stripe {
        mutable std::mutex mutex;
        std::unordered_map<std::string, Bucket> buckets;
        double sweptAt = 0;
    };
    static constexpr std::size_t Stripes = 16;

    double Tokens(const Bucket& bucket, double now) const;
    Stripe& StripeOf(const std::string& key);
    const Stripe& StripeOf(const std::string& key) const;

    double rate;
    double burst;
    std::array<Stripe, Stripes> stripes;
};

}  // namespace SorrelDesktop::Coin
