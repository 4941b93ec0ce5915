function failures = test_qfcdf(mexdir, kernel_bits)
%TEST_QFCDF Tests of qfcdf.mex in a running Octave; returns the number of failures.
%   TEST_QFCDF(MEXDIR, KERNEL_BITS) puts MEXDIR, which holds qfcdf.mex and qfcdf.m side
%   by side as an installed copy does, first on the path and runs every test below.
%   KERNEL_BITS is a native program that calls the kernel directly and prints the bits
%   of its result.
  addpath(mexdir);
  tests = {
    'resolves to the build',        @() check_resolves('qfcdf', mexdir)
    'exact distributions',          @test_exact_distributions
    'bits equal the native kernel', @() test_native_bits(kernel_bits)
    'first column, first element',  @test_shapes
    'no weights',                   @test_no_weights
    'complex inputs',               @test_complex
    'no output requested',          @test_no_output
    'extra inputs',                 @test_extra_inputs
    'node count from N',            @test_node_count
    'errors and identifiers',       @test_errors
    'error texts',                  @test_error_texts
    'qfcdf.m alone: no MEX',        @() check_no_mex('qfcdf', mexdir, ...
                                                  @() qfcdf(3.84, 1, 0.1, 499), {'qfcdf.mex '})
    'inputs unchanged',             @test_inputs_unchanged
    'unload and reload',            @test_reload
    'help text',                    @() test_help(mexdir)
  };
  failures = run_tests(tests);
end

function ok = same_bits(a, b)
  ok = isa(a, 'double') && isa(b, 'double') && isscalar(a) && isscalar(b) ...
       && isreal(a) && isreal(b) && strcmp(num2hex(a), num2hex(b));
end

function p = typical()
  p = qfcdf(3.84, 1, 0.1, 499);
end

% Distributions known in closed form: Q is a multiple of a chi-square variable when the
% weights are equal, and a Laplace variable for weights (1, 1, -1, -1). Each tolerance
% covers the truncation bound of that h and N; the aliased mass is far smaller.
function bad = test_exact_distributions()
  cases = {
    % x    lambda          h     N       exact                          tolerance
    3.84,  1,              0.1,  499,    gammainc(3.84/2, 1/2),         3e-4
    3.84,  1,              0.01, 199999, gammainc(3.84/2, 1/2),         1e-6
    2,     [1; 1],         0.1,  499,    1 - exp(-1),                   1e-4
    1,     [0.5; 0.5],     0.05, 1999,   1 - exp(-1),                   1e-4
    4,     ones(5, 1),     0.1,  499,    gammainc(2, 5/2),              1e-8
    30,    3*ones(10, 1),  0.02, 2499,   gammainc(5, 5),                1e-12
    -2,    -ones(3, 1),    0.1,  999,    gammainc(1, 3/2, 'upper'),     2e-6
    1,     [1; 1; -1; -1], 0.1,  499,    1 - exp(-1/2)/2,               2e-6
    -3,    [-1; 1; -1; 1], 0.1,  999,    exp(-3/2)/2,                   1e-8
  };
  bad = 0;
  for i = 1:rows(cases)
    [x, lambda, h, N, exact, tolerance] = cases{i, :};
    p = qfcdf(x, lambda, h, N);
    bad = bad + check(isa(p, 'double') && isreal(p) && isequal(size(p), [1 1]), ...
                      'case %d: the result is not a real double scalar', i);
    bad = bad + check(abs(p - exact) <= tolerance, ...
                      'case %d: qfcdf = %.17g, exact %.17g, tolerance %g', i, p, exact, tolerance);
  end
end

