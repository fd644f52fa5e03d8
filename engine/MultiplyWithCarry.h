// OpenCV's random number generator (cv::RNG), with jumps ahead.
#pragma once

#include <cstdint>

namespace lumivo {

// cv::RNG is a multiply-with-carry generator: the state x + 2^32 c becomes
// a x + c. That is the same as multiplying the state by a modulo
// m = a 2^32 - 1 (a linear congruential generator), so the state k steps
// ahead is a^k times the state, modulo m: any position of the stream is a
// few multiplications away, and separate stretches of it can be drawn in
// parallel.
class MultiplyWithCarry {
public:
    static constexpr std::uint64_t kMultiplier = 4164903690U;
    static constexpr std::uint64_t kModulus = (kMultiplier << 32) - 1;

    explicit MultiplyWithCarry(std::uint64_t state) : state_(state) {}

    std::uint64_t state() const { return state_; }

    // One step; the new state's low 32 bits are the output, as cv::RNG::next.
    std::uint32_t next() {
        state_ = static_cast<std::uint64_t>(static_cast<std::uint32_t>(state_)) * kMultiplier +
                 (state_ >> 32);
        return static_cast<std::uint32_t>(state_);
    }

    // The multiplier that moves a state `steps` steps ahead.
    static std::uint64_t jumpMultiplier(std::uint64_t steps) {
        std::uint64_t result = 1;
        std::uint64_t power = kMultiplier;
        for (; steps != 0; steps >>= 1) {
            if (steps & 1)
                result = multiplyModulo(result, power);
            power = multiplyModulo(power, power);
        }
        return result;
    }

    // Moves the state ahead by the steps that `multiplier` stands for.
    void jump(std::uint64_t multiplier) { state_ = multiplyModulo(state_, multiplier); }

private:
    static std::uint64_t multiplyModulo(std::uint64_t x, std::uint64_t y) {
        return static_cast<std::uint64_t>(static_cast<unsigned __int128>(x) * y % kModulus);
    }

    std::uint64_t state_;
};

} // namespace lumivo
