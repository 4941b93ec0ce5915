function failures = test_qfcdfparams(mexdir, params_values)
%TEST_QFCDFPARAMS Tests of qfcdfparams.mex in a running Octave; returns the number of failures.
%   TEST_QFCDFPARAMS(MEXDIR, PARAMS_VALUES) puts MEXDIR, which holds qfcdf.mex,
%   qfcdfparams.mex and their help files side by side as an installed copy does, first on
%   the path. PARAMS_VALUES is a native program that calls QFCDFPARAMS and prints its
%   outputs' bits.
  addpath(mexdir);
  tests = {
    'resolves to the build',            @() test_resolves(mexdir)
    'the native routine, bit for bit',  @() test_native(params_values)
    'one call, then qfcdf',             @test_one_call
    'reads inputs as qfcdf does',       @test_inputs
    'a row of weights warns',           @test_row_warning
    'outputs',                          @test_outputs
    'errors and identifiers',           @test_errors
    'the floor named is accepted',      @test_named_floor
    'help text',                        @() test_help(mexdir)
    'qfcdfparams.m alone: no MEX',      @() check_no_mex('qfcdfparams', mexdir, ...
                                                      @() qfcdfparams(3.84, 1, 1e-6))
  };
  failures = run_tests(tests);
end

function bad = test_resolves(mexdir)
  bad = check(exist('qfcdfparams') == 3, 'qfcdfparams is not a MEX file here (exist = %d)', ...
              exist('qfcdfparams'));
  bad = bad + check(strcmp(which('qfcdfparams'), fullfile(mexdir, 'qfcdfparams.mex')), ...
                    'qfcdfparams resolves to %s', which('qfcdfparams'));
end

% The same problems through the MEX file and natively: h, N and bound the same bits. The
% table has the guide's problems, chi-square far in either tail (where the phase cap sets
% h), x = 0, tiny and huge weights, many weights, and a weight too small to matter.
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
    3.84,   [1; 1e-9]
    1100,   ones(1000, 1)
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
      where = sprintf('problem %d, tol %g', i, tol);
      bad = bad + check(str2double(fields{4}) == 0, '%s: native status %s', where, fields{4});
      bad = bad + check(strcmp(num2hex(h), fields{1}) && strcmp(num2hex(N), fields{2}) ...
                        && strcmp(num2hex(bound), fields{3}), ...
                        '%s: %s %s %s, natively %s %s %s', where, num2hex(h), num2hex(N), ...
                        num2hex(bound), fields{1:3});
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
  % h has at most 21 significant bits.
  [f, e] = log2(h);
  bad = bad + check(f * 2^21 == floor(f * 2^21), 'h = %.17g has more than 21 bits', h);
end

% A row of more than one weight is its first element only, as for qfcdf, and draws the
% warning qfcdfparams:rowVector; a column, a single weight and a 1-by-1-by-3 array do not.
function bad = test_row_warning()
  bad = 0;
  [h1, N1] = qfcdfparams(3.84, 1, 1e-6);
  lastwarn('', '');
  [h2, N2] = qfcdfparams(3.84, [1 2 3], 1e-6);
  [message, id] = lastwarn();
  bad = bad + check(h1 == h2 && N1 == N2, 'a row vector is more than its first weight');
  bad = bad + check(strcmp(id, 'qfcdfparams:rowVector'), 'warning id "%s"', id);
  bad = bad + check(~isempty(strfind(message, '1-by-3')) ...
                    && ~isempty(strfind(message, 'lambda(:)')), 'warning "%s"', message);
  for quiet = {1, [1; 2; 3], ones(1, 1, 3)}
    lastwarn('', '');
    qfcdfparams(3.84, quiet{1}, 1e-6);
    [message, id] = lastwarn();
    bad = bad + check(isempty(id), 'a warning for a %s array: %s', ...
                      mat2str(size(quiet{1})), message);
  end
  % The identifier turns it off.
  warning('off', 'qfcdfparams:rowVector');
  lastwarn('', '');
  qfcdfparams(3.84, [1 2], 1e-6);
  [message, id] = lastwarn();
  warning('on', 'qfcdfparams:rowVector');
  bad = bad + check(isempty(id), 'the warning shows while off: %s', message);
end

% As many outputs as asked, h alone (as ans) when none is, real 1-by-1 doubles.
function bad = test_outputs()
  [h, N, bound] = qfcdfparams(3.84, 1, 1e-6);
  bad = check(isequal(qfcdfparams(3.84, 1, 1e-6), h), 'one output is not h');
  [h2, N2] = qfcdfparams(3.84, 1, 1e-6);
  bad = bad + check(h2 == h && N2 == N, 'two outputs are not h and N');
  qfcdfparams(3.84, 1, 1e-6);
  bad = bad + check(ans == h, 'ans is not h');
  for value = {h, N, bound}
    v = value{1};
    bad = bad + check(isa(v, 'double') && isreal(v) && isequal(size(v), [1 1]), ...
                      'an output is not a real double scalar');
  end
end

