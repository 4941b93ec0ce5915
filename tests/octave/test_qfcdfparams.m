function failures = test_qfcdfparams(mexdir, params_values)
%TEST_QFCDFPARAMS Tests of qfcdfparams.m in a running Octave; returns the number of failures.
%   TEST_QFCDFPARAMS(MEXDIR, PARAMS_VALUES) puts MEXDIR, which holds qfcdf.mex, qfcdf.m and
%   qfcdfparams.m side by side as an installed copy does, first on the path.
%   PARAMS_VALUES is a native program that calls QFCDFPARAMS and prints its outputs' bits.
  addpath(mexdir);
  tests = {
    'resolves to the build',          @() test_resolves(mexdir)
    'one call, then qfcdf',           @test_one_call
    'reads inputs as qfcdf does',     @test_inputs
    'errors and identifiers',         @test_errors
    'help text',                      @() test_help(mexdir)
  };
  failures = run_tests(tests);
end

function bad = check(ok, varargin)
  bad = 0;
  if ~ok
    printf(['  ' varargin{1} '\n'], varargin{2:end});
    bad = 1;
  end
end

function bad = test_resolves(mexdir)
  bad = check(strcmp(which('qfcdfparams'), fullfile(mexdir, 'qfcdfparams.m')), ...
              'qfcdfparams resolves to %s', which('qfcdfparams'));
end

% The same problems through the m-file and natively: h and the bound to 1e-12 relative,
% N within 1. The table has the guide's problems, chi-square far in either tail (where the
% phase cap sets h), x = 0, tiny and huge weights, and many weights.
function bad = test_native(params_values)
  problems = {
    3.84,   1
    5.5,    (1:10)' / 10
    0.5,    [1; -0.6; 0.3; 2]
    20,     1
    30,     [1; 1]
    -30,    [-1; -1]
    0,      [1; 2; 3]
    0.05,   [1; 1]
    1e-3,   [1e-3; 2e-3; -1e-3]
    2e3,    [300; 450; -20]
    40,     ones(40, 1)
    -2,     [0.01; -0.5; 0.25; -1; 0; 3]
  };
  bad = 0;
  for i = 1:rows(problems)
    [x, lambda] = problems{i, :};
    for tol = [1e-3, 1e-6, 1e-9]
      [h, N, bound] = qfcdfparams(x, lambda, tol);
      args = sprintf(' %s', cellstr(num2hex([x; tol; lambda])){:});
      [status, out] = system([params_values args]);
      fields = strsplit(strtrim(out), ' ');
      if status ~= 0 || numel(fields) ~= 4
        bad = bad + check(false, 'params_values failed: %s', out);
        continue;
      end
      native = hex2num(fields(1:3));
      where = sprintf('problem %d, tol %g', i, tol);
      bad = bad + check(str2double(fields{4}) == 0, '%s: native status %s', where, fields{4});
      bad = bad + check(abs(h - native(1)) <= 1e-12 * native(1), '%s: h %.17g, native %.17g', ...
                        where, h, native(1));
      bad = bad + check(abs(N - native(2)) <= 1, '%s: N %d, native %d', where, N, native(2));
      bad = bad + check(abs(bound - native(3)) <= 1e-12 * native(3), ...
                        '%s: bound %.17g, native %.17g', where, bound, native(3));
    end
  end
end

% The documented use: one call, then qfcdf, within tol of the exact value.
function bad = test_one_call()
  cases = {
    3.84,  1,              1e-6,  gammainc(3.84/2, 1/2)
    2,     [1; 1],         1e-9,  1 - exp(-1)
    30,    3*ones(10, 1),  1e-10, gammainc(5, 5)
    1,     [1; 1; -1; -1], 1e-8,  1 - exp(-1/2)/2
  };
  bad = 0;
  for i = 1:rows(cases)
    [x, lambda, tol, exact] = cases{i, :};
    [h, N, bound] = qfcdfparams(x, lambda, tol);
    p = qfcdf(x, lambda, h, N);
    bad = bad + check(bound <= tol, 'case %d: bound %g above tol', i, bound);
    bad = bad + check(abs(p - exact) <= bound, 'case %d: error %g above the bound %g', ...
                      i, abs(p - exact), bound);
  end
end

