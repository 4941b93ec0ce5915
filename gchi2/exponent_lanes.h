// The body of the exponent's lanes (exponent.h), one text for every width: exponent_sse2.cpp,
// exponent_avx2.cpp and exponent_scalar.cpp (one lane, for the odd term after the last block
// of four) each include it once, inside their own anonymous namespace, after defining
//   QFCDF_LANES        the attribute of their routines (always_inline, with QFCDF_AVX2),
//   V, lanes           the vector of lanes (a struct of one __m128d, __m256d or double) and
//                      its width,
//   the arithmetic     + - * / and unary - on V, lane by lane, each one IEEE operation;
//   broadcast, load, store, magnitude (|x|), less_equal, greater_equal, greater (masks),
//   both (and of masks), select (mask ? yes : no), and all_passed
// (the vector paths take these from sse2::packed and avx2::packed, common/lanes_sse2.h and
// lanes_avx2.h), and
//   arctangents, logarithms  the lanes of math/ with their passed bits,
//   redo               the lanes that did not pass, by the scalar routine.
// The operations of a lane below are therefore the same at every width, and so are its bits.
// The mathematics and the rounding of each line are stated above node_exponent (exponent.cpp).

// The node's values as vectors, read from memory at each use: the same node in every lane
// (NodeWeights, the terms side by side) or one node a lane (NodeLanes, the nodes side by
// side).
QFCDF_LANES inline V phi_re_of(const NodeWeights& node) { return broadcast(node.phi_re); }
QFCDF_LANES inline V phi_im_of(const NodeWeights& node) { return broadcast(node.phi_im); }
QFCDF_LANES inline V size_weight_of(const NodeWeights& node) { return broadcast(node.size_weight); }
QFCDF_LANES inline V slope_weight_of(const NodeWeights& node)
{
    return broadcast(node.slope_weight);
}
QFCDF_LANES inline V phi_re_of(const NodeLanes& nodes) { return load(nodes.phi_re); }
QFCDF_LANES inline V phi_im_of(const NodeLanes& nodes) { return load(nodes.phi_im); }
QFCDF_LANES inline V size_weight_of(const NodeLanes& nodes) { return load(nodes.size_weight); }
QFCDF_LANES inline V slope_weight_of(const NodeLanes& nodes) { return load(nodes.slope_weight); }

// Knuth's 2Sum (doubledouble.h) into the lanes' compensated sums at sum and error.
QFCDF_LANES inline void accumulate(double* sum, double* error, V term)
{
    const V a = load(sum);
    const V s = a + term;
    const V bb = s - a;
    const V aa = s - bb;
    store(error, load(error) + ((a - aa) + (term - bb)));
    store(sum, s);
}

// x[0 .. lanes - 1] += y.
QFCDF_LANES inline void add_to(double* x, V y)
{
    store(x, load(x) + y);
}

// The first pass over the terms of one vector: with ur + i ui = u phi, 1 - u phi = a + i b,
// the ratio b/a (or -a/b for a <= 0), whose arctangent gives the argument, and the square
// a^2 + b^2 (as 1 + r near 1), whose logarithm gives log |1 - u phi|^2.
QFCDF_LANES inline V term_square(V u, V phi_re, V phi_im)
{
    const V ur = u * phi_re;
    const V ui = u * phi_im;
    const V a = broadcast(1.0) - ur;
    const V b = -ui;
    const V r = ur * (ur - broadcast(2.0)) + ui * ui;
    const V near_one = both(less_equal(r, broadcast(0.5)), greater_equal(r, broadcast(-0.5)));
    return select(near_one, broadcast(1.0) + r, a * a + b * b);
}

QFCDF_LANES inline void term_arguments(V u, V phi_re, V phi_im, V& ratio, V& square)
{
    square = term_square(u, phi_re, phi_im);
    const V a = broadcast(1.0) - u * phi_re;
    const V b = -(u * phi_im);
    const V right = greater(a, broadcast(0.0));
    ratio = select(right, b, -a) / select(right, a, b);
}

// atan and log of the lanes, by the lanes and, for the lanes that did not pass, by the
// scalar routine; and the same in place, on x[0 .. lanes - 1].
QFCDF_LANES inline V arctangents_of(V t)
{
    int passed;
    const V y = arctangents(t, passed);
    return passed == all_passed ? y : redo(y, t, passed, ARCTANGENT);
}

