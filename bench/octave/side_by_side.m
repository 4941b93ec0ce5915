% side_by_side: qfcdf against midpointsum, the same midpoint sum as a vectorised m-file,
% for m = 1, 10, 100 weights and N = 499, 4999: the time of each call (median of batches),
% the speed ratio, and the largest difference in their answers over points across the
% distribution. Needs qfcdf.mex and midpointsum.m on the path.

h = 0.1;
points = [-1.5 -1 -0.5 0 0.5 1 2 3];   % x = mean + points * standard deviation of Q
batches = 7;

printf ("\nqfcdf against a vectorised m-file of the same midpoint sum (h = %g):\n", h);
printf ("%5s %6s %12s %12s %14s %22s\n", "m", "N", "qfcdf us", "m-file us", ...
        "m-file/qfcdf", "largest |difference|");
for m = [1 10 100]
  lambda = (1:m)' / m;
  lambda(4:4:end) = -lambda(4:4:end);  % weights of both signs
  centre = sum (lambda);
  spread = sqrt (2 * sum (lambda .^ 2));
  for N = [499 4999]
    difference = 0;
    for x = centre + spread * points
      difference = max (difference, abs (qfcdf (x, lambda, h, N) - midpointsum (x, lambda, h, N)));
    end

    x = centre;
    % calls per batch: enough for about 20 ms of the faster one
    tic; qfcdf (x, lambda, h, N); once = toc;
    calls = max (1, ceil (0.02 / max (once, 1e-6)));
    fast = zeros (batches, 1);
    slow = zeros (batches, 1);
    for b = 1:batches
      tic;
      for c = 1:calls
        qfcdf (x, lambda, h, N);
      end
      fast(b) = toc / calls;
      tic;
      for c = 1:calls
        midpointsum (x, lambda, h, N);
      end
      slow(b) = toc / calls;
    end
    printf ("%5d %6d %12.1f %12.1f %14.2f %22.3g\n", m, N, 1e6 * median (fast), ...
            1e6 * median (slow), median (slow ./ fast), difference);
  end
end