% The same doubles through Octave, the adapter and the gateway, and straight into the
% kernel in a native program: the results must agree to the last bit.
function bad = test_native_bits(kernel_bits)
  cases = {
    % x     lambda                        h      N
    3.84,   1,                            0.1,   499
    2,      [1; 1],                       0.1,   499
    0.7,    [0.3; -1.7; 2.5; 1e-3],       0.05,  1234
    -1,     zeros(0, 1),                  -0.1,  499
    1e3,    [400; 300; 200; 100; 0],      1e-3,  20000
    5.5,    [2; 1; 0.5],                  0.37,  0
  };
  bad = 0;
  for i = 1:rows(cases)
    [x, lambda, h, N] = cases{i, :};
    p = qfcdf(x, lambda, h, N);
    command = sprintf('"%s" %d %s %s %s', kernel_bits, N + 1, num2hex(x), num2hex(h), ...
                      strjoin(cellstr(num2hex(lambda))', ' '));
    [status, output] = system(command);
    bad = bad + check(status == 0, 'case %d: %s failed: %s', i, command, output);
    bad = bad + check(strcmp(strtrim(output), num2hex(p)), ...
                      'case %d: Octave %s, native kernel %s', i, num2hex(p), strtrim(output));
  end
end

% The weights are the first column, m its row count; x, h and N are first elements.
function bad = test_shapes()
  one = typical();
  two = qfcdf(3.84, [1; 2], 0.1, 499);
  cases = {
    'row vector of weights',     qfcdf(3.84, [1 5 7], 0.1, 499),             one
    'matrix of weights',         qfcdf(3.84, [1 9 8; 2 7 6], 0.1, 499),      two
    '3-D array of weights',      qfcdf(3.84, cat(3, [1; 2], [5; 6]), 0.1, 499), two
    'arrays for x, h and N',     qfcdf([3.84 0; 5 5], [1; 2], [0.1 9], [499; 7]), two
  };
  bad = check(~same_bits(one, two), 'one and two weights give the same result');
  for i = 1:rows(cases)
    bad = bad + check(same_bits(cases{i, 2}, cases{i, 3}), '%s: %.17g, expected %.17g', ...
                      cases{i, 1}, cases{i, 2}, cases{i, 3});
  end
end

% With no weights Q = 0 and the sum is 1/2 + (1/pi) * sum_k sin(u_k x) / (k - 1/2).
function bad = test_no_weights()
  k = (1:500)';
  u = 0.1*(k - 0.5);
  expected = 0.5 + sum(sin(u*1) ./ (k - 0.5))/pi;
  p = qfcdf(1, zeros(0, 1), 0.1, 499);
  bad = check(abs(p - expected) <= 1e-13, 'no weights: %.17g, expected %.17g', p, expected);
  bad = bad + check(same_bits(qfcdf(1, [], 0.1, 499), p), '[] differs from zeros(0, 1)');
  bad = bad + check(same_bits(qfcdf(1, zeros(0, 3), 0.1, 499), p), ...
                    'zeros(0, 3) differs from zeros(0, 1)');
end

% Only real parts are read.
function bad = test_complex()
  bad = check(same_bits(qfcdf(complex(3.84, 2), complex(1, -5), complex(0.1, 3), ...
                              complex(499, 1e6)), typical()), 'complex inputs');
  bad = bad + check(same_bits(qfcdf(complex(3.84, 0), complex(1, 0), 0.1, 499), typical()), ...
                    'complex inputs with zero imaginary parts');
  bad = bad + check(same_bits(qfcdf(2, [1+2i; 1-3i], 0.1, 499), qfcdf(2, [1; 1], 0.1, 499)), ...
                    'complex weights');
end

function bad = test_no_output()
  qfcdf(3.84, 1, 0.1, 499);
  bad = check(exist('ans', 'var') == 1 && same_bits(ans, typical()), 'ans is not the result');
  shown = evalc('qfcdf(3.84, 1, 0.1, 499)');
  bad = bad + check(~isempty(strfind(shown, 'ans = 0.9501')), 'displayed: %s', shown);
  try
    [a, b] = qfcdf(3.84, 1, 0.1, 499);  %#ok<ASGLU>
    bad = bad + check(false, 'two outputs gave no error');
  catch
  end
end

function bad = test_extra_inputs()
  bad = check(same_bits(qfcdf(3.84, 1, 0.1, 499, 'more', {}, int8(3), []), typical()), ...
              'inputs after the fourth changed the result');
end

% N is rounded half away from zero and gives N + 1 nodes; N that round below 0, or to
% 2^31 - 1 or more, and N = NaN or +-Inf give no nodes and exactly 0.5, whatever the rest.
function bad = test_node_count()
  bad = 0;
  for N = [NaN Inf -Inf -1 -0.5 -7 2^31-1 2^31 1e300]
    p = qfcdf(3.84, 1, 0.1, N);
    bad = bad + check(same_bits(p, 0.5), 'N = %g: %.17g instead of 0.5', N, p);
  end
  bad = bad + check(same_bits(qfcdf(NaN, NaN, NaN, -1), 0.5), 'no nodes with NaN inputs');
  bad = bad + check(isnan(qfcdf(NaN, 1, 0.1, 0)), 'NaN x with one node is not NaN');
  rounding = [0.5 1; 2.5 3; 2.49 2; -0.49 0; 498.5 499];
  for i = 1:rows(rounding)
    bad = bad + check(same_bits(qfcdf(3.84, 1, 0.1, rounding(i, 1)), ...
                                qfcdf(3.84, 1, 0.1, rounding(i, 2))), ...
                      'N = %g is not taken as %g', rounding(i, 1), rounding(i, 2));
  end
end

% Everything the gateway cannot read is refused with an identifier, from real Octave
% values; afterwards the function still works.
function bad = test_errors()
  cases = {
    {},                                      'qfcdf:nargin'
    {3.84},                                  'qfcdf:nargin'
    {3.84, 1, 0.1},                          'qfcdf:nargin'
    {single(3.84), 1, 0.1, 499},             'qfcdf:notDouble'
    {3.84, int32(1), 0.1, 499},              'qfcdf:notDouble'
    {3.84, 1, true, 499},                    'qfcdf:notDouble'
    {3.84, 1, 0.1, '4'},                     'qfcdf:notDouble'
    {3.84, sparse(1), 0.1, 499},             'qfcdf:notDouble'
    {sparse(3.84), 1, 0.1, 499},             'qfcdf:notDouble'
    {3.84, {1}, 0.1, 499},                   'qfcdf:notDouble'
    {3.84, 1, struct('h', 0.1), 499},        'qfcdf:notDouble'
    {3.84, 1, 0.1, @sin},                    'qfcdf:notDouble'
    {3.84, single([]), 0.1, 499},            'qfcdf:notDouble'
    {[], 1, 0.1, 499},                       'qfcdf:empty'
    {zeros(1, 0), 1, 0.1, 499},              'qfcdf:empty'
    {3.84, zeros(1, 0), 0.1, 499},           'qfcdf:empty'
    {3.84, zeros(2, 0, 3), 0.1, 499},        'qfcdf:empty'
    {3.84, 1, zeros(0, 1), 499},             'qfcdf:empty'
    {3.84, 1, 0.1, []},                      'qfcdf:empty'
  };
  bad = 0;
  for i = 1:rows(cases)
    bad = bad + check(check_error('qfcdf', cases{i, 1}, 1, cases{i, 2}, '') == 0, ...
                      'in case %d', i);
  end
  bad = bad + check(same_bits(typical(), qfcdf(3.84, 1, 0.1, 499)), 'wrong result after errors');
end

function bad = test_inputs_unchanged()
  x = [3.84 1];
  lambda = [1 2; -3 4];
  h = complex(0.1, 2);
  N = 499.5;
  qfcdf(x, lambda, h, N);
  bad = check(isequal(x, [3.84 1]), 'x changed');
  bad = bad + check(isequal(lambda, [1 2; -3 4]), 'lambda changed');
  bad = bad + check(isequal(h, complex(0.1, 2)) && iscomplex(h), 'h changed');
  bad = bad + check(isequal(N, 499.5), 'N changed');
end

% clear unloads the library (it leaves the process's memory map) and the next call
% loads it again, with the same result.
function bad = test_reload()
  before = typical();
  bad = check(mapped(), 'qfcdf.mex is not mapped after a call');
  clear qfcdf
  bad = bad + check(~mapped(), 'qfcdf.mex is still mapped after clear qfcdf');
  bad = bad + check(same_bits(typical(), before), 'the reloaded library gives another result');
  bad = bad + check(mapped(), 'qfcdf.mex is not mapped after the second call');
end

function yes = mapped()
  yes = ~isempty(strfind(fileread('/proc/self/maps'), 'qfcdf.mex'));
end

% help qfcdf shows the comment block of qfcdf.m, line for line, while calls go to the MEX.
function bad = test_help(mexdir)
  bad = check_help('qfcdf', fullfile(mexdir, 'qfcdf.m'), ...
                   'QFCDF Distribution function of a quadratic form');
  bad = bad + check(exist('qfcdf') == 3, 'help changed what qfcdf resolves to');
end

% Each error's text names the input, says what it was and what it must be.
function bad = test_error_texts()
  cases = {
    {3.84, 1},                      'there were 2'
    {single(3.84), 1, 0.1, 499},    'input 1 (x) is of class single; it must be a full double array'
    {3.84, int32(1), 0.1, 499},     'input 2 (lambda) is of class int32'
    {3.84, 1, true, 499},           'input 3 (h) is of class logical'
    {3.84, 1, 0.1, '4'},            'input 4 (N) is of class char'
    {3.84, sparse(1), 0.1, 499},    'input 2 (lambda) is sparse; it must be a full double array'
    {3.84, {1}, 0.1, 499},          'is of class cell'
    {[], 1, 0.1, 499},              'input 1 (x) is empty; it must have an element'
    {3.84, zeros(2, 0), 0.1, 499},  'input 2 (lambda) has rows (2) but no columns'
  };
  bad = 0;
  for i = 1:rows(cases)
    arguments = cases{i, 1};
    try
      qfcdf(arguments{:});
      bad = bad + check(false, 'case %d: no error', i);
    catch err
      bad = bad + check(~isempty(strfind(err.message, cases{i, 2})), ...
                        'case %d: message "%s" lacks "%s"', i, err.message, cases{i, 2});
    end
  end
end
