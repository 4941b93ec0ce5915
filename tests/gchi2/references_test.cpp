// GCHI2CDF against references that owe nothing to its method: references/exact.txt (closed
// forms and the published cases) and edge_laws.txt (closed forms and series at its edges), and
// the general files of references/ (random problems, the inversion integral by quadrature at
// 54 digits along other paths):
//
//   gchi2_references [--reltol R] FILE...
//
// Each reference gives P, one tail of its law at its point x (the names of exact.txt and
// edge_laws.txt and the general files' indices in the messages). GCHI2CDF is called at the
// default tolerances (reltol 1e-12, abstol 0; or reltol R) in four forms: that tail and the other, 1 - P,
// each as p and as log p. Each answer must hold
//   p:      |p - P| <= 1e-12 P, err >= |p - P|, status OK, 0 <= p <= 1, where P is a normal
//           double; below that (and P = 0 in binary64) only err >= |p - P| and 0 <= p <= 1;
//   log p:  |log p - log P| <= 1e-12 max(1, |log P|), err >= that error, status OK, log p <= 0.
// The errors are taken in MPFR at 256 bits from the reference's log P (40 digits).
// Prints, per file and form, the worst relative error, the worst error / err and the largest
// err / tolerance (how near to unmet), one line per failed reference (the first 40), and last
// "N passed, N failed", one per reference.
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "call.h"
#include "problems.h"

namespace {

double reltol = 1e-12;

// The four forms of a reference's answer.
struct Form {
    const char* name;
    bool other_tail;
    bool log;
};
const Form forms[4] = {{"p", false, false}, {"log p", false, true},
                       {"1 - p", true, false}, {"log(1 - p)", true, true}};

// The exact value a form should return, from log P of the reference's tail, in MPFR.
class Truth {
public:
    Truth(const std::string& log_P, const Form& form)
    {
        mpfr_inits2(256, value_, scratch_, static_cast<mpfr_ptr>(nullptr));
        mpfr_set_str(value_, log_P.c_str(), 10, MPFR_RNDN);
        if (form.other_tail) {  // log(1 - P) = log1p(-exp(log P))
            mpfr_exp(value_, value_, MPFR_RNDN);
            mpfr_neg(value_, value_, MPFR_RNDN);
            mpfr_log1p(value_, value_, MPFR_RNDN);
        }
        if (!form.log) {
            mpfr_exp(value_, value_, MPFR_RNDN);
        }
    }
    ~Truth() { mpfr_clears(value_, scratch_, static_cast<mpfr_ptr>(nullptr)); }
    Truth(const Truth&) = delete;
    Truth& operator=(const Truth&) = delete;

    double value() const { return mpfr_get_d(value_, MPFR_RNDN); }
    // |a - truth|, rounded up.
    double distance(double a)
    {
        mpfr_set_d(scratch_, a, MPFR_RNDN);
        mpfr_sub(scratch_, scratch_, value_, MPFR_RNDN);
        mpfr_abs(scratch_, scratch_, MPFR_RNDN);
        return mpfr_get_d(scratch_, MPFR_RNDU);
    }

private:
    mpfr_t value_, scratch_;
};

struct Worst {
    double relative = 0.0;  // error / tolerance scale
    double ratio = 0.0;     // error / err
    double margin = 0.0;    // err / tolerance
    std::string relative_at, ratio_at, margin_at;
    int unmet = 0;
};

// The checks of one form on one reference; "" when all hold, else what failed.
std::string check(const gchi2refs::Reference& r, const Form& form, Worst& worst)
{
    gchi2_test::Law law;
    law.w = r.problem.w;
    law.k = r.problem.k;
    law.lambda = r.problem.lambda;
    law.s = r.problem.s;
    law.offset = r.problem.offset;
    const bool upper = r.upper != form.other_tail;
    const std::int32_t options = (upper ? GCHI2_UPPER : 0) | (form.log ? GCHI2_LOG : 0);
    const gchi2_test::Answer a = gchi2_test::cdf(law, r.x, options, reltol, 0.0);
    Truth truth(r.logP_text, form);
    const double P = truth.value();
    const double error = truth.distance(a.p);
    const double scale = form.log ? std::max(1.0, std::fabs(P)) : P;
    const bool judged = form.log || P >= 0x1p-1022;
    std::string failed;
    char text[256];
    if (form.log ? !(a.p <= 0.0) : !(a.p >= 0.0 && a.p <= 1.0)) {
        failed += " out of range;";
    }
    if (!(a.err >= error)) {
        std::snprintf(text, sizeof text, " err %.3g < error %.3g;", a.err, error);
        failed += text;
    }
    if (judged) {
        if (!(error <= reltol * scale)) {
            std::snprintf(text, sizeof text, " error %.3g > %.3g;", error, reltol * scale);
            failed += text;
        }
        if (a.status != GCHI2_OK) {
            failed += " status unmet;";
            ++worst.unmet;
        }
        if (error / scale > worst.relative) {
            worst.relative = error / scale;
            worst.relative_at = r.name;
        }
        if (a.err / (reltol * scale) > worst.margin) {
            worst.margin = a.err / (reltol * scale);
            worst.margin_at = r.name;
        }
    }
    if (error > 0.0 && error / a.err > worst.ratio) {
        worst.ratio = error / a.err;
        worst.ratio_at = r.name;
    }
    if (!failed.empty()) {
        std::snprintf(text, sizeof text,
                      "%s %s (%s tail, log P %.17g, x = %.17g): %.17g, err %.3g:", r.name.c_str(),
                      form.name, r.upper ? "upper" : "lower", r.logP, r.x, a.p, a.err);
        failed = text + failed;
    }
    return failed;
}

}  // namespace

int main(int argc, char** argv)
{
    int passed = 0, failed = 0, shown = 0;
    int first = 1;
    if (argc > 2 && std::string(argv[1]) == "--reltol") {
        reltol = std::strtod(argv[2], nullptr);
        first = 3;
    }
    for (int i = first; i < argc; ++i) {
        const std::string path = argv[i];
        std::vector<gchi2refs::Reference> references;
        try {
            references = path.find("general") != std::string::npos
                             ? gchi2refs::read_general(path).references
                             : gchi2refs::read_exact(path);
        } catch (const std::exception& e) {
            std::printf("FAILED reading %s: %s\n", path.c_str(), e.what());
            ++failed;
            continue;
        }
        Worst worst[4];
        for (const gchi2refs::Reference& r : references) {
            bool ok = true;
            for (int f = 0; f < 4; ++f) {
                const std::string message = check(r, forms[f], worst[f]);
                if (!message.empty()) {
                    ok = false;
                    if (++shown <= 40) {
                        std::printf("FAILED %s\n", message.c_str());
                    }
                }
            }
            ok ? ++passed : ++failed;
        }
        std::printf("%s: %zu references\n", path.c_str(), references.size());
        for (int f = 0; f < 4; ++f) {
            std::printf("  %-10s worst error / tolerance scale %.3g (%s), worst error / err %.3g "
                        "(%s), largest err / tolerance %.3g (%s), %d unmet\n",
                        forms[f].name, worst[f].relative, worst[f].relative_at.c_str(),
                        worst[f].ratio, worst[f].ratio_at.c_str(), worst[f].margin,
                        worst[f].margin_at.c_str(), worst[f].unmet);
        }
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 && passed > 0 ? 0 : 1;
}
