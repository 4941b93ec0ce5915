function varargout = gchi2cdf(varargin)
%GCHI2CDF Generalized chi-square distribution function, in either tail.
%   P = GCHI2CDF(X, W, K, LAMBDA, S, M) returns P(Q <= X) at every element
%   of X for
%
%       Q = W(1)*chi2(K(1), LAMBDA(1)) + ... + W(n)*chi2(K(n), LAMBDA(n))
%           + S*Z + M,
%
%   a weighted sum of independent non-central chi-square variables, with
%   K(j) > 0 degrees of freedom (not necessarily whole) and non-centrality
%   LAMBDA(j) >= 0 each, plus an independent normal term S*Z (Z standard
%   normal, S >= 0) and an offset M. The weights W are real, of either
%   sign. P has the size of X, and every element meets
%
%       |P - P(Q <= X)| <= max(RelTol * P(Q <= X), AbsTol)
%
%   (RelTol 1e-12 and AbsTol 0 unless given): a relative accuracy in both
%   tails, from P = 1 down to 2.2e-308, the smallest normal double. P is
%   always in [0, 1].
%
%   Note: LAMBDA here is the non-centrality of each term. In QFCDF the
%   input LAMBDA holds the weights; here the weights are W. W may be a row
%   or a column: every element is a weight (QFCDF reads only the first
%   element of a row).
%
%   P = GCHI2CDF(X, W) is the law of QFCDF's Q: K = 1, LAMBDA = 0, S = 0,
%   M = 0. K, LAMBDA, S and M may be left out from the end, or given as []
%   to take their defaults (1, 0, 0 and 0).
%
%   P = GCHI2CDF(..., 'upper') returns P(Q > X), to the same relative
%   accuracy: the upper tail is computed as it is, not as 1 - P(Q <= X),
%   so P(Q > X) = 1e-200 comes with all its digits.
%
%   P = GCHI2CDF(..., 'log') returns log(P(Q <= X)) (natural logarithm),
%   or log(P(Q > X)) with 'upper', so that tails below the smallest double
%   can be asked: GCHI2CDF(3000, 1, 'upper', 'log') is about -1504.23
%   (P(chi2(1) > 3000) is about 1e-653). Its accuracy is
%   |log P - log P(Q <= X)| <= RelTol * max(1, |log P(Q <= X)|).
%
%   P = GCHI2CDF(..., 'RelTol', R, 'AbsTol', A) sets the tolerances: R and
%   A in [0, 1), not both 0 (with 'log', R > 0; A does not apply).
%
%   [P, ERR] = GCHI2CDF(...) also returns ERR, of X's size: an upper bound
%   on |P - P(Q <= X)| (on the error of log P with 'log'). Where the
%   tolerance cannot be met in double precision, ERR says how far it was
%   met; it never claims more than was reached. Without ERR, a tolerance
%   missed anywhere draws the warning gchi2cdf:accuracy, once per call.
%   A law whose scales lie too far apart for double precision at once
%   (weights, S and X - M hundreds of decades apart, as 1e300 and 1e-300)
%   gives P = 0.5 with ERR = 0.5 (log P = log 0.5 with ERR = Inf), the
%   tolerance unmet: P is never NaN but for a NaN X.
%
%   Inputs (full real double arrays):
%     X       The points: an array of any size. NaN gives NaN; -Inf and Inf
%             give 0 and 1.
%     W       The weights: a vector (row or column) of n finite values, or
%             [] for none. Zero weights are dropped.
%     K       Degrees of freedom: a scalar (for every term) or n values,
%             each positive and at most 1e280. Default 1.
%     LAMBDA  Non-centralities: a scalar or n values, each from 0 to 1e280.
%             Default 0.
%     S       The scale of the normal term: a finite scalar >= 0. Default 0.
%     M       The offset: a finite scalar. Default 0.
%
%   Degenerate laws are exact: with no weight and S = 0, Q = M, and P is
%   0 below M and 1 from M on; with every weight positive and S = 0,
%   P(Q <= X) = 0 for X < M (and likewise above M when every weight is
%   negative).
%
%   Method: the inversion integral of the characteristic function on a
%   contour through the saddle point, where the integrand has the size of
%   the tail itself, so nothing cancels; doc/gchi2cdf.md in this folder
%   gives the mathematics and the error analysis.
%
%   Errors (identifiers):
%     gchi2cdf:nargin          Fewer than two inputs.
%     gchi2cdf:nargout         More than two outputs asked for.
%     gchi2cdf:notDouble       An input is not a full double array (single,
%                              integer, logical, char, cell, struct, sparse).
%     gchi2cdf:complex         An input is complex.
%     gchi2cdf:notVector       W, K or LAMBDA is a matrix.
%     gchi2cdf:lengthMismatch  K or LAMBDA is neither a scalar nor of W's
%                              length.
%     gchi2cdf:notScalar       S or M is not a scalar.
%     gchi2cdf:notFinite       A weight or parameter is NaN or Inf.
%     gchi2cdf:degreesOfFreedom  An element of K is 0 or negative, or above
%                              1e280.
%     gchi2cdf:nonCentrality   An element of LAMBDA is negative, or above
%                              1e280.
%     gchi2cdf:scale           S is negative.
%     gchi2cdf:tolerance       RelTol or AbsTol out of range.
%     gchi2cdf:option          An unknown option, or 'RelTol'/'AbsTol'
%                              without its value.
%     gchi2cdf:tooManyTerms    W has more than 2147483647 elements.
%     gchi2cdf:outOfMemory     No memory for the work array or the output.
%     gchi2cdf:noMex           No compiled gchi2cdf for this MATLAB or Octave.
%   Warning: gchi2cdf:accuracy (see ERR above).
%
%   Examples:
%     p = gchi2cdf(3.84, 1)                 % P(chi2(1) <= 3.84) = 0.94996
%     q = gchi2cdf(400, [6 3 1], 'upper')   % 5.0261e-16, all digits right
%     p = gchi2cdf(10, [1 2], [1 4], [1 1]) % 0.46700105047011
%     p = gchi2cdf(2, 1, 1, 0, 3)           % chi2(1) + 3*Z at 2
%     [p, err] = gchi2cdf(linspace(0, 20, 5), [6 3 1])
%
%   See also QFCDF.

% The compiled gchi2cdf (gchi2cdf.mexw64, gchi2cdf.mexw32 or gchi2cdf.mex) is found
% before this file when it is on the path; this code runs only when it is missing.
error('gchi2cdf:noMex', ['no compiled gchi2cdf for this host: gchi2cdf.%s must be ' ...
      'beside gchi2cdf.m (the release ships gchi2cdf.mexw64, gchi2cdf.mexw32 and ' ...
      'gchi2cdf.mex).'], mexext);
