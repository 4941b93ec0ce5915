function failures = test_gchi2inv(mexdir)
%TEST_GCHI2INV Tests of gchi2inv.mex in a running Octave; returns the number of failures.
%   TEST_GCHI2INV(MEXDIR) puts MEXDIR, which holds gchi2inv.mex, gchi2cdf.mex and their
%   m-files side by side as an installed copy does, first on the path and runs every test
%   below, the README's two examples among them.
  addpath(mexdir);
  tests = {
    'resolves to the build',         @() check_resolves('gchi2inv', mexdir)
    'quantiles of known laws',       @inv_values
    'outputs of p''s size',          @inv_sizes
    'errors and identifiers',        @inv_errors
    'the accuracy warning',          @inv_warning
    'a detection threshold',         @inv_detection
    'a Durbin-Watson critical value', @inv_durbin_watson
    'the examples of the help',      @() inv_examples(mexdir)
    'gchi2inv.m where no MEX is',    @() check_no_mex('gchi2inv', mexdir, @() gchi2inv(0.5, 1))
  };
  failures = run_tests(tests);
end

% Quantiles in closed form: chi2(2) is an exponential of mean 2, w chi2(2) - w chi2(2) a
% Laplace law; each to its tolerance in probability.
function bad = inv_values()
  cases = {
    % x                                          exact
    gchi2inv(0.3, 1, 2),                         -2 * log(0.7)
    gchi2inv(1e-200, 1, 2, 'upper'),             2 * 200 * log(10)
    gchi2inv(0.9, [1 1 -1 -1]),                  -2 * log(0.2)
    gchi2inv(0.9, [1 1 -1 -1], 'upper'),         2 * log(0.2)
    gchi2inv(0.25, 3, 2, 0, 0, 10),              10 - 6 * log(0.75)
    gchi2inv(log(1e-250), 1, 2, 'upper', 'log'), 2 * 250 * log(10)
  };
  bad = 0;
  for i = 1:rows(cases)
    [x, exact] = cases{i, :};
    bad = bad + check(abs(x - exact) <= 1e-11 * abs(exact), 'case %d: %.17g, exact %.17g', ...
                      i, x, exact);
  end
  bad = bad + check(gchi2inv(0, 1) == 0 && gchi2inv(1, 1) == Inf, 'the ends of chi2(1)');
  bad = bad + check(gchi2inv(0, [1 -1]) == -Inf && gchi2inv(0, -1, 'upper') == 0, ...
                    'the ends of other laws');
  bad = bad + check(all(isnan(gchi2inv([NaN -0.1 1.5], 1))), 'NaN and p outside [0, 1]');
  bad = bad + check(gchi2inv(0.3, [], [], [], 0, 3) == 3, 'a point mass');
  % The round trip through gchi2cdf.
  p = [1e-300 1e-10 0.01 0.5 0.99];
  x = gchi2inv(p, [6 3 1], 1, [0 1 2], 0.5, -1, 'upper');
  back = gchi2cdf(x, [6 3 1], 1, [0 1 2], 0.5, -1, 'upper');
  bad = bad + check(all(abs(back - p) <= 2e-12 * p), 'round trip: %s', mat2str(back ./ p - 1));
end

function bad = inv_sizes()
  p = reshape(linspace(0.05, 0.95, 12), [2 3 2]);
  [x, err] = gchi2inv(p, [6 3 1]);
  bad = check(isequal(size(x), [2 3 2]) && isequal(size(err), [2 3 2]), 'sizes %s', ...
              mat2str(size(x)));
  bad = bad + check(all(err(:) <= 1e-12), 'err above the tolerance');
  bad = bad + check(all(diff(x(:)) > 0), 'not increasing in p');
end