QFCDF_LANES inline V logarithms_of(V x)
{
    int passed;
    const V y = logarithms(x, passed);
    return passed == all_passed ? y : redo(y, x, passed, LOGARITHM);
}

QFCDF_LANES inline void arctangents_in_place(double* x)
{
    store(x, arctangents_of(load(x)));
}

QFCDF_LANES inline void logarithms_in_place(double* x)
{
    store(x, logarithms_of(load(x)));
}

// A term's real part, -(k/2) log|1 - u phi| + Re(v u phi / (1 - u phi)), and what the rest
// of the term takes from its formation: one text for add_terms and add_real_terms, so that
// the real part has the same bits in both.
struct RealPart {
    V ur, ui, a, b, ur_minus_2, near_one, inverse_q, log_q, re_term;
};

template <typename Node>
QFCDF_LANES inline RealPart real_part(V u, V v, V half_k, V log_square, const Node& node)
{
    const TermConstants& k = *node.constants;
    const V one = load(k.one);
    RealPart p;
    p.ur = u * phi_re_of(node);
    p.ui = u * phi_im_of(node);
    p.a = one - p.ur;
    p.b = -p.ui;
    p.ur_minus_2 = p.ur - load(k.two);
    const V r = p.ur * p.ur_minus_2 + p.ui * p.ui;
    p.near_one = both(less_equal(r, load(k.half)), greater_equal(r, load(k.minus_half)));
    p.inverse_q = one / (p.a * p.a + p.b * p.b);
    const V q = one + r;
    p.log_q = select(p.near_one, log_square + (r - (q - one)) * p.inverse_q, log_square);
    p.re_term = -(load(k.half) * half_k) * p.log_q +
                v * ((p.ur * p.a + p.ui * p.b) * p.inverse_q);
    return p;
}

// The real parts alone into the strands' re sums (the nodes of the strip's lines, which need
// |F| alone): no argument, slope or bound.
QFCDF_LANES inline void add_real_terms(V u, V v, V half_k, V log_square, const NodeWeights& node,
                                       StrandSums& sums, int first)
{
    const RealPart p = real_part(u, v, half_k, log_square, node);
    accumulate(sums.re + first, sums.re_error + first, p.re_term);
}

// The second pass over the terms of one vector: each lane's term, its slope and its rounding
// bound into the lane's strand, the strands' sums at sums' arrays from strand first on. The
// sums, the node's values and the constants are read from memory and the sums written back
// at each call, so that the loop keeps no vector in a register from one call to the next
// (lanes_avx2.h): the compiler cannot take the constants for invariants.
template <typename Node>
QFCDF_LANES inline void add_terms(V u, V v, V half_k, V angle, V log_square, const Node& node,
                                  StrandSums& sums, int first)
{
    const TermConstants& k = *node.constants;
    const RealPart p = real_part(u, v, half_k, log_square, node);
    const V ur = p.ur, ui = p.ui, a = p.a, b = p.b, ur_minus_2 = p.ur_minus_2;
    const V near_one = p.near_one, inverse_q = p.inverse_q, log_q = p.log_q;
    const V re_term = p.re_term;
    const V half_turn =
        select(greater(b, broadcast(0.0)), load(k.half_pi), load(k.minus_half_pi));
    const V arg = select(greater(a, broadcast(0.0)), broadcast(0.0), half_turn) + angle;
    const V im_term = -half_k * arg + v * ((ui * a - ur * b) * inverse_q);
    accumulate(sums.re + first, sums.re_error + first, re_term);
    accumulate(sums.im + first, sums.im_error + first, im_term);

    // u [k/2 + v z] z, z = 1 / (1 - u phi) = (a - i b) / q.
    const V z_re = a * inverse_q;
    const V z_im = ui * inverse_q;
    const V f_re = half_k + v * z_re;
    const V f_im = v * z_im;
    add_to(sums.slope_re + first, u * (f_re * z_re - f_im * z_im));
    add_to(sums.slope_im + first, u * (f_re * z_im + f_im * z_re));

    const V av = magnitude(v);
    const V W = magnitude(ur) + magnitude(ui);
    const V A = (magnitude(a) + magnitude(b)) * inverse_q;
    const V slope_size = magnitude(u) * ((half_k + av * A) * A);
    const V dw = load(k.input) * W;
    const V formation =
        select(near_one,
               load(k.near_size) * (magnitude(ur) * magnitude(ur_minus_2) + ui * ui) +
                   load(k.near_floor),
               load(k.far));
    const V log_part = load(k.log) * magnitude(log_q) + load(k.arg) * magnitude(arg) +
                       formation + dw * A;
    const V ratio_part = dw * inverse_q + load(k.ratio) * (W * A);
    const V sizes = size_weight_of(node) * (magnitude(re_term) + magnitude(im_term));
    add_to(sums.rounding + first, ((half_k * log_part + av * ratio_part) + sizes) +
                                      slope_weight_of(node) * slope_size);
}

