function varargout = qfcdfparams(varargin)
%QFCDFPARAMS Step and node count of QFCDF for a wanted absolute error.
%   [H, N] = QFCDFPARAMS(X, LAMBDA, TOL) returns the H and N for which
%   QFCDF(X, LAMBDA, H, N) is within TOL of P(Q <= X), with as few nodes
%   as the error bounds allow:
%
%       [h, N] = qfcdfparams(x, lambda, 1e-8);
%       p = qfcdf(x, lambda, h, N);
%
%   [H, N, BOUND] = QFCDFPARAMS(X, LAMBDA, TOL) also returns BOUND, the
%   a-priori bound on |QFCDF(X, LAMBDA, H, N) - P(Q <= X)|, at most TOL.
%   It covers the three parts of the error: the aliasing of the step 2*H
%   (bounded by Chernoff's bound on the tails of Q), the part of the
%   integral past the last of the N+1 nodes, and the rounding of the sum
%   itself, node by node. H, N and BOUND are the same bits in every build.
%
%   Inputs (full double arrays, read as QFCDF reads them: complex inputs
%   by their real parts; inputs after the third are ignored):
%     X       The point. Only its first element is used; it must be
%             finite.
%     LAMBDA  The weights, a column vector: a row vector [a b c] is the
%             single weight a, as for QFCDF, and draws the warning
%             qfcdfparams:rowVector (use lambda(:) for three weights).
%             The first column is read; zero weights change nothing;
%             every weight must be finite.
%     TOL     The wanted absolute error, between 0 and 1 (NaN is
%             refused). Only its first element is used.
%
%   Outputs:
%     H       Half the integration step, with at most 21 significant bits
%             so that QFCDF forms every node exactly.
%     N       The index of the last node: the sum has N+1 nodes.
%     BOUND   The bound on the error at this H and N; BOUND <= TOL.
%
%   The error is absolute. P = QFCDF(X, LAMBDA, H, N) is a sum, not a
%   probability: it may lie outside [0, 1] by up to BOUND, and a small
%   tail probability is known only to within BOUND. For a tail of 1e-12
%   ask for a TOL well below 1e-12, if the floor below allows it:
%       [h, N] = qfcdfparams(25, ones(100, 1), 1e-6);
%       qfcdf(25, ones(100, 1), h, N)     % -3.3e-07; exactly 1.1e-15
%
%   The floor. TOL cannot be made arbitrarily small: the kernel's binary64
%   arithmetic rounds, and QFCDFPARAMS bounds that rounding too. For one
%   weight the floor is about 5e-10 (millions of nodes, each addition to
%   the sum rounding), for ten weights about 1.5e-13. With many weights
%   each node adds up m arctangents, and the rounding of their partial
%   sums, which reach m^2*lambda*v/2 at the node v, dominates; only the
%   nodes where rho(v) is small, v up to about 1/(lambda*sqrt(m)), carry
%   weight in the sum, so the floor grows like m^(3/2): about 8e-13 for a
%   thousand weights of 1, 2e-11 for 10^4, 5e-10 for 10^5 and 1.7e-8 for
%   10^6. Asked for less, QFCDFPARAMS raises qfcdfparams:tolTooSmall with
%   the smallest TOL it accepts for these weights, to two digits.
%
%   Errors:
%     qfcdfparams:nargin        Fewer than three inputs.
%     qfcdfparams:nargout       More than three outputs.
%     qfcdfparams:notDouble     An input is not a full double array.
%     qfcdfparams:empty         An input is empty.
%     qfcdfparams:tooManyWeights
%                               LAMBDA has more than 2147483647 rows.
%     qfcdfparams:tol           TOL is not between 0 and 1, or is NaN.
%     qfcdfparams:notFinite     X or a weight is Inf or NaN.
%     qfcdfparams:noWeights     No weight is non-zero. Then Q = 0, and
%                               P(Q <= X) is 1 for X >= 0 and 0 for X < 0:
%                               no sum is needed, and none would give it
%                               (at X = 0 every sum gives 0.5).
%     qfcdfparams:tolTooSmall   TOL is below the floor above; the message
%                               gives the smallest TOL that is accepted.
%     qfcdfparams:tooManyNodes  N would pass 2147483646, QFCDF's largest;
%                               the message gives the nodes needed.
%     qfcdfparams:noMex         This file ran instead of the MEX file: no
%                               qfcdfparams MEX file for this host is on
%                               the path (the message names the one it
%                               needs).
%
%   Examples:
%     [h, N, bound] = qfcdfparams(3.84, 1, 1e-6)
%       One weight: chi-square with one degree of freedom. h = 0.1859,
%       N = 8631 and bound = 1.0e-06; qfcdf(3.84, 1, h, N) is then
%       0.9499568, within 3.7e-7 of the exact 0.9499565.
%     [h, N] = qfcdfparams(5.5, (1:10)'/10, 1e-9);
%     p = qfcdf(5.5, (1:10)'/10, h, N)
%       Ten weights need few nodes: N = 190 here.
%
%   The derivation of each bound is in doc/accuracy.md in this folder.
%
%   See also QFCDF.

% The help above is all of this file that the host shows; the function itself is the MEX
% file qfcdfparams.mexw64, qfcdfparams.mexw32 or qfcdfparams.mex beside it, which MATLAB and
% Octave call in its place. This code runs only where none of them is found for the host.
error('qfcdfparams:noMex', ...
      ['qfcdfparams.m ran instead of the MEX file qfcdfparams.%s that this host needs, ' ...
       'which is not on the path. The release holds qfcdfparams.mexw64 and ' ...
       'qfcdfparams.mexw32 (MATLAB on 64-bit and 32-bit Windows) and qfcdfparams.mex ' ...
       '(GNU Octave, for the version and platform in the archive''s name); for another ' ...
       'host, build it from the sources.'], mexext());
end
