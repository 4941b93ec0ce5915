/*
 * Turns the raw argument array of a gchi2 function into a checked Gchi2Inputs, or raises an error
 * under that function's name. GCHI2READINPUTS first finds where the positional inputs end, then
 * reads the points, the weights, the per-term parameters, the two scalars and finally the options.
 * The weights come before k and lambda because their count m decides which lengths those may have.
 * The helpers check the class of an input before touching its data, and rely on MEXERROR not
 * returning. The vectors are not copied: the struct keeps pointers to the callers' data or to the
 * defaults below.
 */
#include "gchi2inputs.h"

#include <cstdint>
#include <cstring>

#include "gchi2cdf.h"
#include "inputs.h"

namespace {

// The defaults of k and lambda, applied to every term.
const double one_degree = 1.0;
// Both defaults have static storage because Gchi2Inputs keeps their addresses after the reading is
// done; a local would leave k or lambda dangling.
const double no_noncentrality = 0.0;

// Indexed from 0 like prhs. Entry 0 is null because the caller supplies the name of input 1, so
// the helpers that look names up here must not be called with index 0.
const char* const input_names[6] = {nullptr, "w", "k", "lambda", "s", "offset"};

// Room for a value in a message (MEXVALUE).
const std::int32_t value_room = 32;

// v - v is 0 for every finite v but NaN for an infinity or a NaN, and NaN compares unequal to 0.
bool finite(double v) { return v - v == 0.0; }

// A positional input left out, or given as [], takes its default: index counts from 0,
// positional is the number of positional inputs given.
bool absent(const std::int32_t* positional, mxArray** prhs, std::int32_t index)
{
    // The index test must come first: past the positional inputs, prhs[index] is an option or does
    // not exist. Only an empty double counts as absent; an empty array of another class goes on to
    // the class check and is refused there.
    return index >= *positional ||
           (MXISDOUBLE(&prhs[index]) == 1 && MEXELEMENTS(&prhs[index]) == 0);
}

// Input index + 1 as a checked vector of double elements: its data and count.
const double* vector(const char* function, mxArray** prhs, std::int32_t index, MXSIZE* count)
{
    const std::int32_t position = index + 1;
    const char* const name = input_names[index];
    mxArray* const* input = &prhs[index];
    MEXREQUIREDOUBLE(function, &position, name, input);
    const MXSIZE rows = MXGETM(input);
    const MXSIZE columns = MXGETN(input);
    // An empty array passes whatever its shape, with count 0: 0 by 3 is accepted, 2 by 3 is
    // refused.
    if (rows != 1 && columns != 1 && rows * columns != 0) {
        char dims[64];
        const std::int32_t room = sizeof dims;
        MEXDIMENSIONS(dims, &room, input);
        MEXERROR(function, "notVector",
                 "input %d (%s) is a %s array; it must be a vector (a row or a column).",
                 static_cast<int>(position), name, dims);
    }
    *count = rows * columns;
    return MXGETPR(input);
}

// Input index + 1 as a checked finite scalar: an array of any other size, a matrix too, is
// not a scalar.
double scalar(const char* function, mxArray** prhs, std::int32_t index)
{
    const std::int32_t position = index + 1;
    mxArray* const* input = &prhs[index];
    MEXREQUIREDOUBLE(function, &position, input_names[index], input);
    const MXSIZE count = MEXELEMENTS(input);
    const double* data = MXGETPR(input);
    // Must precede the first read of data[0], which an array without elements does not have.
    if (count != 1) {
        MEXERROR(function, "notScalar", "input %d (%s) has %.17g elements; it must be a scalar.",
                 static_cast<int>(index + 1), input_names[index], static_cast<double>(count));
    }
    if (!finite(data[0])) {
        char shown[32];
        MEXVALUE(shown, &value_room, &data[0]);
        MEXERROR(function, "notFinite", "input %d (%s) is %s; it must be finite.",
                 static_cast<int>(index + 1), input_names[index], shown);
    }
    return data[0];
}

// The elements of a parameter vector: finite, at least (or above) the bound, and, with a
// rule, at most GCHI2_PARAMETER_MOST.
void check_elements(const char* function, std::int32_t index, const double* data, MXSIZE count,
                    const char* rule_id, double bound, bool strictly, const char* rule)
{
    for (MXSIZE i = 0; i < count; ++i) {
        const double v = data[i];
        // The comparisons are negated so that NaN counts as broken. With bound 0, an element 0 is
        // refused when strictly is true (k) and accepted when it is false (lambda). A null rule_id
        // leaves only the finiteness test, as for the weights, which may be negative or 0.
        const bool broken = rule_id != nullptr &&
                            ((strictly ? !(v > bound) : !(v >= bound)) || v > GCHI2_PARAMETER_MOST);
        if (!finite(v) || broken) {
            char shown[32];
            MEXVALUE(shown, &value_room, &data[i]);
            // Infinities and NaN are reported as notFinite even where they break the rule too.
            MEXERROR(function, finite(v) ? rule_id : "notFinite",
                     "input %d (%s) has element %.17g equal to %s; %s.",
                     static_cast<int>(index + 1), input_names[index], static_cast<double>(i + 1),
                     shown, finite(v) ? rule : "every element must be finite");
        }
    }
}

// k or lambda: its data and count (1 or m), or the default.
const double* per_term(const char* function, const std::int32_t* positional, mxArray** prhs,
                       std::int32_t index, MXSIZE m, const double* fallback, std::int32_t* count)
{
    if (absent(positional, prhs, index)) {
        *count = 1;
        return fallback;
    }
    MXSIZE elements = 0;
    const double* data = vector(function, prhs, index, &elements);
    // An empty input has already taken the default, so elements is at least 1 here. Passing this
    // test also makes the narrowing below exact, since the caller has limited m to INT32_MAX.
    if (elements != 1 && elements != m) {
        MEXERROR(function, "lengthMismatch",
                 "input %d (%s) has %.17g elements and w has %.17g; %s must be a scalar or have "
                 "one element per weight.",
                 static_cast<int>(index + 1), input_names[index], static_cast<double>(elements),
                 static_cast<double>(m), input_names[index]);
    }
    *count = static_cast<std::int32_t>(elements);
    return data;
}

// The value after the option 'RelTol' or 'AbsTol' at index.
double tolerance(const char* function, const std::int32_t* nrhs, mxArray** prhs,
                 std::int32_t index, const char* option)
{
    // The option may be the last input, and then prhs[index + 1] lies past the end.
    if (index + 1 >= *nrhs) {
        MEXERROR(function, "option", "the option '%s' (input %d) must be followed by its value.",
                 option, static_cast<int>(index + 1));
    }
    mxArray* const* input = &prhs[index + 1];
    const std::int32_t position = index + 2;
    MEXREQUIREDOUBLE(function, &position, option, input);
    const double* value = MXGETPR(input);
    // The count is tested first so that value[0] is read only from a scalar. The negated range
    // also refuses NaN; 0 is accepted, 1 is not.
    if (MEXELEMENTS(input) != 1 || !(value[0] >= 0.0 && value[0] < 1.0)) {
        if (MEXELEMENTS(input) != 1) {
            MEXERROR(function, "tolerance", "%s (input %d) has %.17g elements; it must be a "
                     "scalar in [0, 1).", option, static_cast<int>(position),
                     static_cast<double>(MEXELEMENTS(input)));
        }
        char shown[32];
        MEXVALUE(shown, &value_room, &value[0]);
        MEXERROR(function, "tolerance", "%s (input %d) is %s; it must be in [0, 1).", option,
                 static_cast<int>(position), shown);
    }
    return value[0];
}

}  // namespace

