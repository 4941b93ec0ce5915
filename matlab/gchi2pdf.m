function varargout = gchi2pdf(varargin)
%GCHI2PDF Generalized chi-square density.
%   F = GCHI2PDF(X, W, K, LAMBDA, S, M) returns the density of
%
%       Q = W(1)*chi2(K(1), LAMBDA(1)) + ... + W(n)*chi2(K(n), LAMBDA(n))
%           + S*Z + M
%
%   at every element of X: the same law, inputs and defaults as GCHI2CDF
%   (independent non-central chi-square variables with K(j) > 0 degrees of
%   freedom and non-centrality LAMBDA(j) >= 0, real weights W of either
%   sign, a normal term S*Z with S >= 0, an offset M). F has the size of X,
%   and every element meets
%
%       |F - f(X)| <= max(RelTol * f(X), AbsTol)
%
%   (RelTol 1e-12 and AbsTol 0 unless given), f the exact density: a
%   relative accuracy in the tails too, down to 2.2e-308.
%
%   F = GCHI2PDF(X, W) is the density of QFCDF's Q: K = 1, LAMBDA = 0,
%   S = 0, M = 0. K, LAMBDA, S and M may be left out from the end, or given
%   as [] to take their defaults.
%
%   F = GCHI2PDF(..., 'log') returns log(f(X)), so that densities below
%   the smallest double can be asked: GCHI2PDF(3000, 1, 'log') is about
%   -1504.92. Its accuracy is |log F - log f(X)| <= RelTol * max(1,
%   |log f(X)|).
%
%   F = GCHI2PDF(..., 'RelTol', R, 'AbsTol', A) sets the tolerances: R and
%   A in [0, 1), not both 0 (with 'log', R > 0; A does not apply).
%
%   [F, ERR] = GCHI2PDF(...) also returns ERR, of X's size: an upper bound
%   on |F - f(X)| (on the error of log F with 'log'). Where the tolerance
%   cannot be met in double precision, ERR says how far it was met.
%   Without ERR, a tolerance missed anywhere draws the warning
%   gchi2pdf:accuracy, once per call.
%
%   Where the density is infinite, F is Inf: at X = M when S = 0 and the
%   degrees of freedom add up to less than 2 (a single chi2(1) term, for
%   instance), or to at most 2 with weights of both signs. With weights of
%   one sign, S = 0 and exactly 2 degrees of freedom, F at X = M is the
%   limit from inside the support (GCHI2PDF(0, 1, 2) is 0.5). Where there
%   is no density, F is NaN: for a point mass (no weight, or only zero
%   weights, and S = 0), at every X. Outside the support F is 0; X = -Inf
%   and Inf give 0 and NaN gives NaN.
%
%   Inputs (full real double arrays):
%     X       The points: an array of any size.
%     W       The weights: a vector (row or column) of n finite values, or
%             [] for none. Zero weights are dropped.
%     K       Degrees of freedom: a scalar (for every term) or n values,
%             each positive and at most 1e280. Default 1.
%     LAMBDA  Non-centralities: a scalar or n values, each from 0 to 1e280.
%             Default 0.
%     S       The scale of the normal term: a finite scalar >= 0. Default 0.
%     M       The offset: a finite scalar. Default 0.
%
%   Method: the inversion integral of the characteristic function without
%   the factor 1/z of the distribution function's, on a contour through the
%   saddle point; doc/gchi2pdf.md in this folder gives the mathematics and
%   the error analysis.
%
%   Errors (identifiers):
%     gchi2pdf:nargin          Fewer than two inputs.
%     gchi2pdf:nargout         More than two outputs asked for.
%     gchi2pdf:notDouble       An input is not a full double array (single,
%                              integer, logical, char, cell, struct, sparse).
%     gchi2pdf:complex         An input is complex.
%     gchi2pdf:notVector       W, K or LAMBDA is a matrix.
%     gchi2pdf:lengthMismatch  K or LAMBDA is neither a scalar nor of W's
%                              length.
%     gchi2pdf:notScalar       S or M is not a scalar.
%     gchi2pdf:notFinite       A weight or parameter is NaN or Inf.
%     gchi2pdf:degreesOfFreedom  An element of K is 0 or negative, or above
%                              1e280.
%     gchi2pdf:nonCentrality   An element of LAMBDA is negative, or above
%                              1e280.
%     gchi2pdf:scale           S is negative.
%     gchi2pdf:tolerance       RelTol or AbsTol out of range.
%     gchi2pdf:option          An unknown option ('upper' among them: the
%                              density has no tail), or 'RelTol'/'AbsTol'
%                              without its value.
%     gchi2pdf:tooManyTerms    W has more than 2147483647 elements.
%     gchi2pdf:outOfMemory     No memory for the work array or the output.
%     gchi2pdf:noMex           No compiled gchi2pdf for this MATLAB or Octave.
%   Warning: gchi2pdf:accuracy (see ERR above).
%
%   Examples:
%     f = gchi2pdf(1, 1)                    % chi2(1) at 1: 0.24197072451914
%     f = gchi2pdf(1, [1 1 -1 -1])          % Laplace: exp(-1/2)/4 = 0.15163
%     f = gchi2pdf(0, 1)                    % Inf: chi2(1) at its end
%     l = gchi2pdf(3000, 1, 'log')          % -1504.92212231703
%     [f, err] = gchi2pdf(linspace(0, 20, 5), [6 3 1])
%
%   See also GCHI2CDF, GCHI2INV.

% The compiled gchi2pdf (gchi2pdf.mexw64, gchi2pdf.mexw32 or gchi2pdf.mex) is found
% before this file when it is on the path; this code runs only when it is missing.
error('gchi2pdf:noMex', ['no compiled gchi2pdf for this host: gchi2pdf.%s must be ' ...
      'beside gchi2pdf.m (the release ships gchi2pdf.mexw64, gchi2pdf.mexw32 and ' ...
      'gchi2pdf.mex).'], mexext);