% Each error: its identifier, once the function's name before the text (Octave puts it
% there; the text itself leaves it out), and a text that says what the input was.
function bad = test_errors()
  cases = {
    {},                                  'qfcdfparams:nargin',       'there were 0'
    {3.84, 1},                           'qfcdfparams:nargin',       'there were 2'
    {single(3.84), 1, 1e-6},             'qfcdfparams:notDouble',    'input 1 (x) is of class single'
    {3.84, int32(1), 1e-6},              'qfcdfparams:notDouble',    'input 2 (lambda) is of class int32'
    {3.84, 1, true},                     'qfcdfparams:notDouble',    'input 3 (tol) is of class logical'
    {3.84, 1, '1e-6'},                   'qfcdfparams:notDouble',    'is of class char'
    {3.84, sparse(1), 1e-6},             'qfcdfparams:notDouble',    'input 2 (lambda) is sparse'
    {3.84, {1}, 1e-6},                   'qfcdfparams:notDouble',    'is of class cell'
    {[], 1, 1e-6},                       'qfcdfparams:empty',        'input 1 (x) is empty'
    {3.84, zeros(0, 1), 1e-6},           'qfcdfparams:empty',        'input 2 (lambda) is empty'
    {3.84, 1, []},                       'qfcdfparams:empty',        'input 3 (tol) is empty'
    {3.84, 1, 0},                        'qfcdfparams:tol',          'input 3 (tol) is 0; it must lie between 0 and 1'
    {3.84, 1, 1},                        'qfcdfparams:tol',          'is 1;'
    {3.84, 1, NaN},                      'qfcdfparams:tol',          'is NaN;'
    {Inf, 1, 1e-6},                      'qfcdfparams:notFinite',    'input 1 (x) is Inf; it must be finite'
    {3.84, [1; NaN], 1e-6},              'qfcdfparams:notFinite',    'lambda(2) = NaN'
    {3.84, [0; 0], 1e-6},                'qfcdfparams:noWeights',    'exactly 1'
    {-1, 0, 1e-6},                       'qfcdfparams:noWeights',    'exactly 0'
    {5.5, (1:10)' / 10, 1e-15},          'qfcdfparams:tolTooSmall',  'it must be at least'
    {0, 1, 1e-6},                        'qfcdfparams:tooManyNodes', 'nodes (N = '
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
      named_once = strncmp(err.message, 'qfcdfparams: ', 13) ...
                   && ~strncmp(err.message, 'qfcdfparams: qfcdfparams', 24);
      bad = bad + check(named_once, 'case %d: message "%s"', i, err.message);
      bad = bad + check(~isempty(strfind(err.message, cases{i, 3})), ...
                        'case %d: message "%s" lacks "%s"', i, err.message, cases{i, 3});
    end
  end
  % More than three outputs.
  try
    [a, b, c, d] = qfcdfparams(3.84, 1, 1e-6);
    bad = bad + check(false, 'four outputs: no error');
  catch err
    bad = bad + check(strcmp(err.identifier, 'qfcdfparams:nargout'), 'four outputs: %s', ...
                      err.identifier);
  end
end

% The smallest tol that tolTooSmall names is accepted when asked for, as its two digits read.
function bad = test_named_floor()
  problems = {
    3.84,  1,              1e-12
    5.5,   (1:10)' / 10,   1e-16
    1000,  ones(1000, 1),  1e-16
  };
  bad = 0;
  for i = 1:rows(problems)
    [x, lambda, asked] = problems{i, :};
    try
      qfcdfparams(x, lambda, asked);
      bad = bad + check(false, 'problem %d: %g accepted', i, asked);
      continue;
    catch err
    end
    named = regexp(err.message, 'at least ([0-9.e+-]+),', 'tokens', 'once');
    if isempty(named)
      bad = bad + check(false, 'problem %d: no floor in "%s"', i, err.message);
      continue;
    end
    tol = str2double(named{1});
    try
      [h, N, bound] = qfcdfparams(x, lambda, tol);
      bad = bad + check(bound <= tol, 'problem %d: bound %g above the floor %g', i, bound, tol);
    catch err
      bad = bad + check(false, 'problem %d: the floor %s is refused: %s', i, named{1}, err.message);
    end
  end
end

% help qfcdfparams shows the first comment block of qfcdfparams.m, line for line, while
% calls go to the MEX file; help qfcdf points to qfcdfparams.
function bad = test_help(mexdir)
  shown = evalc('help qfcdfparams');
  bad = check(~isempty(strfind(shown, 'QFCDFPARAMS Step and node count of QFCDF')), ...
              'help shows no H1 line:\n%s', shown);
  lines = strsplit(fileread(fullfile(mexdir, 'qfcdfparams.m')), "\n", 'CollapseDelimiters', false);
  for i = 2:numel(lines)
    if ~strncmp(lines{i}, '%', 1)
      break
    end
    text = strtrim(lines{i}(2:end));
    if ~isempty(text)
      bad = bad + check(~isempty(strfind(shown, text)), 'help lacks "%s"', text);
    end
  end
  bad = bad + check(~isempty(strfind(evalc('help qfcdf'), 'QFCDFPARAMS(X, LAMBDA, E)')), ...
                    'help qfcdf does not point to qfcdfparams');
  bad = bad + check(exist('qfcdfparams') == 3, 'help changed what qfcdfparams resolves to');
end
