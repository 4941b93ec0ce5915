function p = midpointsum (x, lambda, h, N)
  % p = midpointsum (x, lambda, h, N): the midpoint sum that qfcdf evaluates, written the
  % way an Octave or MATLAB user would write it, vectorised over nodes and weights.
  %
  %   P(Q <= x) ~ 1/2 - (1/pi) sum_k sin(theta_k) / ((k - 1/2) rho_k),   k = 1 .. N + 1,
  %   u_k = h (k - 1/2),  theta_k = 1/2 sum_j atan(2 u_k lambda_j) - u_k x,
  %   rho_k = prod_j (1 + (2 u_k lambda_j)^2)^(1/4).
  k = (1:N + 1)';
  u = h * (k - 0.5);
  t = (2 * u) * lambda(:)';            % one row per node, one column per weight
  theta = 0.5 * sum (atan (t), 2) - u * x;
  rho = prod (1 + t .^ 2, 2) .^ 0.25;
  p = 0.5 - sum (sin (theta) ./ ((k - 0.5) .* rho)) / pi;
end
