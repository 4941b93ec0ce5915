// Error-free transformations of binary64 arithmetic and the double-double arithmetic built
// on them (Dekker 1971, Knuth TAOCP vol. 2, 4.2.2). They need round-to-nearest binary64
// operations exactly as written: no FMA contraction, no x87 extended precision, no
// reassociation; the build options of math/ (qfcdf_binary64) guarantee that. No FMA is used, so the results
// are the same on every x86 CPU.
#ifndef QFCDF_MATH_DOUBLEDOUBLE_H
#define QFCDF_MATH_DOUBLEDOUBLE_H

namespace qfcdf {

// s + e = a + b exactly, s = fl(a + b), provided |a| >= |b| or a = 0 (Dekker's Fast2Sum).
static inline void fast_two_sum(double a, double b, double& s, double& e)
{
    s = a + b;
    const double z = s - a;
    e = b - z;
}

// s + e = a + b exactly, s = fl(a + b), for any a and b without overflow (Knuth's 2Sum).
static inline void two_sum(double a, double b, double& s, double& e)
{
    s = a + b;
    const double bb = s - a;
    const double aa = s - bb;
    e = (a - aa) + (b - bb);
}

// hi + lo = a exactly, each with at most 26 significant bits (Veltkamp's splitting with
// the constant 2^27 + 1). Needs |a| < 2^996 so that the product does not overflow.
static inline void split(double a, double& hi, double& lo)
{
    const double c = 134217729.0 * a;  // 2^27 + 1
    hi = c - (c - a);
    lo = a - hi;
}

// p + e = a * b exactly, p = fl(a * b) (Dekker's TwoProduct), provided no underflow
// or overflow occurs: |a|, |b| < 2^996 and |a * b| >= 2^-969 suffice.
static inline void two_product(double a, double b, double& p, double& e)
{
    p = a * b;
    double ah, al, bh, bl;
    split(a, ah, al);
    split(b, bh, bl);
    e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

// p + e = a * a exactly, p = fl(a * a): TwoProduct with one splitting.
static inline void two_square(double a, double& p, double& e)
{
    p = a * a;
    double ah, al;
    split(a, ah, al);
    e = ((ah * ah - p) + 2.0 * ah * al) + al * al;
}

}  // namespace qfcdf

#endif
