// Numbers of placements and of search levels far beyond what a double holds:
// 1000 queens on a board of side 1000 have some 10^2155 placements, and a
// probe's product of branchings on a large board of kings can pass
// 10^100000. Such a number is kept as its natural logarithm, and sums of
// them are kept scaled by their largest term.
#pragma once

#include <limits>

namespace chess {

/// A number, 0 or more, of any size.
class Magnitude {
public:
    /// 0.
    Magnitude() = default;

    /// `value`, 0 or more.
    static Magnitude of(double value);
    /// e^ln, for any ln; -infinity gives 0.
    static Magnitude from_log(double ln);

    bool is_zero() const { return ln_ == -std::numeric_limits<double>::infinity(); }
    /// The natural and the decimal logarithm; -infinity for 0.
    double ln() const { return ln_; }
    double log10() const;
    /// As a double: +infinity where it is too large for one.
    double value() const;

    friend Magnitude operator*(Magnitude a, Magnitude b) { return from_log(a.ln_ + b.ln_); }

private:
    double ln_ = -std::numeric_limits<double>::infinity();
};

/// A sum of magnitudes, added one at a time; the terms' order changes only
/// the last bits.
class MagnitudeSum {
public:
    void add(Magnitude term);
    void add(const MagnitudeSum& other);
    Magnitude total() const;

private:
    double top_ = -std::numeric_limits<double>::infinity();  // the ln of the largest term so far
    double scaled_ = 0;                                      // the sum divided by e^top_
};

}  // namespace chess
