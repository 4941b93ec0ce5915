function failures = test_gchi2cdf(mexdir)
%TEST_GCHI2CDF Tests of gchi2cdf.mex in a running Octave; returns the number of failures.
%   TEST_GCHI2CDF(MEXDIR) puts MEXDIR, which holds gchi2cdf.mex and gchi2cdf.m side by side
%   as an installed copy does, first on the path and runs every test below.
  addpath(mexdir);
  tests = {
    'resolves to the build',         @() check_resolves('gchi2cdf', mexdir)
    'errors and identifiers',        @() test_errors()
    'the accuracy warning',          @test_warning
    'outputs of x''s size',          @() test_sizes()
    'help text',                     @() test_help(mexdir)
    'the examples of the help',      @() test_examples(mexdir)
    'gchi2cdf.m where no MEX is',    @() check_no_mex('gchi2cdf', mexdir, @() gchi2cdf(3.84, 1))
  };
  failures = run_tests(tests);
end

% Every identifier of the help, from real Octave values, with what its message says of the
% input. Not here: gchi2cdf:tooManyTerms (2^31 weights do not fit in memory; the gateway
% table raises it from an array that only claims its size), and gchi2cdf:outOfMemory with
% the real routine (the memory tests' business); gchi2cdf:noMex has a test of its own.
function bad = test_errors()
  long = 'a text longer than any option';
  cases = {
    % inputs                                  outputs  identifier                   the message says
    {},                                       1, 'gchi2cdf:nargin',           'there were 0'
    {1},                                      1, 'gchi2cdf:nargin',           'there was 1'
    {1, 1},                                   3, 'gchi2cdf:nargout',          '3 were'
    {single(1), 1},                           1, 'gchi2cdf:notDouble',        'input 1 (x) is of class single'
    {'upper', 1},                             1, 'gchi2cdf:notDouble',        'input 1 (x) is of class char'
    {1, int32(1)},                            1, 'gchi2cdf:notDouble',        'input 2 (w) is of class int32'
    {1, 'upper'},                             1, 'gchi2cdf:notDouble',        'input 2 (w) is of class char'
    {1, sparse(1)},                           1, 'gchi2cdf:notDouble',        'input 2 (w) is sparse'
    {1, 1, true},                             1, 'gchi2cdf:notDouble',        'input 3 (k) is of class logical'
    {1, 1, 1, {0}},                           1, 'gchi2cdf:notDouble',        'input 4 (lambda) is of class cell'
    {1, 1, 1, 0, struct('s', 1)},             1, 'gchi2cdf:notDouble',        'input 5 (s) is of class struct'
    {1, 1, 1, 0, 0, @sin},                    1, 'gchi2cdf:notDouble',        'input 6 (offset) is of class function_handle'
    {1, 1, 'RelTol', uint8(0)},               1, 'gchi2cdf:notDouble',        'input 4 (RelTol) is of class uint8'
    {complex(1, 1), 1},                       1, 'gchi2cdf:complex',          'input 1 (x) is complex'
    {1, [1 2i]},                              1, 'gchi2cdf:complex',          'input 2 (w) is complex'
    {1, ones(2)},                             1, 'gchi2cdf:notVector',        'input 2 (w) is a 2-by-2 array'
    {1, [1 2], ones(2, 1, 2)},                1, 'gchi2cdf:notVector',        'input 3 (k) is a 2-by-1-by-2 array'
    {1, [1 2], [1 2 3]},                      1, 'gchi2cdf:lengthMismatch',   'input 3 (k) has 3 elements and w has 2'
    {1, [1 2], [], [1; 2; 3]},                1, 'gchi2cdf:lengthMismatch',   'input 4 (lambda) has 3 elements'
    {1, 1, [], [], [1 2]},                    1, 'gchi2cdf:notScalar',        'input 5 (s) has 2 elements'
    {1, 1, [], [], [], ones(2)},              1, 'gchi2cdf:notScalar',        'input 6 (offset) has 4 elements'
    {1, [1 NaN]},                             1, 'gchi2cdf:notFinite',        'input 2 (w) has element 2 equal to NaN'
    {1, 1, Inf},                              1, 'gchi2cdf:notFinite',        'input 3 (k) has element 1 equal to Inf'
    {1, 1, [], [], [], -Inf},                 1, 'gchi2cdf:notFinite',        'input 6 (offset) is -Inf'
    {1, [1 2], [1 0]},                        1, 'gchi2cdf:degreesOfFreedom', 'input 3 (k) has element 2 equal to 0'
    {1, 1, -2.5},                             1, 'gchi2cdf:degreesOfFreedom', 'equal to -2.5'
    {1, 1, realmax},                          1, 'gchi2cdf:degreesOfFreedom', 'positive and at most 1e280'
    {1, 1, 1, -0.5},                          1, 'gchi2cdf:nonCentrality',    'input 4 (lambda) has element 1 equal to -0.5'
    {1, 1, [], [], -1e-5},                    1, 'gchi2cdf:scale',            'input 5 (s) is -1e-05'
    {1, 1, 'RelTol', 1},                      1, 'gchi2cdf:tolerance',        'RelTol (input 4) is 1'
    {1, 1, 'AbsTol', -1e-3},                  1, 'gchi2cdf:tolerance',        'AbsTol (input 4) is -0.001'
    {1, 1, 'reltol', [1e-6 1e-6]},            1, 'gchi2cdf:tolerance',        'RelTol (input 4) has 2 elements'
    {1, 1, 'RelTol', 0},                      1, 'gchi2cdf:tolerance',        'both 0'
    {1, 1, 'log', 'RelTol', 0, 'AbsTol', 1e-3}, 1, 'gchi2cdf:tolerance',      'with ''log'''
    {1, 1, 'lower'},                          1, 'gchi2cdf:option',           'input 3 is ''lower'''
    {1, 1, ''},                               1, 'gchi2cdf:option',           'input 3 is '''''
    {1, 1, ['log' char(0)]},                  1, 'gchi2cdf:option',           'input 3 is ''log?'''
    {1, 1, long},                             1, 'gchi2cdf:option',           'input 3 is a long text'
    {1, 1, 'upper', 2},                       1, 'gchi2cdf:option',           'input 4 is of class double'
    {1, 1, 'upper', {'log'}},                 1, 'gchi2cdf:option',           'input 4 is of class cell'
    {1, 1, 1, 0, 0, 0, 1},                    1, 'gchi2cdf:option',           'input 7 is of class double'
    {1, 1, 'RelTol'},                         1, 'gchi2cdf:option',           'must be followed by its value'
  };
  bad = 0;
  for i = 1:rows(cases)
    [arguments, nout, identifier, part] = cases{i, :};
    bad = bad + check(check_error('gchi2cdf', arguments, nout, identifier, part) == 0, ...
                      'in case %d', i);
  end
  bad = bad + check(isequal(size(gchi2cdf([1 2], 1)), [1 2]), 'no answer after the errors');
end

% A tolerance unmet draws gchi2cdf:accuracy once per call, and only without err. RelTol
% 1e-300 cannot be met.
function bad = test_warning()
  x = [1 2e300 3];
  lastwarn('', '');
  shown = evalc('p = gchi2cdf(x, 1, ''RelTol'', 1e-300);');
  [message, id] = lastwarn();
  bad = check(strcmp(id, 'gchi2cdf:accuracy'), 'warning "%s", expected gchi2cdf:accuracy', id);
  bad = bad + check(numel(strfind(shown, 'warning: gchi2cdf: ')) == 1, 'not one warning:\n%s', shown);
  named_once = strncmp(message, 'gchi2cdf: ', 10) && ~strncmp(message, 'gchi2cdf: gchi2cdf', 18);
  bad = bad + check(named_once && ~isempty(strfind(message, 'RelTol 1e-300')), ...
                    'warning message "%s"', message);
  bad = bad + check(isequal(size(p), size(x)), 'no answer with the warning');

  lastwarn('', '');
  shown = evalc('[p, err] = gchi2cdf(x, 1, ''RelTol'', 1e-300);');
  [~, id] = lastwarn();
  bad = bad + check(isempty(id) && isempty(shown), 'warned with err asked for: %s %s', id, shown);
  bad = bad + check(isequal(size(err), size(x)), 'err is %s', mat2str(size(err)));

  lastwarn('', '');
  shown = evalc('p = gchi2cdf(1, 1);');
  [~, id] = lastwarn();
  bad = bad + check(isempty(id) && isempty(shown), 'warned at the default tolerance: %s', id);
end

% p and err have x's size, whatever it is, also as ans; p is in [0, 1] (at most 0 with
% 'log') and err is at least 0.
function bad = test_sizes()
  shapes = {[1 1], [1 5], [5 1], [2 3], [2 3 4], [3 1 1 2], [0 0], [0 3], [1 0 2]};
  bad = 0;
  for i = 1:numel(shapes)
    x = reshape(linspace(-2, 30, prod(shapes{i})), shapes{i});
    [p, err] = gchi2cdf(x, [6 3 -1], 2, [0 1 0.5], 0.5);
    one = gchi2cdf(x, [6 3 -1], 'upper');
    gchi2cdf(x, [6 3 -1], 'log');
    logarithm = ans;
    for out = {p, err, one, logarithm}
      bad = bad + check(isa(out{1}, 'double') && isreal(out{1}) && ~issparse(out{1}) ...
                        && isequal(size(out{1}), size(x)), 'x of size %s: an output of size %s', ...
                        mat2str(size(x)), mat2str(size(out{1})));
    end
    bad = bad + check(all(p(:) >= 0 & p(:) <= 1) && all(one(:) >= 0 & one(:) <= 1) ...
                      && all(logarithm(:) <= 0) && all(err(:) >= 0), ...
                      'x of size %s: values out of range', mat2str(size(x)));
  end
