% qfcdf: quadratic forms in normal variables
% Version 1.1.0 22-Dec-2026
%
% Functions
%   qfcdf       - Distribution function of a quadratic form in normal variables.
%   qfcdfparams - Step and node count of qfcdf for a wanted absolute error.
%   gchi2cdf    - Generalized chi-square distribution function, in either tail.
%   gchi2pdf    - Generalized chi-square density.
%   gchi2inv    - Generalized chi-square quantile, in either tail.
%
% p = qfcdf(x, lambda, h, N) returns P(Q <= x) for Q = lambda(1)*Z1^2 + ...
% + lambda(m)*Zm^2 in independent standard normal variables Z1 ... Zm.
% The weights lambda are a column: a row [a b c] is the single weight a (pass
% lambda(:) for three). [h, N] = qfcdfparams(x, lambda, tol) chooses h and N
% for an absolute error of at most tol:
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
% f = gchi2pdf(x, w, k, lambda, s, m) is its density, to the same relative
% accuracy ('log' for log f), and x = gchi2inv(p, w, k, lambda, s, m) its
% quantile ('upper' for P(Q > x) = p, 'log' for p given as log p):
%
%   t = gchi2inv(1e-6, [1 0.8 0.5 0.2], 'upper');   % 26.6164, P(Q > t) = 1e-6
%
% doc/accuracy.md in this folder derives qfcdf's error bounds; doc/gchi2cdf.md,
% doc/gchi2pdf.md and doc/gchi2inv.md give the gchi2 functions' methods and
% their error analyses.
