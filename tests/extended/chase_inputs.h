// Inputs for the chase step drawn from several distributions, for the differential runs in the
// test suite and in the long script. Each source is deterministic in its seed.
#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "oracle.h"

namespace chase_inputs {

struct Input {
    float alpha, own, next;
};

enum class Distribution {
    uniformReals,   // alpha in (0, 1), points in [0, 640), uniform
    programRings,   // typed alphas, rings started and stepped as the program does
    everyAlpha,     // every float in (0, 1) as alpha, in turn; uniform points
    allFloats,      // all finite float bit patterns for the three
    fewBits,        // one to six significant bits in each, in program or wide ranges
    nearMidpoints,  // alpha × own a midpoint between two floats, the rest far below it
    tinyAlphas,     // alpha below 2^-29, down to the subnormals
};

inline constexpr Distribution allDistributions[] = {
    Distribution::uniformReals, Distribution::programRings, Distribution::everyAlpha,
    Distribution::allFloats,    Distribution::fewBits,      Distribution::nearMidpoints,
    Distribution::tinyAlphas};

inline std::string_view name(Distribution d) {
    switch (d) {
        case Distribution::uniformReals:
            return "uniform reals";
        case Distribution::programRings:
            return "program rings";
        case Distribution::everyAlpha:
            return "every alpha";
        case Distribution::allFloats:
            return "all floats";
        case Distribution::fewBits:
            return "few bits";
        case Distribution::nearMidpoints:
            return "near midpoints";
        case Distribution::tinyAlphas:
            return "tiny alphas";
    }
    return "?";
}

// Bit patterns of the floats in (0, 1): 1 to 0x3F7FFFFF.
inline constexpr std::uint64_t alphaPatterns = 0x3F7FFFFF;

class Source {
  public:
    // For everyAlpha, `seed` is the first alpha pattern's index and `stride` the step between.
    Source(Distribution d, std::uint64_t seed, std::uint64_t stride = 1)
        : distribution_(d), state_(seed * 0x9E3779B97F4A7C15u + 1), index_(seed), stride_(stride) {}

    Input next() {
        switch (distribution_) {
            case Distribution::uniformReals:
                return {unitAlpha(), screen(), screen()};
            case Distribution::programRings:
                return ringStep();
            case Distribution::everyAlpha: {
                const auto pattern = static_cast<std::uint32_t>(1 + index_ % alphaPatterns);
                index_ += stride_;
                return {oracle::fromBits(pattern), screen(), screen()};
            }
            case Distribution::allFloats:
                return {anyFloat(), anyFloat(), anyFloat()};
            case Distribution::fewBits:
                return fewBitsInput();
            case Distribution::nearMidpoints:
                return nearMidpoint();
            case Distribution::tinyAlphas: {
                const float alpha = oracle::fromBits(1 + below(0x31000000 - 1));  // < 2^-29
                if (below(4) == 0) return {alpha, anyFloat(), anyFloat()};
                return {alpha, screen(), screen()};
            }
        }
        return {};
    }