% First element of x and tol, first column of lambda, real parts, zero weights, inputs
% after the third: each gives exactly the outputs of the plain call.
function bad = test_inputs()
  [h, N, bound] = qfcdfparams(0.5, [1; -0.6; 0.3; 2], 1e-6);
  variants = {
    {[0.5 7], [1; -0.6; 0.3; 2], [1e-6 0.1]}
    {0.5 + 2i, [1; -0.6; 0.3; 2] + 1i, 1e-6 - 3i}
    {0.5, [1 9; -0.6 9; 0.3 9; 2 9], 1e-6}
    {0.5, [0; 1; 0; -0.6; 0.3; 2; 0], 1e-6}
    {0.5, [1; -0.6; 0.3; 2], 1e-6, 'ignored', {}}
  };
  bad = 0;
  for i = 1:numel(variants)
    [h2, N2, bound2] = qfcdfparams(variants{i}{:});
    bad = bad + check(h2 == h && N2 == N && bound2 == bound, ...
                      'variant %d: %.17g %d %.17g', i, h2, N2, bound2);
  end
  % A row vector is its first element only, as for qfcdf.
  [h1, N1] = qfcdfparams(3.84, 1, 1e-6);
  [h2, N2] = qfcdfparams(3.84, [1 2 3], 1e-6);
  bad = bad + check(h1 == h2 && N1 == N2, 'a row vector is more than its first weight');
  % h has at most 21 significant bits.
  [f, e] = log2(h);
  bad = bad + check(f * 2^21 == floor(f * 2^21), 'h = %.17g has more than 21 bits', h);
end

% Each error: its identifier, and a message that does not begin with the function's name
% (hosts show that themselves) and says what was wrong.
function bad = test_errors()
  cases = {
    {},                               'qfcdfparams:nargin',       'Three inputs'
    {3.84, 1},                        'qfcdfparams:nargin',       'Three inputs'
    {single(3.84), 1, 1e-6},          'qfcdfparams:notDouble',    'x must be'
    {3.84, int32(1), 1e-6},           'qfcdfparams:notDouble',    'lambda must be'
    {3.84, 1, true},                  'qfcdfparams:notDouble',    'tol must be'
    {3.84, 1, '1e-6'},                'qfcdfparams:notDouble',    'not char'
    {3.84, sparse(1), 1e-6},          'qfcdfparams:notDouble',    'not sparse'
    {3.84, {1}, 1e-6},                'qfcdfparams:notDouble',    'not cell'
    {[], 1, 1e-6},                    'qfcdfparams:empty',        'x is empty'
    {3.84, zeros(0, 1), 1e-6},        'qfcdfparams:empty',        'lambda is empty'
    {3.84, 1, []},                    'qfcdfparams:empty',        'tol is empty'
    {3.84, 1, 0},                     'qfcdfparams:tol',          'between 0 and 1'
    {3.84, 1, 1},                     'qfcdfparams:tol',          'between 0 and 1'
    {3.84, 1, NaN},                   'qfcdfparams:tol',          'between 0 and 1'
    {Inf, 1, 1e-6},                   'qfcdfparams:notFinite',    'x must be finite'
    {3.84, [1; NaN], 1e-6},           'qfcdfparams:notFinite',    'lambda(2) is NaN'
    {3.84, [0; 0], 1e-6},             'qfcdfparams:noWeights',    'exactly 1'
    {-1, 0, 1e-6},                    'qfcdfparams:noWeights',    'exactly 0'
    {5.5, (1:10)' / 10, 1e-15},       'qfcdfparams:tolTooSmall',  'at least'
    {0, 1, 1e-6},                     'qfcdfparams:tooManyNodes', 'nodes (N = '
  };
  bad = 0;
  for i = 1:rows(cases)
    arguments = cases{i, 1};
    try
      qfcdfparams(arguments{:});
      bad = bad + check(false, 'case %d: no error, expected %s', i, cases{i, 2});
    catch err
      bad = bad + check(strcmp(err.identifier, cases{i, 2}), 'case %d: identifier %s, expected %s', ...
                        i, err.identifier, cases{i, 2});
      bad = bad + check(isempty(regexpi(err.message, '^\s*qfcdfparams')), ...
                        'case %d: message begins with the name: %s', i, err.message);
      bad = bad + check(~isempty(strfind(err.message, cases{i, 3})), ...
                        'case %d: message "%s" lacks "%s"', i, err.message, cases{i, 3});
    end
  end
end

% help qfcdfparams shows its H1 line and every line of the file's help; help qfcdf points
% to qfcdfparams.
function bad = test_help(mexdir)
  shown = evalc('help qfcdfparams');
  bad = check(~isempty(strfind(shown, 'QFCDFPARAMS Step and node count of QFCDF')), ...
              'help shows no H1 line:\n%s', shown);
  for heading = {'Inputs', 'Outputs:', 'Errors:', 'Examples:', 'See also'}
    bad = bad + check(~isempty(strfind(shown, heading{1})), 'help lacks "%s"', heading{1});
  end
  bad = bad + check(~isempty(strfind(evalc('help qfcdf'), 'QFCDFPARAMS(X, LAMBDA, E)')), ...
                    'help qfcdf does not point to qfcdfparams');
end
