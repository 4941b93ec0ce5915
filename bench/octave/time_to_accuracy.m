% time_to_accuracy: the time to an answer of a given accuracy in Octave, qfcdfparams itself
% included: [h, N] = qfcdfparams(x, lambda, tol); p = qfcdf(x, lambda, h, N), on the
% accuracy guide's three problems at tol = 1e-4, 1e-6 and 1e-9; each time the median of
% batches. Needs qfcdf.mex and qfcdfparams.mex on the path.

problems = {
  'chi2_1', 3.84, 1
  'ten',    5.5,  (1:10)' / 10
  'mixed',  0.5,  [1; -0.6; 0.3; 2]
};
batches = 7;

printf ("\nTime to accuracy in Octave (us per call, median of %d batches):\n", batches);
printf ("%-8s %6s %9s %8s %12s %12s %12s\n", "problem", "tol", "h", "N", ...
        "params us", "qfcdf us", "both us");
for i = 1:rows (problems)
  [name, x, lambda] = problems{i, :};
  for tol = [1e-4 1e-6 1e-9]
    [h, N] = qfcdfparams (x, lambda, tol);
    tic; qfcdfparams (x, lambda, tol); qfcdf (x, lambda, h, N); once = toc;
    calls = max (1, ceil (0.05 / max (once, 1e-6)));
    params = zeros (batches, 1);
    sum_only = zeros (batches, 1);
    both = zeros (batches, 1);
    for b = 1:batches
      tic;
      for c = 1:calls
        qfcdfparams (x, lambda, tol);
      end
      params(b) = toc / calls;
      tic;
      for c = 1:calls
        qfcdf (x, lambda, h, N);
      end
      sum_only(b) = toc / calls;
      tic;
      for c = 1:calls
        [hc, Nc] = qfcdfparams (x, lambda, tol);
        qfcdf (x, lambda, hc, Nc);
      end
      both(b) = toc / calls;
    end
    printf ("%-8s %6.0e %9.6f %8d %12.1f %12.1f %12.1f\n", name, tol, h, N, ...
            1e6 * median (params), 1e6 * median (sum_only), 1e6 * median (both));
  end
end