  private:
    std::uint64_t random() {  // splitmix64
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    std::uint32_t below(std::uint32_t n) {
        return static_cast<std::uint32_t>((random() >> 32) * n >> 32);
    }
    double unit() {  // [0, 1)
        return static_cast<double>(random() >> 11) * 0x1p-53;
    }
    float unitAlpha() {
        for (;;) {
            const auto alpha = static_cast<float>(unit());
            if (alpha > 0 && alpha < 1) return alpha;
        }
    }
    float screen() {
        for (;;) {
            const auto x = static_cast<float>(unit() * 640);
            if (x < 640) return x;
        }
    }
    float anyFloat() {
        for (;;) {
            const float f = oracle::fromBits(static_cast<std::uint32_t>(random()));
            if (std::isfinite(f)) return f;
        }
    }
    // An odd number of 1 to `bits` bits, times 2^exponent.
    double fewBitsNumber(int bits, int exponent) {
        const int width = 1 + static_cast<int>(below(static_cast<std::uint32_t>(bits)));
        const std::uint64_t odd = (random() >> (64 - width)) | 1 | std::uint64_t{1} << (width - 1);
        return std::ldexp(static_cast<double>(odd), exponent);
    }
    // Half in the program's ranges; half over wide exponents, own and next of either sign.
    Input fewBitsInput() {
        const bool wide = below(2) == 0;
        float value[3];
        for (int i = 0; i < 3; ++i) {
            for (;;) {
                const int exponent =
                    wide ? -70 + static_cast<int>(below(140)) : -16 + static_cast<int>(below(26));
                double x = fewBitsNumber(6, exponent);
                if (wide && i > 0 && below(2) == 0) x = -x;
                if (i == 0 ? x < 1 : (wide || x < 640)) {
                    value[i] = static_cast<float>(x);
                    break;
                }
            }
        }
        return {value[0], value[1], value[2]};
    }
    // alpha × own is a midpoint between two floats (a × r with 25 bits, alpha = a × 2^-j and
    // own = r × 2^k), and (1 - alpha) × next lies 2^-20 to 2^-90 of it away, so that where the
    // mix rounds depends on how far below the midpoint each format still sees.
    Input nearMidpoint() {
        for (;;) {
            const int alphaWidth = 2 + static_cast<int>(below(7));
            const std::uint64_t a =
                (random() >> (64 - alphaWidth)) | 1 | std::uint64_t{1} << (alphaWidth - 1);
            const int alphaLow = -alphaWidth - static_cast<int>(below(30));
            const double alpha = std::ldexp(static_cast<double>(a), alphaLow);
            // r odd with a × r in [2^24, 2^25): a midpoint's 25 bits.
            const std::uint64_t rLow = ((std::uint64_t{1} << 24) + a - 1) / a;
            const std::uint64_t rHigh = ((std::uint64_t{1} << 25) - 1) / a;
            if (rHigh < rLow) continue;
            const std::uint64_t r = (rLow + (random() >> 40) % (rHigh - rLow + 1)) | 1;
            if (a * r >= std::uint64_t{1} << 25 || r >= std::uint64_t{1} << 24) continue;
            const int ownLow = -40 + static_cast<int>(below(60));
            double own = std::ldexp(static_cast<double>(r), ownLow);
            if (below(2) == 0) own = -own;
            const double product = alpha * own;
            const int distance = 20 + static_cast<int>(below(71));
            double next = std::ldexp(static_cast<double>((random() >> 40) | 0x800000),
                                     std::ilogb(product) - distance - 23);
            if (below(2) == 0) next = -next;
            if (below(4) == 0) next = std::ldexp(1.0, std::ilogb(next)) * (next < 0 ? -1 : 1);
            const Input input{static_cast<float>(alpha), static_cast<float>(own),
                              static_cast<float>(next)};
            if (input.own != own || input.next != next || !std::isfinite(input.own)) continue;
            return input;
        }
    }
    // Rings of 3 to 100 points from the strict generator's units, stepped up to 99 times with
    // an alpha typed as a short decimal; each step of each coordinate is one input.
    Input ringStep() {
        if (position_ >= ring_.size()) {
            position_ = 0;
            if (ring_.empty() || ++steps_ >= 99) startRing();
            std::vector<float> stepped(ring_.size());
            for (std::size_t i = 0; i < ring_.size(); ++i)
                stepped[i] = extended::chaseMix(alpha_, ring_[i], ring_[(i + 1) % ring_.size()]);
            previous_ = ring_;
            ring_ = stepped;
        }
        const std::size_t i = position_++;
        return {alpha_, previous_[i], previous_[(i + 1) % previous_.size()]};
    }
    void startRing() {
        steps_ = 0;
        const int digits = 1 + static_cast<int>(below(4));
        const double scale = std::pow(10.0, digits);
        alpha_ = static_cast<float>((1 + below(static_cast<std::uint32_t>(scale) - 1)) / scale);
        ring_.resize(3 + below(98));
        const float extent = below(2) == 0 ? 640 : 480;
        for (float& x : ring_)
            x = extended::scaledUnit(below(1u << 24) * 0x1p-24, extent);
    }

    Distribution distribution_;
    std::uint64_t state_, index_, stride_;
    float alpha_ = 0;
    std::vector<float> ring_, previous_;
    std::size_t position_ = 0;
    int steps_ = 0;
};

}  // namespace chase_inputs
