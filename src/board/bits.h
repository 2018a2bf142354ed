// Sets of cells or lines as bits in 64-bit words: the one representation the
// attack tests, the candidate sets and the bounds all read.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace chess {

using Word = std::uint64_t;
inline constexpr int word_bits = 64;

/// Number of words that hold `nbits` bits.
constexpr int words_for(int nbits) { return (nbits + word_bits - 1) / word_bits; }

/// Mask of the low `n` bits; 0 for n <= 0, all for n >= 64.
constexpr Word low_bits(int n) {
    if (n <= 0) return 0;
    return n >= word_bits ? ~Word{0} : (Word{1} << n) - 1;
}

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

/// Up to 64 * Words bits, stored inline so that reading a bit costs no
/// pointer chase: the searches read these in every step. A shift may carry
/// bits past a board's edge; whoever reads whole words masks them to it.
template <int Words>
class BitSet {
public:
    bool test(int i) const { return (words_[index(i)] & bit(i)) != 0; }
    void set(int i) { words_[index(i)] |= bit(i); }
    void clear(int i) { words_[index(i)] &= ~bit(i); }
    void clear_all() { words_.fill(0); }
    bool none() const {
        for (const Word w : words_)
            if (w != 0) return false;
        return true;
    }

    /// Word w (bits 64w .. 64w + 63); 0 past the end, so that a neighbour
    /// word may be read at either edge.
    Word word(int w) const { return w >= 0 && w < Words ? words_[static_cast<std::size_t>(w)] : 0; }

    /// Bits from, from + 1, ..., from + 63 as one word (any `from`, negative
    /// too); positions off the set read as clear.
    Word window(int from) const {
        const int w = from >= 0 ? from / word_bits : -((-from + word_bits - 1) / word_bits);
        const int shift = from - w * word_bits;
        if (shift == 0) return word(w);
        return (word(w) >> shift) | (word(w + 1) << (word_bits - shift));
    }

    /// Every bit moved k places up (bit i to bit i + k), 0 <= k < 64 * Words;
    /// bits moved past the end are dropped.
    BitSet shifted_up(int k) const {
        if constexpr (Words == 1) return from_word(words_[0] << k);
        BitSet out;
        for (int w = 0; w < Words; ++w) out.words_[static_cast<std::size_t>(w)] = window(w * word_bits - k);
        return out;
    }

    /// Every bit moved k places down (bit i to bit i - k), 0 <= k < 64 * Words.
    BitSet shifted_down(int k) const {
        if constexpr (Words == 1) return from_word(words_[0] >> k);
        BitSet out;
        for (int w = 0; w < Words; ++w) out.words_[static_cast<std::size_t>(w)] = window(w * word_bits + k);
        return out;
    }

    BitSet& operator|=(const BitSet& other) {
        for (std::size_t w = 0; w < words_.size(); ++w) words_[w] |= other.words_[w];
        return *this;
    }

private:
    // Positions are never negative: unsigned arithmetic spares the sign fix-ups.
    // A one-word set is indexed by a constant, so that it can live in a
    // register rather than in memory.
    static std::size_t index(int i) {
        if constexpr (Words == 1) return 0;
        return static_cast<unsigned>(i) / word_bits;
    }
    static Word bit(int i) { return Word{1} << (static_cast<unsigned>(i) % word_bits); }
    static BitSet from_word(Word w) {
        BitSet out;
        out.words_[0] = w;
        return out;
    }

    std::array<Word, Words> words_{};
};

}  // namespace chess
