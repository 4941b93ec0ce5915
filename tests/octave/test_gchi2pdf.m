function failures = test_gchi2pdf(mexdir)
%TEST_GCHI2PDF Tests of gchi2pdf.mex in a running Octave; returns the number of failures.
%   TEST_GCHI2PDF(MEXDIR) puts MEXDIR, which holds gchi2pdf.mex and gchi2pdf.m side by side
%   as an installed copy does, first on the path and runs every test below.
  addpath(mexdir);
  tests = {
    'resolves to the build',         @() check_resolves('gchi2pdf', mexdir)
    'values of known laws',          @pdf_values
    'outputs of x''s size',          @pdf_sizes
    'errors and identifiers',        @pdf_errors
    'the accuracy warning',          @pdf_warning
    'the examples of the help',      @() pdf_examples(mexdir)
    'gchi2pdf.m where no MEX is',    @() check_no_mex('gchi2pdf', mexdir, @() gchi2pdf(1, 1))
  };
  failures = run_tests(tests);
end

% Densities in closed form, to the default relative tolerance.
function bad = pdf_values()
  cases = {
    % f                                         exact
    gchi2pdf(1, 1),                             exp(-1/2) / sqrt(2 * pi)
    gchi2pdf(3, 1, 4),                          3 * exp(-3/2) / 4
    gchi2pdf(1, [1 1 -1 -1]),                   exp(-1/2) / 4
    gchi2pdf(-1, [1 1 -1 -1]),                  exp(-1/2) / 4
    gchi2pdf(2.5, [], [], [], 2, 0.5),          exp(-1/2) / (2 * sqrt(2 * pi))
    gchi2pdf(0, 1, 2),                          0.5
    gchi2pdf(7, 2, 2, 0, 0, 1),                 exp(-6/4) / 4
  };
  bad = 0;
  for i = 1:rows(cases)
    [f, exact] = cases{i, :};
    bad = bad + check(abs(f - exact) <= 1e-12 * exact, 'case %d: %.17g, exact %.17g', ...
                      i, f, exact);
  end
  bad = bad + check(gchi2pdf(0, 1) == Inf, 'chi2(1) at 0 is not Inf');
  bad = bad + check(gchi2pdf(-1, 1) == 0, 'chi2(1) at -1 is not 0');
  bad = bad + check(isnan(gchi2pdf(3, [], [], [], 0, 3)), 'a point mass is not NaN');
  bad = bad + check(isnan(gchi2pdf(NaN, 1)), 'NaN does not give NaN');
  l = gchi2pdf(3000, 1, 'log');
  exact = -1500 - log(sqrt(2 * pi * 3000));
  bad = bad + check(abs(l - exact) <= 1e-12 * abs(exact), 'log at 3000: %.17g', l);
end

function bad = pdf_sizes()
  x = reshape(linspace(0.1, 12, 12), [3 2 2]);
  [f, err] = gchi2pdf(x, [6 3 1]);
  bad = check(isequal(size(f), [3 2 2]) && isequal(size(err), [3 2 2]), 'sizes %s', ...
              mat2str(size(f)));
  bad = bad + check(all(err(:) <= 1e-12 * f(:)), 'err above the tolerance');
  bad = bad + check(isempty(gchi2pdf(zeros(0, 3), 1)), 'an empty x');
end

% Every identifier of the help that inputs can raise, from real Octave values. Not here:
% gchi2pdf:tooManyTerms (2^31 weights do not fit in memory) and gchi2pdf:outOfMemory.
function bad = pdf_errors()
  cases = {
    {},                              1, 'gchi2pdf:nargin'
    {1},                             1, 'gchi2pdf:nargin'
    {1, 1},                          3, 'gchi2pdf:nargout'
    {single(1), 1},                  1, 'gchi2pdf:notDouble'
    {1, int32(1)},                   1, 'gchi2pdf:notDouble'
    {complex(1, 1), 1},              1, 'gchi2pdf:complex'
    {1, ones(2)},                    1, 'gchi2pdf:notVector'
    {1, [1 2], [1 2 3]},             1, 'gchi2pdf:lengthMismatch'
    {1, 1, [], [], [1 2]},           1, 'gchi2pdf:notScalar'
    {1, [1 NaN]},                    1, 'gchi2pdf:notFinite'
    {1, 1, 0},                       1, 'gchi2pdf:degreesOfFreedom'
    {1, 1, 1, -0.5},                 1, 'gchi2pdf:nonCentrality'
    {1, 1, [], [], -1},              1, 'gchi2pdf:scale'
    {1, 1, 'RelTol', 1},             1, 'gchi2pdf:tolerance'
    {1, 1, 'upper'},                 1, 'gchi2pdf:option'
    {1, 1, 'RelTol'},                1, 'gchi2pdf:option'
  };
  bad = 0;
  for i = 1:rows(cases)
    [inputs, outputs, identifier] = cases{i, :};
    got = '';
    try
      out = cell(1, outputs);
      [out{:}] = gchi2pdf(inputs{:});
    catch err
      got = err.identifier;
    end
    bad = bad + check(strcmp(got, identifier), 'case %d: %s, not %s', i, got, identifier);
  end
end

% A tolerance no double can meet draws gchi2pdf:accuracy, once, only without err.
function bad = pdf_warning()
  lastwarn('');
  f = gchi2pdf([1 2 3], 1, 'RelTol', 1e-18);
  [message, identifier] = lastwarn();
  bad = check(strcmp(identifier, 'gchi2pdf:accuracy'), 'no accuracy warning: %s', identifier);
  lastwarn('');
  [f, err] = gchi2pdf([1 2 3], 1, 'RelTol', 1e-18);
  [message, identifier] = lastwarn();
  bad = bad + check(isempty(identifier), 'a warning with err: %s', identifier);
end

% The lines of the help's Examples run, and give the values their comments show.
function bad = pdf_examples(mexdir)
  text = fileread(fullfile(mexdir, 'gchi2pdf.m'));
  block = regexp(text, 'Examples:\s*\n(.*?)\n%\s*\n%\s*See also', 'tokens', 'once');
  bad = check(~isempty(block), 'no Examples in the help');
  if bad
    return;
  end
  lines = strsplit(block{1}, "\n");
  for i = 1:numel(lines)
    code = regexprep(lines{i}, '^%\s*', '');
    try
      evalc(code);
    catch err
      bad = bad + check(false, 'example "%s": %s', code, err.message);
    end
  end
  bad = bad + check(abs(gchi2pdf(1, 1) - 0.24197072451914) < 1e-14, 'first example');
  bad = bad + check(abs(gchi2pdf(3000, 1, 'log') + 1504.92212231703) < 1e-10, 'log example');
end
