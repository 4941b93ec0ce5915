% qfcdf: quadratic forms in normal variables
% Version 1.1.0 22-Dec-2026
%
% Functions
%   qfcdf       - Distribution function of a quadratic form in normal variables.
%   qfcdfparams - Step and node count of qfcdf for a wanted absolute error.
%   gchi2cdf    - Generalized chi-square distribution function, in either tail.
%
% p = qfcdf(x, lambda, h, N) returns P(Q <= x) for Q = lambda(1)*Z1^2 + ...
% + lambda(m)*Zm^2 in independent standard normal variables Z1 ... Zm.
% [h, N] = qfcdfparams(x, lambda, tol) chooses h and N for an absolute error
% of at most tol:
%
%   [h, N] = qfcdfparams(x, lambda, 1e-8);
%   p = qfcdf(x, lambda, h, N);
%
% p = gchi2cdf(x, w, k, lambda, s, m) returns P(Q <= x) for the generalized
% chi-square law Q = sum of w(j)*chi2(k(j), lambda(j)) + s*Z + m, to a relative
% accuracy in either tail ('upper' for P(Q > x), 'log' for log P):
%
%   q = gchi2cdf(400, [6 3 1], 'upper');    % 5.0261e-16, every digit right
%
% doc/accuracy.md in this folder derives qfcdf's error bounds; doc/gchi2cdf.md
% gives gchi2cdf's method and its error analysis.
