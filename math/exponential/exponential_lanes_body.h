// The body of the exponentials' lanes (exponential_lanes.cpp includes it once for SSE2 and
// once for AVX2, with V, lanes, all_passed and the arithmetic on V from sse2::packed or
// avx2::packed (common/lanes_sse2.h, lanes_avx2.h), after defining QFCDF_LANE and the parts
// each lane takes from the reduction's integer n in big's low bits, exponential_parts and
// exponential_minus_1_parts).
// Each lane takes the operations of the scalar routine's common path in its order; the
// lanes outside that path's range are redone by the scalar routine.

// The reduction both routines share: n the integer nearest to x 128/ln 2 in big's low bits,
// x = n ln2/128 + rh + rl.
QFCDF_LANE inline void reduce(V v, V& big, V& rh, V& rl)
{
    using namespace qfcdf;
    const double shifter = 0x1.8p52;  // t + shifter rounds t to an integer in the low bits
    big = v * broadcast(EXPONENTIAL_128_OVER_LN2) + broadcast(shifter);
    const V nd = big - broadcast(shifter);
    const V r1 = v - nd * broadcast(EXPONENTIAL_L1);
    const V p2 = nd * broadcast(EXPONENTIAL_L2);
    rh = r1 - p2;
    rl = (r1 - rh) - p2;
}

// EXPONENTIAL's common path (exponential.cpp), for |x| < 708.
QFCDF_LANE inline void exponential_lanes(double* y, const double* x)
{
    using namespace qfcdf;
    const V v = load(x);
    double in[lanes];
    store(in, v);
    V big, rh, rl;
    reduce(v, big, rh, rl);
    V th, tl, scale;
    exponential_parts(big, th, tl, scale);
    int passed = 0;
    for (int l = 0; l < lanes; ++l) {
        if ((bits_of(in[l]) & 0x7FFFFFFFFFFFFFFFu) < 0x4086200000000000u) {
            passed |= 1 << l;
        }
    }
    const V z = rh * rh;
    const V w = z * ((broadcast(0.5) + rh * broadcast(EXPONENTIAL_C3)) +
                     z * (broadcast(EXPONENTIAL_C4) + rh * broadcast(EXPONENTIAL_C5))) +
                rl;
    const V low = th * rh + (tl + (th * w + tl * rh));
    store(y, (th + low) * scale);
    if (passed != all_passed) {
        for (int l = 0; l < lanes; ++l) {
            if ((passed & (1 << l)) == 0) {
                EXPONENTIAL(y + l, in + l);
            }
        }
    }
}

// EXPONENTIALMINUS1's common path (exponentialminus1.cpp), for 2^-54 <= x < 708.
QFCDF_LANE inline void exponential_minus_1_lanes(double* e_minus_1, double* e, const double* x)
{
    using namespace qfcdf;
    const V v = load(x);
    double in[lanes];
    store(in, v);
    V big, rh, rl;
    reduce(v, big, rh, rl);
    V th, tt, scale, head_one, small_one;
    exponential_minus_1_parts(big, th, tt, scale, head_one, small_one);
    int passed = 0;
    for (int l = 0; l < lanes; ++l) {
        if (bits_of(in[l]) - 0x3C90000000000000u < 0x4086200000000000u - 0x3C90000000000000u) {
            passed |= 1 << l;
        }
    }
    const V z = rh * rh;
    const V w =
        z * ((broadcast(0.5) + rh * broadcast(EXPONENTIALMINUS1_C3)) +
             z * ((broadcast(EXPONENTIALMINUS1_C4) + rh * broadcast(EXPONENTIALMINUS1_C5)) +
                  z * broadcast(EXPONENTIALMINUS1_C6))) +
        rl;
    const V tf = th + tt;
    const V bh = head(rh);
    const V bl = rh - bh;
    const V ph = th * bh;
    const V small = th * bl + (tt + (tf * w + tt * rh));
    // Fast2Sum (doubledouble.h), twice.
    const V s = th + ph;
    const V t = ph - (s - th);
    store(e, (s + (t + small)) * scale);
    const V a = th * scale - head_one;
    const V b = ph * scale;
    const V sm = a + b;
    const V tm = b - (sm - a);
    store(e_minus_1, sm + (tm + (small * scale - small_one)));
    if (passed != all_passed) {
        for (int l = 0; l < lanes; ++l) {
            if ((passed & (1 << l)) == 0) {
                EXPONENTIALMINUS1(e_minus_1 + l, e + l, in + l);
            }
        }
    }
}