void GCHI2READINPUTS(Gchi2Inputs* inputs, const char* function, const char* firstname,
                     const std::int32_t* takes, const std::int32_t* nrhs, mxArray** prhs)
{
    if (*nrhs < 2) {
        MEXERROR(function, "nargin",
                 "at least two inputs (%s and the weights w) are needed; there %s %d.",
                 firstname, *nrhs == 1 ? "was" : "were", static_cast<int>(*nrhs));
    }

    // The positional inputs end at the first char input, or after the sixth.
    std::int32_t positional = 0;
    // For f(x, w, k, 'log') this stops at positional = 3, so lambda, s and offset take their
    // defaults and the options start at index 3. A seventh input is read as an option even when it
    // is numeric, and is refused as one.
    while (positional < *nrhs && positional < 6 && MXISCHAR(&prhs[positional]) != 1) {
        ++positional;
    }
    // At least two inputs exist here, so stopping short of 2 means that prhs[positional] is a char
    // array.
    if (positional < 2) {
        MEXERROR(function, "notDouble", "input %d (%s) is of class char; it must be a double "
                 "array.", static_cast<int>(positional + 1), positional == 0 ? firstname : "w");
    }

    const std::int32_t one = 1;
    // Only the class of input 1 is checked: its elements may be infinite or NaN, and its shape is
    // free.
    MEXREQUIREDOUBLE(function, &one, firstname, &prhs[0]);
    inputs->first = &prhs[0];
    inputs->points = MXGETPR(&prhs[0]);
    inputs->count = MEXELEMENTS(&prhs[0]);

    MXSIZE m = 0;
    inputs->w = vector(function, prhs, 1, &m);
    // Tested on the wide count, before the cast to 32 bits could change it.
    if (m > INT32_MAX) {
        MEXERROR(function, "tooManyTerms", "input 2 (w) has %.17g elements; at most 2147483647 "
                 "are allowed.", static_cast<double>(m));
    }
    inputs->m = static_cast<std::int32_t>(m);
    check_elements(function, 1, inputs->w, m, nullptr, 0.0, false, nullptr);

    inputs->k = per_term(function, &positional, prhs, 2, m, &one_degree, &inputs->kcount);
    check_elements(function, 2, inputs->k, inputs->kcount, "degreesOfFreedom", 0.0, true,
                   "degrees of freedom must be positive and at most 1e280");
    inputs->lambda =
        per_term(function, &positional, prhs, 3, m, &no_noncentrality, &inputs->lambdacount);
    check_elements(function, 3, inputs->lambda, inputs->lambdacount, "nonCentrality", 0.0, false,
                   "non-centralities must be from 0 to 1e280");
    inputs->s = absent(&positional, prhs, 4) ? 0.0 : scalar(function, prhs, 4);
    // scalar has already refused NaN and infinities, so the sign is all that is left to check.
    if (inputs->s < 0.0) {
        char shown[32];
        MEXVALUE(shown, &value_room, &inputs->s);
        MEXERROR(function, "scale", "input 5 (s) is %s; the normal term's scale must be at "
                 "least 0.", shown);
    }
    inputs->offset = absent(&positional, prhs, 5) ? 0.0 : scalar(function, prhs, 5);

    // The options.
    inputs->upper = 0;
    inputs->logarithm = 0;
    // With this default, giving AbsTol alone still leaves a positive RelTol.
    inputs->reltol = 1e-12;
    inputs->abstol = 0.0;
    const std::int32_t size = 16;
    for (std::int32_t i = positional; i < *nrhs; ++i) {
        char name[size];
        if (MEXOPTIONNAME(name, &size, &prhs[i]) != 1) {
            MEXERROR(function, "option", "input %d is %s%s where an option name was expected "
                     "(%s'RelTol' or 'AbsTol').", static_cast<int>(i + 1),
                     MXISCHAR(&prhs[i]) == 1 ? "a long text" : "of class ",
                     MXISCHAR(&prhs[i]) == 1 ? "" : MXGETCLASSNAME(&prhs[i]),
                     (*takes & GCHI2_TAKES_UPPER) != 0 ? "'upper', 'log', " : "'log', ");
        }
        // An option the function does not take falls through to the last branch and is reported
        // like an unknown name. A repeated option is no error; for a tolerance the last value
        // holds.
        if (std::strcmp(name, "upper") == 0 && (*takes & GCHI2_TAKES_UPPER) != 0) {
            inputs->upper = 1;
        } else if (std::strcmp(name, "log") == 0 && (*takes & GCHI2_TAKES_LOG) != 0) {
            inputs->logarithm = 1;
        } else if (std::strcmp(name, "reltol") == 0) {
            inputs->reltol = tolerance(function, nrhs, prhs, i, "RelTol");
            // Steps over the value just read; otherwise the loop would take it for an option name
            // and refuse it.
            ++i;
        } else if (std::strcmp(name, "abstol") == 0) {
            inputs->abstol = tolerance(function, nrhs, prhs, i, "AbsTol");
            ++i;
        } else {
            MEXERROR(function, "option", "input %d is '%s'; the options are %s'RelTol' and "
                     "'AbsTol'.", static_cast<int>(i + 1), name,
                     (*takes & GCHI2_TAKES_UPPER) != 0 ? "'upper', 'log', " : "'log', ");
        }
    }
    // Tested after the loop because the options come in any order. RelTol 0 with AbsTol 1e-8 is
    // accepted without 'log' but refused with it, where AbsTol cannot stand in for RelTol.
    if (inputs->logarithm != 0 ? inputs->reltol == 0.0
                               : inputs->reltol == 0.0 && inputs->abstol == 0.0) {
        MEXERROR(function, "tolerance", "%s", inputs->logarithm != 0
                     ? "RelTol is 0; with 'log' it must be positive."
                     : "RelTol and AbsTol are both 0; at least one must be positive.");
    }
}
