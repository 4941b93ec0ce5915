function varargout = gchi2inv(varargin)
%GCHI2INV Generalized chi-square quantile, in either tail.
%   X = GCHI2INV(P, W, K, LAMBDA, S, M) returns, at every element of P, the
%   X at which P(Q <= X) = P for
%
%       Q = W(1)*chi2(K(1), LAMBDA(1)) + ... + W(n)*chi2(K(n), LAMBDA(n))
%           + S*Z + M,
%
%   the law of GCHI2CDF, with the same inputs and defaults. X has the size
%   of P, and the exact probability at every X meets
%
%       |P(Q <= X) - P| <= max(RelTol * P, AbsTol)
%
%   (RelTol 1e-12 and AbsTol 0 unless given), or else X is within one
%   double of the exact quantile, where the law is so steep that no double
%   meets the tolerance (for instance near the end of a support bounded at
%   M, or beside a large offset): X is then the one of the two doubles
%   about the quantile whose probability is the nearer to P in ratio.
%
%   X = GCHI2INV(P, W) is the quantile of QFCDF's Q: K = 1, LAMBDA = 0,
%   S = 0, M = 0. K, LAMBDA, S and M may be left out from the end, or given
%   as [] to take their defaults.
%
%   X = GCHI2INV(..., 'upper') returns the X at which P(Q > X) = P, to the
%   same relative accuracy of the upper tail: GCHI2INV(1e-300, 1, 'upper')
%   is the 1e-300 upper point of chi2(1), 1373.87263122.
%
%   X = GCHI2INV(..., 'log') takes P as log(P) (natural logarithm), so that
%   tails below the smallest double can be asked: GCHI2INV(log(10)*-400, 1,
%   'upper', 'log') is the 1e-400 upper point of chi2(1). The tolerance is
%   still relative to P itself.
%
%   X = GCHI2INV(..., 'RelTol', R, 'AbsTol', A) sets the tolerances: R and
%   A in [0, 1), not both 0 (with 'log', R > 0; A does not apply).
%
%   [X, ERR] = GCHI2INV(...) also returns ERR, of P's size: an upper bound
%   on |P(X) - P| / P, P(X) the exact probability of the tail at the X
%   returned. It is never below the error made. Without ERR, a tolerance
%   missed anywhere (other than where no double can meet it) draws the
%   warning gchi2inv:accuracy, once per call.
%
%   P = 0 and P = 1 give the ends of the support: in the lower tail, P = 0
%   gives M when S = 0 and no weight is negative, else -Inf, and P = 1
%   gives M when S = 0 and no weight is positive, else Inf; with 'upper'
%   the other way round. A point mass (no weight and S = 0) gives M for
%   every P. P outside [0, 1] (log P > 0 with 'log') and NaN give NaN.
%   In the lower tail of a law bounded at M with fewer than about 1.2
%   degrees of freedom in all, the smallest P reached at a double above M
%   can exceed 1e-300 (P(chi2(1) <= 4.9e-324) is 1.8e-162); a P below it
%   gives that double, and ERR says how far its probability is from P.
%
%   Inputs (full real double arrays):
%     P       The probabilities (or their logs with 'log'): an array of any
%             size.
%     W       The weights: a vector (row or column) of n finite values, or
%             [] for none. Zero weights are dropped.
%     K       Degrees of freedom: a scalar (for every term) or n values,
%             each positive and at most 1e280. Default 1.
%     LAMBDA  Non-centralities: a scalar or n values, each from 0 to 1e280.
%             Default 0.
%     S       The scale of the normal term: a finite scalar >= 0. Default 0.
%     M       The offset: a finite scalar. Default 0.
%
%   Method: Halley's iteration on log GCHI2CDF with GCHI2PDF and the
%   density's slope, started from the saddle-point (Lugannani-Rice)
%   approximation and kept in a bracket whose ends are checked (one by
%   Chernoff's bound); doc/gchi2inv.md in this folder gives the mathematics
%   and the error analysis.
%
%   Errors (identifiers):
%     gchi2inv:nargin          Fewer than two inputs.
%     gchi2inv:nargout         More than two outputs asked for.
%     gchi2inv:notDouble       An input is not a full double array (single,
%                              integer, logical, char, cell, struct, sparse).
%     gchi2inv:complex         An input is complex.
%     gchi2inv:notVector       W, K or LAMBDA is a matrix.
%     gchi2inv:lengthMismatch  K or LAMBDA is neither a scalar nor of W's
%                              length.
%     gchi2inv:notScalar       S or M is not a scalar.
%     gchi2inv:notFinite       A weight or parameter is NaN or Inf.
%     gchi2inv:degreesOfFreedom  An element of K is 0 or negative, or above
%                              1e280.
%     gchi2inv:nonCentrality   An element of LAMBDA is negative, or above
%                              1e280.
%     gchi2inv:scale           S is negative.
%     gchi2inv:tolerance       RelTol or AbsTol out of range.
%     gchi2inv:option          An unknown option, or 'RelTol'/'AbsTol'
%                              without its value.
%     gchi2inv:tooManyTerms    W has more than 2147483647 elements.
%     gchi2inv:outOfMemory     No memory for the work array or the output.
%     gchi2inv:noMex           No compiled gchi2inv for this MATLAB or Octave.
%   Warning: gchi2inv:accuracy (see ERR above).
%
%   Examples:
%     x = gchi2inv(0.95, 1)                 % 3.84145882069412, chi2(1)'s 95% point
%     x = gchi2inv([0.05 0.5], [6 3 1])     % two quantiles in one call
%     [x, err] = gchi2inv(-921.03, 1, 'upper', 'log')   % P(chi2(1) > x) = 1e-400
%
%     % A detection threshold: an energy detector whose noise covariance has
%     % the eigenvalues 1, 0.8, 0.5 and 0.2 raises a false alarm with
%     % probability 1e-6 above
%     t = gchi2inv(1e-6, [1 0.8 0.5 0.2], 'upper')   % 26.6163801090985
%
%     % The 5% critical value of the Durbin-Watson statistic d for a
%     % regression on an intercept and a trend, 20 observations:
%     % P(d <= c) = P(sum_j (nu_j - c) Z_j^2 <= 0), the nu_j the non-zero
%     % eigenvalues of M*A*M (A the differencing matrix of d, M the residual
%     % projection). The weights move with c, so c is a root of gchi2cdf
%     % in c, not a gchi2inv call:
%     n = 20; X = [ones(n, 1), (1:n)'];
%     D = diff(eye(n)); A = D' * D;
%     M = eye(n) - X / (X' * X) * X';
%     nu = sort(eig((M * A * M + (M * A * M)') / 2)); nu = nu(3:end);
%     c = fzero(@(c) gchi2cdf(0, nu - c) - 0.05, [nu(1), nu(end)])  % 1.41036
%
%   See also GCHI2CDF, GCHI2PDF.

% The compiled gchi2inv (gchi2inv.mexw64, gchi2inv.mexw32 or gchi2inv.mex) is found
% before this file when it is on the path; this code runs only when it is missing.
error('gchi2inv:noMex', ['no compiled gchi2inv for this host: gchi2inv.%s must be ' ...
      'beside gchi2inv.m (the release ships gchi2inv.mexw64, gchi2inv.mexw32 and ' ...
      'gchi2inv.mex).'], mexext);
