#include "estimate/magnitude.h"

#include <cmath>
#include <numbers>

namespace chess {

Magnitude Magnitude::of(double value) {
    return from_log(value > 0 ? std::log(value) : -std::numeric_limits<double>::infinity());
}

Magnitude Magnitude::from_log(double ln) {
    Magnitude m;
    m.ln_ = ln;
    return m;
}

double Magnitude::log10() const { return ln_ / std::numbers::ln10; }

double Magnitude::value() const { return std::exp(ln_); }

// A term larger than any so far becomes the scale, and the sum so far is
// scaled down to it: no term is ever raised to a power that overflows.
void MagnitudeSum::add(Magnitude term) {
    if (term.is_zero()) return;
    if (term.ln() > top_) {
        scaled_ = scaled_ * std::exp(top_ - term.ln()) + 1;
        top_ = term.ln();
    } else {
        scaled_ += std::exp(term.ln() - top_);
    }
}

void MagnitudeSum::add(const MagnitudeSum& other) {
    if (other.scaled_ == 0) return;
    const double other_top = other.top_;
    if (other_top > top_) {
        scaled_ = scaled_ * std::exp(top_ - other_top) + other.scaled_;
        top_ = other_top;
    } else {
        scaled_ += other.scaled_ * std::exp(other_top - top_);
    }
}

Magnitude MagnitudeSum::total() const {
    if (scaled_ == 0) return {};
    return Magnitude::from_log(top_ + std::log(scaled_));
}

}  // namespace chess
