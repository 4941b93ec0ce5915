function [h, N, bound] = qfcdfparams(x, lambda, tol, varargin)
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
%   itself, which grows with N. It holds for any sin, atan and pow correct
%   to within one unit in the last place.
%
%   Inputs (full double arrays, read as QFCDF reads them: complex inputs
%   by their real parts; inputs after the third are ignored):
%     X       The point. Only its first element is used.
%     LAMBDA  The weights: the first column is read, as by QFCDF. Zero
%             weights change nothing.
%     TOL     The wanted absolute error, between 0 and 1. Only its first
%             element is used. Below about 2e-13 for ten weights (5e-10
%             for one weight, whose sums then need millions of nodes) the
%             rounding of the sum alone exceeds TOL.
%
%   Outputs:
%     H       Half the integration step, with at most 21 significant bits
%             so that QFCDF forms every node exactly.
%     N       The index of the last node: the sum has N+1 nodes.
%     BOUND   The bound on the error at this H and N; BOUND <= TOL.
%
%   Errors:
%     qfcdfparams:nargin        Fewer than three inputs.
%     qfcdfparams:notDouble     An input is not a full double array.
%     qfcdfparams:empty         An input is empty.
%     qfcdfparams:tol           TOL is not between 0 and 1.
%     qfcdfparams:notFinite     X or a weight is Inf or NaN.
%     qfcdfparams:noWeights     No weight is non-zero. Then Q = 0, and
%                               P(Q <= X) is 1 for X >= 0 and 0 for X < 0:
%                               no sum is needed, and none would give it
%                               (at X = 0 every sum gives 0.5).
%     qfcdfparams:tolTooSmall   The rounding of the sum exceeds TOL at every
%                               N; the message gives the smallest TOL that
%                               can be met.
%     qfcdfparams:tooManyNodes  N would pass 2147483646, QFCDF's largest;
%                               the message gives the nodes needed.
%
%   Examples:
%     [h, N, bound] = qfcdfparams(3.84, 1, 1e-6)
%       One weight: chi-square with one degree of freedom. h = 0.1880,
%       N = 8622 and bound = 1.0e-06; qfcdf(3.84, 1, h, N) is then
%       0.9499573, within 8.0e-7 of the exact 0.9499565.
%     [h, N] = qfcdfparams(5.5, (1:10)'/10, 1e-9);
%     p = qfcdf(5.5, (1:10)'/10, h, N)
%       Ten weights need few nodes: N = 186 here.
%
%   See also QFCDF.

  if nargin < 3
    error('qfcdfparams:nargin', ...
          'Three inputs are needed: [h, N, bound] = qfcdfparams(x, lambda, tol).');
  end
  names = {'x', 'lambda', 'tol'};
  inputs = {x, lambda, tol};
  for i = 1:3
    if ~isa(inputs{i}, 'double') || issparse(inputs{i})
      if issparse(inputs{i})
        kind = 'sparse';
      else
        kind = class(inputs{i});
      end
      error('qfcdfparams:notDouble', '%s must be a full double array, not %s.', ...
            names{i}, kind);
    end
    if isempty(inputs{i})
      error('qfcdfparams:empty', '%s is empty; it needs at least one element.', names{i});
    end
  end
  x = real(x(1));
  tol = real(tol(1));
  lambda = real(lambda(:, 1));

  if ~(tol > 0 && tol < 1)
    error('qfcdfparams:tol', 'tol must lie between 0 and 1 (exclusive), not %g.', tol);
  end
  if ~isfinite(x)
    error('qfcdfparams:notFinite', 'x must be finite, not %g.', x);
  end
  bad = find(~isfinite(lambda), 1);
  if ~isempty(bad)
    error('qfcdfparams:notFinite', 'Every weight must be finite; lambda(%d) is %g.', ...
          bad, lambda(bad));
  end
  w = lambda(lambda ~= 0);
  if isempty(w)
    error('qfcdfparams:noWeights', ...
          ['lambda has no non-zero weight, so Q = 0 and P(Q <= x) is exactly %d ' ...
           'at x = %g: use that value; no h and N give it.'], double(x >= 0), x);
  end

  q = weights(x, w);
  [h, N, bound, status] = search(q, tol);
  switch status
    case 4
      error('qfcdfparams:tolTooSmall', ...
            ['tol = %g is below what the rounding of the sum allows for these ' ...
             'weights: the smallest bound within reach is about %.2g; ask for a ' ...
             'tol of at least that.'], tol, bound);
    case 5
      error('qfcdfparams:tooManyNodes', ...
            ['tol = %g would need %.4g nodes (N = %.4g), more than qfcdf allows ' ...
             '(N at most 2147483646); ask for a larger tol.'], tol, N + 1, N);
  end
end

% The arithmetic below is that of QFCDFPARAMS in the qfcdf sources (params/), where each
% bound is stated above the code that computes it; docs/accuracy.md derives them.

function q = weights(x, w)
  q.x = x;
  q.w = w;
  q.count = numel(w);
  q.mean = sum(w);
  up = w(w > 0);
  down = -w(w < 0);
  q.top_up = 0;
  q.top_down = 0;
  if ~isempty(up), q.top_up = max(up); end
  if ~isempty(down), q.top_down = max(down); end
  q.up_sum = sum(up);
  q.down_sum = sum(down);
  q.magnitudes = abs(w);
  q.largest = max(q.magnitudes);
  q.reciprocals = sum(1 ./ abs(w));
  q.log_root = sum(0.5 * log(abs(w)));
  q.theta_inf = 0.25 * pi * (numel(up) - numel(down));
end

function [h, N, bound, status] = search(q, tol)
  most_nodes = 2147483647;
  h = NaN; N = NaN; bound = NaN;
  if q.x ~= 0
    cap = pi / abs(q.x);
  else
    cap = Inf;
  end
  t = log(2 / tol);
  reach_up = q.up_sum + 2 * sqrt(q.up_sum) * sqrt(q.top_up * t) + 2 * q.top_up * t;
  reach_down = q.down_sum + 2 * sqrt(q.down_sum) * sqrt(q.top_down * t) + 2 * q.top_down * t;
  step = min(2 * pi / max(reach_up - q.x, reach_down + q.x), cap);

  n_guess = 1;
  for i = 1:30
    [A, slope] = aliasing(q, step);
    if ~(A < tol)
      step = 0.5 * step;
      continue;
    end
    [n, beta_h] = truncation_nodes(q, step, tol - A, n_guess, 1e-2, false);
    n_guess = min(n, 1e300);
    move = 1;
    if A > 0
      r = beta_h / slope;
      target = tol * r / (1 + r);
      move = max(-1, min(1, (log(target) - log(A)) / slope));
    end
    next = min(step * exp(move), cap);
    done = abs(log(next) - log(step)) < 3e-2;
    step = next;
    if done
      break;
    end
  end

  [fraction, exponent] = log2(step);
  step = floor(fraction * 2^21) * 2^(exponent - 21);
  A = aliasing(q, step);
  n_start = Inf;
  if A < tol
    n_start = truncation_nodes(q, step, (tol - A) * (1 - 1e-9), n_guess, 1e-10, true);
  end
  if ~(n_start <= most_nodes) || ~(total(q, A, step, ceil(n_start)) <= tol)
    n_truncation = Inf;
    if A < tol
      n_truncation = truncation_nodes(q, step, tol - A, n_guess, 1e-10, false);
    end
    if n_truncation > most_nodes
      N = ceil(n_truncation) - 1;
      status = 5;
      return;
    end
    n_start = n_truncation;
  end
  n = nodes(q, A, step, tol, n_start);
  if n == 0
    bound = smallest_bound(q, A, step);
    status = 4;
    return;
  end
  h = step;
  N = n - 1;
  bound = total(q, A, step, n);
  status = 0;
end

function [K, K1, K2] = cumulants(w, s)
  r = w ./ (1 - 2 * s * w);
  K = -0.5 * sum(log1p(-2 * s * w));
  K1 = sum(r);
  K2 = 2 * sum(r .* r);
end

function [bound, s] = chernoff(q, side, y)
  if side > 0
    top = q.top_up;
  else
    top = q.top_down;
  end
  w = side * q.w;
  centre = side * q.mean;
  s = 0;
  if top == 0 && y >= 0
    bound = 0;
    return;
  end
  if ~(y > centre)
    bound = 1;
    return;
  end
  lo = 0;
  if top > 0
    hi = 0.5 / top;
    s = (1 - top / (y - (centre - top))) * hi;
  else
    hi = Inf;
    s = (centre / y - 1) / (2 * q.largest);
  end
  exponent = 0;
  s_best = 0;
  for i = 1:100
    [K, K1, K2] = cumulants(w, s);
    if K - s * y < exponent
      exponent = K - s * y;
      s_best = s;
    end
    f = K1 - y;
    if f > 0
      hi = s;
    else
      lo = s;
    end
    newton = f / K2;
    if abs(newton) <= 1e-12 * s
      break;
    end
    s = s - newton;
    if ~(s > lo && s < hi)
      if hi < Inf
        s = 0.5 * (lo + hi);
      else
        s = 2 * lo;
      end
    end
  end
  s = s_best;
  bound = exp(exponent);
end

function [A, slope] = aliasing(q, h)
  L = 2 * pi / h;
  [up, s_up] = chernoff(q, 1, q.x + L);
  [down, s_down] = chernoff(q, -1, L - q.x);
  if up >= down
    slope = s_up * L;
  else
    slope = s_down * L;
  end
  A = max(up, down);
end

% The truncation bound, as truncation in the C source; the phase factor inline.
function [T, beta_n, beta_h] = truncation(q, h, n)
  PI = 3.141592653589793;  % pi, without a function call per use
  m = q.count;
  phase = 0.5 * abs(q.x) * h;
  s = sin(phase);
  T = Inf;
  if s > 0
    V = 2 * h * (n + 0.5);
    a = q.magnitudes * V;
    b = min(a, 1 ./ a);
    log_rho = 0.25 * sum(2 * log(max(a, 1)) + log1p(b .* b));
    mu = sum(1 ./ (1 + 1 ./ (a .* a)));
    D = 0.5 * sum(atan(1 ./ a));
    a = exp(-log(n + 0.5) - log_rho);
    K = q.reciprocals;
    A2 = (1 + 0.5 * m) * (2 + 0.5 * m);
    A3 = K * (2 + 0.5 * m);
    A4 = 0.25 * K * K;
    Phi = (1 + 0.5 * m) / V + K / (2 * V * V) ...
          + 2 * (A2 / ((2 + 0.5 * mu) * V) + A3 / ((3 + 0.5 * mu) * V * V) ...
                 + A4 / ((4 + 0.5 * mu) * V * V * V));
    e2a = a * (1 + D) / s / PI;
    c = 1;
    eta = PI - abs(q.x) * h;
    if eta * n < PI
      if q.x > 0
        drift = eta;
      else
        drift = -eta;
      end
      margin = 1e-9 + 1e-14 * n + 1e-15 * m;
      lo = q.theta_inf - D + min(drift * n, 2 * drift * n) - margin;
      hi = q.theta_inf + D + max(drift * n, 2 * drift * n) + margin;
      if hi - lo < PI && ceil(lo / PI) * PI > hi
        c = max(abs(cos(lo)), abs(cos(hi)));
      end
    end
    e2b = (a * c / (2 * s) + 2 * h * a * Phi / (4 * s * s)) / PI;
    T = min(e2a, e2b);
    beta_n = 1 + 0.5 * mu;
    beta_h = 0.5 * mu + phase * cos(phase) / s;
    if T <= 2 / (PI * m * exp(log_rho))
      return;
    end
  end
  cut = 2 * h * n;
  a = q.magnitudes * cut;
  b = min(a, 1 ./ a);
  log_rho = 0.25 * sum(2 * log(max(a, 1)) + log1p(b .* b));
  mu = sum(1 ./ (1 + 1 ./ (a .* a)));
  if mu > 0
    e1_rho = 2 / (mu * exp(log_rho));
  else
    e1_rho = Inf;
  end
  e1_root = 2 * exp(-q.log_root - 0.5 * m * log(cut)) / m;
  e1 = min(e1_rho, e1_root) / PI;
  if e1 <= T
    T = e1;
    if e1_rho <= e1_root
      beta_n = 0.5 * mu;
    else
      beta_n = 0.5 * m;
    end
    beta_h = beta_n;
  end
end

function R = rounding(q, h, n)
  PI = 3.141592653589793;
  e = 2^-53;
  m = q.count;
  C = (PI / 8) * (m * m + m - 2) + m * (0.75 * PI + 1.5) + 5.75;
  angles = min(n, sqrt(2 * n / (h * q.largest)));
  first_order = (e / PI) * (2 * (n - 1) + C * (2 + log(2 * n - 1)) ...
                            + 2 * abs(q.x) * h * angles) ...
                + e * (0.5 + 2 * 2.9090159187094274 / PI) ...
                + 2.9090159187094274 * 1.2246467991473532e-16 / (PI * PI);
  products = (n + C) * e;
  if products < 0.5
    R = first_order / (1 - products) + 1e-70;
  else
    R = Inf;
  end
end

function b = total(q, A, h, n)
  b = (A + truncation(q, h, n) + rounding(q, h, n)) * (1 + 1e-10);
end

function [n, beta_h] = truncation_nodes(q, h, budget, guess, precision, rounded)
  lo = 0;
  hi = Inf;
  l = log(max(guess, 1));
  l_before = 0;
  f_before = 0;
  for i = 1:200
    n = exp(l);
    [T, beta_n, beta_h] = truncation(q, h, n);
    room = budget;
    if rounded
      room = budget - rounding(q, h, n);
    end
    if ~(room > 0)
      hi = l;
      l = 0.5 * (lo + hi);
      if hi - lo <= precision
        break;
      end
      continue;
    end
    f = log(T) - log(room);
    if f > 0
      lo = l;
    else
      if l == 0
        n = 1;
        return;
      end
      hi = l;
    end
    slope = -max(beta_n, 0.25);
    if i > 1 && l ~= l_before && (f - f_before) / (l - l_before) < 0
      slope = (f - f_before) / (l - l_before);
    end
    next = l - f / slope;
    if ~(next > lo && next < hi)
      if hi < Inf
        next = 0.5 * (lo + hi);
      else
        next = l + 2;
      end
    end
    done = abs(next - l) <= precision || next > 700;
    l_before = l;
    f_before = f;
    l = next;
    if done
      break;
    end
  end
  n = exp(l);
end

function n = nodes(q, A, h, tol, n_start)
  most_nodes = 2147483647;
  lo = max(ceil(n_start) - 1, 0);
  hi = min(ceil(n_start), most_nodes);
  if lo >= 1 && total(q, A, h, lo) <= tol
    hi = lo;
    lo = lo - 1;
    while lo >= 1 && total(q, A, h, lo) <= tol
      hi = lo;
      lo = lo - 1;
    end
    n = hi;
    return;
  end
  previous = Inf;
  factor = 1 + 1e-3;
  while true
    b = total(q, A, h, hi);
    if b <= tol
      break;
    end
    if b >= previous || hi >= most_nodes
      n = 0;
      return;
    end
    previous = b;
    lo = hi;
    hi = min(ceil(hi * factor), most_nodes);
    factor = 1 + 2 * (factor - 1);
  end
  while hi - lo > 1
    mid = floor(0.5 * (lo + hi));
    if total(q, A, h, mid) <= tol
      hi = mid;
    else
      lo = mid;
    end
  end
  n = hi;
end

function b = smallest_bound(q, A, h)
  g = 0.6180339887498949;
  a = 0;
  c_end = log(2147483647);
  c = c_end - g * (c_end - a);
  d = a + g * (c_end - a);
  fc = total(q, A, h, exp(c));
  fd = total(q, A, h, exp(d));
  for i = 1:60
    if fc < fd
      c_end = d;
      d = c;
      fd = fc;
      c = c_end - g * (c_end - a);
      fc = total(q, A, h, exp(c));
    else
      a = c;
      c = d;
      fc = fd;
      d = a + g * (c_end - a);
      fd = total(q, A, h, exp(d));
    end
  end
  b = min(fc, fd);
end