// The terms after the last whole block of four at the nodes' lanes (terms_at_nodes_sse2,
// terms_at_nodes_avx2): each term j with the operations of single_term's one lane, u_j, v_j
// and k_j/2 the same in every lane, phi and the weights each lane's node's; term whole + r
// into strand r, node first + l at index first + l of by_strand[r]'s arrays.
QFCDF_LANES inline void terms_at_node_lanes(const TailLaw& law, const NodeLanes& nodes,
                                            StrandSums* by_strand, int first)
{
    const std::int64_t whole = law.m - law.m % strands;
    for (std::int64_t j = whole; j < law.m; ++j) {
        const V u = broadcast(law.u[j]);
        V ratio, square;
        term_arguments(u, phi_re_of(nodes), phi_im_of(nodes), ratio, square);
        add_terms(u, broadcast(law.v[j]), broadcast(law.half_k[j]), arctangents_of(ratio),
                  logarithms_of(square), nodes, by_strand[j - whole], first);
    }
}

// exponents_at_nodes_* and exponent_at_one_node (exponent.h): what node_exponent does after
// the strands (its bound is stated above it, exponent.cpp), lane by lane, nodes first ...
// first + lanes - 1;
// the coefficients of the point's terms the same in every lane, and which of them are 0
// (left out) with them.
QFCDF_LANES inline V magnitude_sum(V a, V b)
{
    return magnitude(a) + magnitude(b);
}

QFCDF_LANES inline void exponents_at_node_lanes(const NodeLanes& nodes,
                                                const StrandSums* by_strand, std::int64_t used,
                                                const PointCoefficients& point, double* re,
                                                double* im, double* bound, int first)
{
    V re_sum = load(by_strand[0].re + first), re_error = load(by_strand[0].re_error + first);
    V im_sum = load(by_strand[0].im + first), im_error = load(by_strand[0].im_error + first);
    V slope_re = load(by_strand[0].slope_re + first);
    V slope_im = load(by_strand[0].slope_im + first);
    V rounding = load(by_strand[0].rounding + first);
    for (std::int64_t r = 1; r < used; ++r) {
        const StrandSums& strand = by_strand[r];
        V s = re_sum + load(strand.re + first);
        V bb = s - re_sum;
        V e = (re_sum - (s - bb)) + (load(strand.re + first) - bb);
        re_sum = s;
        re_error = (re_error + e) + load(strand.re_error + first);
        s = im_sum + load(strand.im + first);
        bb = s - im_sum;
        e = (im_sum - (s - bb)) + (load(strand.im + first) - bb);
        im_sum = s;
        im_error = (im_error + e) + load(strand.im_error + first);
        slope_re = slope_re + load(strand.slope_re + first);
        slope_im = slope_im + load(strand.slope_im + first);
        rounding = rounding + load(strand.rounding + first);
    }
    const V phi_re = load(nodes.phi_re + first), phi_im = load(nodes.phi_im + first);
    const V size_weight = load(nodes.size_weight + first);
    const V slope_weight = load(nodes.slope_weight + first);
    const double* const linear = point.linear;
    const double quadratic = point.quadratic;
    const V re_terms[4] = {broadcast(linear[0]) * phi_re, broadcast(linear[1]) * phi_re,
                           broadcast(linear[2]) * phi_re,
                           broadcast(quadratic) * ((phi_re - phi_im) * (phi_re + phi_im))};
    const V im_terms[4] = {broadcast(linear[0]) * phi_im, broadcast(linear[1]) * phi_im,
                           broadcast(linear[2]) * phi_im,
                           broadcast(quadratic) * ((broadcast(2.0) * phi_re) * phi_im)};
    const double coefficients[4] = {linear[0], linear[1], linear[2], quadratic};
    for (int i = 0; i < 4; ++i) {
        if (coefficients[i] == 0.0) {
            continue;
        }
        V s = re_sum + re_terms[i];
        V bb = s - re_sum;
        V e = (re_sum - (s - bb)) + (re_terms[i] - bb);
        re_sum = s;
        re_error = re_error + e;
        s = im_sum + im_terms[i];
        bb = s - im_sum;
        e = (im_sum - (s - bb)) + (im_terms[i] - bb);
        im_sum = s;
        im_error = im_error + e;
        const V size = magnitude_sum(re_terms[i], im_terms[i]);
        rounding = rounding + size_weight * size;
        if (i < 3) {
            rounding = rounding + broadcast(3.5 * eps) * size;
            slope_re = slope_re + broadcast(linear[i]);
            rounding = rounding + slope_weight * broadcast(std::fabs(linear[i]));
        }
    }
    if (quadratic != 0.0) {
        const V phi_size = magnitude_sum(phi_re, phi_im);
        rounding = rounding + ((broadcast(6.0 * eps * quadratic) * phi_size) * phi_size);
        slope_re = slope_re + broadcast(2.0 * quadratic) * phi_re;
        slope_im = slope_im + broadcast(2.0 * quadratic) * phi_im;
        rounding = rounding + slope_weight * (broadcast(2.0 * quadratic) * phi_size);
    }
    rounding = rounding + load(nodes.displacement + first) * magnitude_sum(slope_re, slope_im);
    const V re_v = re_sum + re_error;
    const V im_v = im_sum + im_error;
    store(re + first, re_v);
    store(im + first, im_v);
    store(bound + first,
          broadcast(1.01) * (rounding + broadcast(eps) * magnitude_sum(re_v, im_v)));
}