% Every identifier of the help that inputs can raise, from real Octave values. Not here:
% gchi2inv:tooManyTerms (2^31 weights do not fit in memory) and gchi2inv:outOfMemory.
function bad = inv_errors()
  cases = {
    {},                              1, 'gchi2inv:nargin'
    {0.5},                           1, 'gchi2inv:nargin'
    {0.5, 1},                        3, 'gchi2inv:nargout'
    {single(0.5), 1},                1, 'gchi2inv:notDouble'
    {0.5, {1}},                      1, 'gchi2inv:notDouble'
    {0.5, [1 1i]},                   1, 'gchi2inv:complex'
    {0.5, ones(2)},                  1, 'gchi2inv:notVector'
    {0.5, [1 2], [], [1 2 3]},       1, 'gchi2inv:lengthMismatch'
    {0.5, 1, [], [], [], [1 2]},     1, 'gchi2inv:notScalar'
    {0.5, 1, Inf},                   1, 'gchi2inv:notFinite'
    {0.5, 1, -1},                    1, 'gchi2inv:degreesOfFreedom'
    {0.5, 1, 1, -2},                 1, 'gchi2inv:nonCentrality'
    {0.5, 1, [], [], -0.1},          1, 'gchi2inv:scale'
    {0.5, 1, 'AbsTol', 2},           1, 'gchi2inv:tolerance'
    {0.5, 1, 'log', 'RelTol', 0},    1, 'gchi2inv:tolerance'
    {0.5, 1, 'lower'},               1, 'gchi2inv:option'
    {0.5, 1, 'AbsTol'},              1, 'gchi2inv:option'
  };
  bad = 0;
  for i = 1:rows(cases)
    [inputs, outputs, identifier] = cases{i, :};
    got = '';
    try
      out = cell(1, outputs);
      [out{:}] = gchi2inv(inputs{:});
    catch err
      got = err.identifier;
    end
    bad = bad + check(strcmp(got, identifier), 'case %d: %s, not %s', i, got, identifier);
  end
end

% A tolerance no evaluation can show met draws gchi2inv:accuracy, once, only without err.
function bad = inv_warning()
  lastwarn('');
  x = gchi2inv([0.1 0.2], 1, 'RelTol', 1e-18);
  [message, identifier] = lastwarn();
  bad = check(strcmp(identifier, 'gchi2inv:accuracy'), 'no accuracy warning: %s', identifier);
  lastwarn('');
  [x, err] = gchi2inv([0.1 0.2], 1, 'RelTol', 1e-18);
  [message, identifier] = lastwarn();
  bad = bad + check(isempty(identifier), 'a warning with err: %s', identifier);
  bad = bad + check(all(err > 0 & err < 1e-12), 'err %s', mat2str(err));
end

% The README's first example: the false-alarm threshold of an energy detector whose noise
% covariance has the eigenvalues 1, 0.8, 0.5 and 0.2.
function bad = inv_detection()
  t = gchi2inv(1e-6, [1 0.8 0.5 0.2], 'upper');
  back = gchi2cdf(t, [1 0.8 0.5 0.2], 'upper');
  bad = check(abs(back - 1e-6) <= 2e-18, 'P(Q > t) = %.17g', back);
  bad = bad + check(abs(t - 26.6163801090985) < 1e-12, 't = %.17g', t);
end

% The README's second example: the 5% point of the Durbin-Watson statistic for an intercept
% and a trend, 20 observations, as a root of gchi2cdf in c.
function bad = inv_durbin_watson()
  n = 20; X = [ones(n, 1), (1:n)'];
  D = diff(eye(n)); A = D' * D;
  M = eye(n) - X / (X' * X) * X';
  nu = sort(eig((M * A * M + (M * A * M)') / 2)); nu = nu(3:end);
  c = fzero(@(c) gchi2cdf(0, nu - c) - 0.05, [nu(1), nu(end)]);
  bad = check(abs(gchi2cdf(0, nu - c) - 0.05) < 1e-14, 'P(d <= c) = %.17g', ...
              gchi2cdf(0, nu - c));
  % Between the tabulated bounds d_L = 1.20 and d_U = 1.41 of Savin and White (1977).
  bad = bad + check(abs(c - 1.41036) < 1e-5, 'c = %.17g', c);
end

% The lines of the help's Examples run (the Durbin-Watson lines together).
function bad = inv_examples(mexdir)
  text = fileread(fullfile(mexdir, 'gchi2inv.m'));
  block = regexp(text, 'Examples:\s*\n(.*?)\n%\s*\n%\s*See also', 'tokens', 'once');
  bad = check(~isempty(block), 'no Examples in the help');
  if bad
    return;
  end
  code = regexprep(block{1}, '(^|\n)%', '$1');
  try
    evalc(code);
  catch err
    bad = bad + check(false, 'the examples: %s', err.message);
  end
end
