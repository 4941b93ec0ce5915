function varargout = qfcdf(varargin)
%QFCDF Distribution function of a quadratic form in normal variables.
%   P = QFCDF(X, LAMBDA, H, N) returns P(Q <= X) for
%
%       Q = LAMBDA(1)*Z1^2 + LAMBDA(2)*Z2^2 + ... + LAMBDA(M)*ZM^2,
%
%   where Z1 ... ZM are independent standard normal variables and the
%   weights LAMBDA are real, of either sign: a weighted sum of independent
%   chi-square variables with one degree of freedom each. P is computed by
%   Imhof's inversion of the characteristic function,
%
%       P(Q <= X) = 1/2 - (1/pi) * integral from 0 to Inf of
%                   sin(theta(v)) / (v * rho(v)) dv,
%       theta(v)  = sum(atan(LAMBDA*v))/2 - X*v/2,
%       rho(v)    = prod((1 + LAMBDA.^2*v^2).^(1/4)),
%
%   with the midpoint rule of step 2*H over N+1 nodes, v = H, 3*H, 5*H, ...
%   The arithmetic is IEEE double precision in a fixed order, with the
%   library's own sine, arctangent and fourth root, so the same inputs give
%   the same bits in every build, on Windows, Linux and in Octave.
%
%   Inputs (full double arrays; complex inputs are read by their real parts):
%     X       The point. Only its first element is used. X = Inf, -Inf or
%             NaN gives P = NaN.
%     LAMBDA  The weights, a column vector: a row vector [a b c] counts as
%             the single weight a, for only the first column is read (pass
%             lambda(:) for three weights). The number of weights M is the
%             number of rows. An array with no rows ([] or zeros(0,1))
%             means no weights, Q = 0. A weight of NaN gives P = NaN; a
%             weight of Inf or -Inf gives P = 0.5 exactly (its factor of
%             rho is infinite at every node, so every term is 0).
%     H       Half the integration step. Only its first element is used.
%             H = 0 gives exactly 0.5; a negative H mirrors the result
%             about 0.5; H = Inf, -Inf or NaN gives P = NaN.
%     N       The index of the last node, counting from 0: the sum has N+1
%             nodes. N is rounded to the nearest whole number, halves away
%             from zero. A rounded N below 0 or of 2147483647 and more,
%             and N = NaN, Inf or -Inf, give no nodes and P = 0.5 exactly.
%   Inputs after the fourth are ignored.
%
%   Output:
%     P       A real double scalar, P(Q <= X) to the accuracy that H and N
%             allow (see below). P is returned even when no output is
%             asked for (ANS). P is a sum, not a probability: it may lie
%             outside [0, 1] by up to its error. The error is absolute, so
%             a tail probability far below it is lost in it: for a tail of
%             1e-12, choose H and N for an error well below 1e-12. The
%             rounding of the sum sets a floor to that error, which grows
%             with the number of weights (about 5e-10 for one weight,
%             1.5e-13 for ten, 8e-13 for a thousand, 1.7e-8 for a million;
%             help qfcdfparams says why).
%
%   Errors:
%     qfcdf:nargin          Fewer than four inputs.
%     qfcdf:notDouble       An input is not a full double array: single,
%                           integer, logical, char, cell, struct or sparse.
%     qfcdf:empty           X, H or N is empty, or LAMBDA has rows but no
%                           columns, such as zeros(3, 0).
%     qfcdf:tooManyWeights  LAMBDA has more than 2147483647 rows.
%     qfcdf:outOfMemory     No memory for the work array of M doubles.
%     qfcdf:noMex           This file ran instead of the MEX file: no qfcdf
%                           MEX file for this host is on the path (the
%                           message names the one it needs).
%
%   Examples:
%     p = qfcdf(3.84, 1, 0.1, 499)          % p = 0.9501
%       One weight: chi-square with one degree of freedom, whose exact
%       value at 3.84 is 0.9500; qfcdf(3.84, 1, 0.1, 4999) gives 0.9500.
%     p = qfcdf(2, [1; 1], 0.1, 499)        % p = 0.6321
%       Two weights 1: chi-square with two degrees of freedom, an
%       exponential of mean 2; exact: 1 - exp(-1) = 0.6321.
%     p = qfcdf(1, [1; 1; -1; -1], 0.1, 499)  % p = 0.6967
%       The difference of two such exponentials, a Laplace variable;
%       exact: 1 - exp(-1/2)/2 = 0.6967.
%
%   Choosing H and N:
%   [H, N] = QFCDFPARAMS(X, LAMBDA, E) chooses them for an absolute error E
%   in one call, with as few nodes as its bounds allow. By hand:
%   two approximations separate P from P(Q <= X): aliasing, set by H, and
%   truncation, set by N. For a wanted absolute error E, give E/2 to each.
%   - Aliasing. The sum of step 2*H inverts the distribution of Q folded
%     with copies of itself shifted by L = 2*pi/H, of alternating sign:
%         P = P(Q <= X) + [P(Q > X + L) - P(Q <= X - L)]
%                       - [P(Q > X + 2*L) - P(Q <= X - 2*L)] + ...
%     (with N infinite), so the mass of Q farther than L from X is what it
%     gets wrong. With t = log(2/E), and a, s and c the sum, the square
%     root of the sum of squares and the largest of the positive weights,
%     Q exceeds R+ = a + 2*s*sqrt(t) + 2*c*t with probability below E/2;
%     R- is the same over the magnitudes of the negative weights (0 when
%     there are none). Take
%         H = 2*pi / max(R+ - X, R- + X),
%     and no more than pi/abs(X), so that the node phases H*X keep turning.
%   - Truncation. The sum stops at v = U = 2*H*(N+1). With K the number of
%     nonzero weights and G the square root of the product of their
%     magnitudes, the part left out is at most
%         E1 = 2 / (pi * K * G * U^(K/2)),
%     and, as sin(theta) oscillates unless X*H is near 0, at most
%         E2 = 2 / (pi * (N+1) * rho(U) * abs(sin(H*X/2)))
%     with rho as above, once U >= sum(1./abs(LAMBDA))/2 over the nonzero
%     weights (the factor 2 covers the drift of theta's phase until then).
%     Take N just large enough that min(E1, E2) <= E/2.
%     E1 falls slowly for one or two weights; E2 falls like N^(-1-K/2).
%     The time grows in proportion to N*M.
%   For one weight 1 at X = 3.84 and E = 1e-6: t = 14.5, R+ = 37.6, R- = 0,
%   H = 2*pi/(37.6 - 3.84) = 0.186; N = 32929 makes E2 = 5e-7, and
%   qfcdf(3.84, 1, 0.186, 32929) is 4.7e-8 below the exact 0.9499565. With the
%   first example's H = 0.1 and N = 499, E2 is 7e-4 and the error 1.5e-4.
%   The derivation, tables and a plot are in doc/accuracy.md in this
%   folder.
%
%   See also QFCDFPARAMS.

% The help above is all of this file that the host shows; the function itself is the MEX
% file qfcdf.mexw64, qfcdf.mexw32 or qfcdf.mex beside it, which MATLAB and Octave call in its
% place. This code runs only where none of them is found for the host.
error('qfcdf:noMex', ...
      ['qfcdf.m ran instead of the MEX file qfcdf.%s that this host needs, which is not ' ...
       'on the path. The release holds qfcdf.mexw64 and qfcdf.mexw32 (MATLAB on 64-bit ' ...
       'and 32-bit Windows) and qfcdf.mex (GNU Octave, for the version and platform in ' ...
       'the archive''s name); for another host, build it from the sources.'], mexext());
end
