// A fixed-length set of bits kept in 64-bit words, with the one extra
// operation the searches need: reading 64 consecutive bits from any offset.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace chess {

using Word = std::uint64_t;
inline constexpr int word_bits = 64;

/// Number of words that hold `nbits` bits.
constexpr int words_for(int nbits) { return (nbits + word_bits - 1) / word_bits; }

/// Mask of the low `n` bits, 0 <= n <= 64.
constexpr Word low_bits(int n) { return n >= word_bits ? ~Word{0} : (Word{1} << n) - 1; }

/// Number of set bits. Inline even where the processor is not known to count
/// them in one instruction, where std::popcount would become a library call.
constexpr int count_bits(Word w) {
#if defined(__POPCNT__)
    return std::popcount(w);
#else
    w -= (w >> 1) & 0x5555555555555555;
    w = (w & 0x3333333333333333) + ((w >> 2) & 0x3333333333333333);
    w = (w + (w >> 4)) & 0x0F0F0F0F0F0F0F0F;
    return static_cast<int>((w * 0x0101010101010101) >> 56);
#endif
}

/// Calls f(index) for every set bit of `w`, lowest first; `base` is added to each index.
template <typename F>
void for_each_bit(Word w, int base, F&& f) {
    while (w != 0) {
        f(base + std::countr_zero(w));
        w &= w - 1;
    }
}

/// Up to 64 * Words bits, stored inline so that reading a bit costs no
/// pointer chase: the searches read these in every step.
template <int Words>
class BitSet {
public:
    static constexpr int capacity = Words * word_bits;

    /// Makes `nbits` bits (at most `capacity`), all clear.
    void reset_all(int nbits) {
        nbits_ = nbits;
        words_.fill(0);
    }

    int size() const { return nbits_; }
    bool test(int i) const { return (words_[index(i)] & bit(i)) != 0; }
    void set(int i) { words_[index(i)] |= bit(i); }
    void clear(int i) { words_[index(i)] &= ~bit(i); }
    void assign(int i, bool value) {
        Word& w = words_[index(i)];
        w = (w & ~bit(i)) | (Word{value} << (static_cast<unsigned>(i) % word_bits));
    }
    Word word(int w) const { return words_[static_cast<std::size_t>(w)]; }
    void set_word(int w, Word bits) { words_[static_cast<std::size_t>(w)] = bits; }

    /// Number of set bits.
    int count() const {
        int n = 0;
        for (const Word w : words_) n += count_bits(w);
        return n;
    }

private:
    // Positions are never negative: unsigned arithmetic spares the sign fix-ups.
    static std::size_t index(int i) { return static_cast<unsigned>(i) / word_bits; }
    static Word bit(int i) { return Word{1} << (static_cast<unsigned>(i) % word_bits); }

    // One spare word past the last: a neighbour row's next word may be read
    // at the board's right edge.
    std::array<Word, Words + 1> words_{};
    int nbits_ = 0;
};

}  // namespace chess
