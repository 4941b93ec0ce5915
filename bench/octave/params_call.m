% params_call: the time of a call of qfcdfparams in Octave against qfcdf's typical call,
% qfcdf(3.84, 1, 0.1, 499), for m = 1, 10 and 100 weights (equal, and spread log-uniformly
% from 1 down to 0.01) at x = E Q + sd(Q) and tol = 1e-6 and 1e-9. The two are timed in
% alternation, a batch of each a round, and the figure is the median over 15 rounds of each
% round's ratio. Needs qfcdf.mex and qfcdfparams.mex on the path.

rounds = 15;
calls = 2000;
printf ("\nA call of qfcdfparams in Octave over qfcdf(3.84, 1, 0.1, 499) (median of %d rounds):\n",
        rounds);
printf ("%6s %7s %6s %10s %10s %8s\n", "m", "weights", "tol", "params us", "qfcdf us", "ratio");
for m = [1 10 100]
  for spread = [false true]
    lambda = ones (m, 1);
    if spread && m > 1
      lambda = 0.01 .^ ((0:m-1)' / (m - 1));
    end
    x = sum (lambda) + sqrt (2 * sum (lambda .^ 2));
    for tol = [1e-6 1e-9]
      ratios = zeros (rounds, 1);
      params = zeros (rounds, 1);
      typical = zeros (rounds, 1);
      for r = 1:rounds
        tic;
        for c = 1:calls
          qfcdfparams (x, lambda, tol);
        end
        params(r) = toc / calls;
        tic;
        for c = 1:calls
          qfcdf (3.84, 1, 0.1, 499);
        end
        typical(r) = toc / calls;
        ratios(r) = params(r) / typical(r);
      end
      kinds = {"equal", "spread"};
      printf ("%6d %7s %6.0e %10.2f %10.2f %8.2f\n", m, kinds{spread + 1}, tol, ...
              1e6 * median (params), 1e6 * median (typical), median (ratios));
    end
  end
end