// The whole blocks of four of strand_sums_sse2 or strand_sums_avx2 (exponent.h): the first
// pass into law.scratch (the arguments, then their arctangents and logarithms in place, each
// loop with few constants), the second from it. The rest is rest_terms's (exponent_sse2.cpp).
QFCDF_LANES inline void whole_blocks(const TailLaw& law, const NodeWeights& node,
                                     StrandSums& sums)
{
    const std::int64_t m = law.m;
    const std::int64_t whole = m - m % strands;
    double* const angle = law.scratch;
    double* const log_square = law.scratch + m;
    for (std::int64_t j = 0; j < whole; j += lanes) {
        V ratio, square;
        term_arguments(load(law.u + j), broadcast(node.phi_re), broadcast(node.phi_im), ratio,
                       square);
        store(angle + j, ratio);
        store(log_square + j, square);
    }
    for (std::int64_t j = 0; j < whole; j += lanes) {
        arctangents_in_place(angle + j);
    }
    for (std::int64_t j = 0; j < whole; j += lanes) {
        logarithms_in_place(log_square + j);
    }
    for (std::int64_t j = 0; j < whole; j += lanes) {
        add_terms(load(law.u + j), load(law.v + j), load(law.half_k + j), load(angle + j),
                  load(log_square + j), node, sums, static_cast<int>(j % strands));
    }
}

// The real parts of the whole blocks of four (strand_real_sums_sse2, strand_real_sums_avx2):
// whole_blocks without the arguments.
QFCDF_LANES inline void whole_real_blocks(const TailLaw& law, const NodeWeights& node,
                                          StrandSums& sums)
{
    const std::int64_t m = law.m;
    const std::int64_t whole = m - m % strands;
    double* const log_square = law.scratch + m;
    for (std::int64_t j = 0; j < whole; j += lanes) {
        store(log_square + j, term_square(load(law.u + j), broadcast(node.phi_re),
                                          broadcast(node.phi_im)));
    }
    for (std::int64_t j = 0; j < whole; j += lanes) {
        logarithms_in_place(log_square + j);
    }
    for (std::int64_t j = 0; j < whole; j += lanes) {
        add_real_terms(load(law.u + j), load(law.v + j), load(law.half_k + j),
                       load(log_square + j), node, sums, static_cast<int>(j % strands));
    }
}