end

% help gchi2cdf shows the comment block of gchi2cdf.m, line for line, while calls go to the
% MEX.
function bad = test_help(mexdir)
  bad = check_help('gchi2cdf', fullfile(mexdir, 'gchi2cdf.m'), ...
                   'GCHI2CDF Generalized chi-square distribution function, in either tail.');
  bad = bad + check(exist('gchi2cdf') == 3, 'help changed what gchi2cdf resolves to');
end

% Every line of the help's Examples runs. With the real routine, the value a comment gives
% (the number it begins with, or that follows its last '=') is the result to the digits
% shown: within half a unit of the last.
function bad = test_examples(mexdir)
  lines = strsplit(fileread(fullfile(mexdir, 'gchi2cdf.m')), "\n", 'CollapseDelimiters', false);
  first = find(strcmp(strtrim(lines), '%   Examples:'), 1);
  bad = check(~isempty(first), 'the help has no Examples');
  examples = 0;
  for i = first + 1:numel(lines)
    line = strtrim(regexprep(lines{i}, '^%', ''));
    if isempty(line)
      break
    end
    [code, comment] = strtok(line, '%');
    examples = examples + 1;
    try
      evalc(code);
    catch err
      bad = bad + check(false, '"%s" failed: %s', strtrim(code), err.message);
      continue
    end
    shown = regexp(comment, '^%\s*([-+]?[\d.]+(?:e[-+]?\d+)?)|=\s*([-+]?[\d.]+(?:e[-+]?\d+)?)[^=]*$', ...
                   'tokens', 'once');
    name = regexp(code, '^\s*(\w+)\s*=', 'tokens', 'once');
    if isempty(shown) || isempty(name)
      continue
    end
    shown = shown{find(~cellfun(@isempty, shown), 1)};
    value = eval(name{1});
    [mantissa, exponent] = strtok(lower(shown), 'e');
    decimals = numel(mantissa) - find([mantissa '.'] == '.', 1);
    power = 0;
    if numel(exponent) > 1
      power = str2double(exponent(2:end));
    end
    tolerance = 0.5 * 10^(power - decimals);
    bad = bad + check(abs(value - str2double(shown)) <= tolerance, '"%s": %s = %.17g', ...
                      strtrim(code), name{1}, value);
  end
  bad = bad + check(examples >= 4, '%d examples in the help', examples);
end
