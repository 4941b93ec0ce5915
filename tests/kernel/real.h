// A high-precision real for the tests' reference values: an MPFR number of 128 bits,
// rounded to nearest at every step.
#ifndef QFCDF_TESTS_KERNEL_REAL_H
#define QFCDF_TESTS_KERNEL_REAL_H

#include <mpfr.h>

#include <cmath>

namespace qfcdf_test {

// Wraps an MPFR number as a value type, so reference formulas read as ordinary arithmetic.
// Operators and functions pass their operands to an MPFR routine through apply, which returns a
// fresh Real. Each step rounds once to 128 bits, so errors build up over a long formula.
class Real {
public:
    static constexpr mpfr_prec_t bits = 128;

    Real() { mpfr_init2(v_, bits); mpfr_set_zero(v_, 1); }
    Real(double d) { mpfr_init2(v_, bits); mpfr_set_d(v_, d, MPFR_RNDN); }  // exact
    Real(const Real& other) { mpfr_init2(v_, bits); mpfr_set(v_, other.v_, MPFR_RNDN); }
    // The target already has its limbs at the same precision, so the copy is exact and
    // self-assignment is harmless.
    Real& operator=(const Real& other)
    {
        mpfr_set(v_, other.v_, MPFR_RNDN);
        return *this;
    }
    ~Real() { mpfr_clear(v_); }

    mpfr_ptr get() { return v_; }
    mpfr_srcptr get() const { return v_; }

    // The nearest double.
    double to_double() const { return mpfr_get_d(v_, MPFR_RNDN); }

private:
    mpfr_t v_;
};

// F is fixed at compile time; its return value, the sign of the rounding error, is dropped.
template <int (*F)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t)>
Real apply(const Real& a, const Real& b)
{
    Real r;
    F(r.get(), a.get(), b.get(), MPFR_RNDN);
    return r;
}

template <int (*F)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t)>
Real apply(const Real& a)
{
    Real r;
    F(r.get(), a.get(), MPFR_RNDN);
    return r;
}

inline Real operator+(const Real& a, const Real& b) { return apply<mpfr_add>(a, b); }
inline Real operator-(const Real& a, const Real& b) { return apply<mpfr_sub>(a, b); }
inline Real operator*(const Real& a, const Real& b) { return apply<mpfr_mul>(a, b); }
inline Real operator/(const Real& a, const Real& b) { return apply<mpfr_div>(a, b); }
inline Real atan(const Real& a) { return apply<mpfr_atan>(a); }
inline Real sin(const Real& a) { return apply<mpfr_sin>(a); }
inline Real exp(const Real& a) { return apply<mpfr_exp>(a); }
inline Real gamma(const Real& a) { return apply<mpfr_gamma>(a); }
// The upper function, integrated from x to infinity and not divided by gamma(a): gamma_inc(1, x)
// is exp(-x).
inline Real gamma_inc(const Real& a, const Real& x) { return apply<mpfr_gamma_inc>(a, x); }
// The root's extra integer argument does not fit apply's signatures. A negative a gives NaN.
inline Real fourth_root(const Real& a)
{
    Real r;
    mpfr_rootn_ui(r.get(), a.get(), 4, MPFR_RNDN);
    return r;
}
inline Real pi()
{
    Real r;
    mpfr_const_pi(r.get(), MPFR_RNDN);
    return r;
}
// |a| as the nearest double.
inline double magnitude(const Real& a) { return std::fabs(a.to_double()); }

}  // namespace qfcdf_test

#endif
