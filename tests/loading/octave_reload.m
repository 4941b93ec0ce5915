function failures = octave_reload(mexdir, name, cycles)
%OCTAVE_RELOAD A .mex cleared and called again, many times in one Octave session.
%   FAILURES = OCTAVE_RELOAD(MEXDIR, NAME, CYCLES) puts MEXDIR (NAME.mex beside NAME.m, NAME
%   one of our functions) first on the path, then CYCLES times: clear NAME, which unloads the
%   library, and call it again for an answer and for an error (too few inputs). Every answer
%   must have the bits of the first, every error the identifier NAME:nargin, and the library
%   must be unmapped after each clear. After a few cycles to settle, the resident memory of
%   the process (/proc/self/statm) is measured before and after the CYCLES more; it may grow
%   by at most 4 MiB in all, that is about a page a cycle, so that a library, a page or a
%   copy of the data kept by each load shows, while Octave's and the allocator's own slack
%   does not.
%   Prints what failed and "N passed, N failed"; returns the number of failures.
  addpath(mexdir);
  tolerance = 4 * 1024 * 1024;
  settle = 20;
  switch name
    case 'qfcdf'
      typical = {3.84, 1, 0.1, 499};
    case {'gchi2cdf', 'gchi2pdf'}
      typical = {3.84, 1};
    case 'gchi2inv'
      typical = {0.95, 1};
    case 'qfcdfparams'
      typical = {3.84, 1, 1e-6};
    otherwise
      error('octave_reload:name', 'no calls for the function %s', name);
  end
  refused = typical(1:end - 1);
  first = feval(name, typical{:});

  wrong_answers = 0;
  wrong_errors = 0;
  still_mapped = 0;
  for i = 1:(settle + cycles)
    if i == settle + 1
      before = resident_bytes();
    end
    clear(name)
    if mapped(name)
      still_mapped = still_mapped + 1;
    end
    p = feval(name, typical{:});
    if ~strcmp(num2hex(p), num2hex(first))
      wrong_answers = wrong_answers + 1;
    end
    try
      feval(name, refused{:});
      wrong_errors = wrong_errors + 1;
    catch err
      if ~strcmp(err.identifier, [name ':nargin'])
        wrong_errors = wrong_errors + 1;
      end
    end
  end
  after = resident_bytes();
  growth = after - before;
  printf('over %d cycles: resident %d -> %d KiB (%+d)\n', cycles, before / 1024, after / 1024, ...
         growth / 1024);

  results = [
    check(still_mapped == 0, '%s.mex still mapped after clear in %d cycles', name, still_mapped)
    check(wrong_answers == 0, 'another answer in %d cycles', wrong_answers)
    check(wrong_errors == 0, 'no %s:nargin in %d cycles', name, wrong_errors)
    check(growth <= tolerance, 'resident memory grew by %d KiB', growth / 1024)
  ];
  failures = sum(results);
  printf('%d passed, %d failed\n', numel(results) - failures, failures);
end

function bad = check(ok, varargin)
  bad = ~ok;
  if bad
    printf(['FAILED ' varargin{1} '\n'], varargin{2:end});
  end
end

function bytes = resident_bytes()
  fields = sscanf(fileread('/proc/self/statm'), '%d');
  [~, page] = system('getconf PAGESIZE');
  bytes = fields(2) * str2double(page);
end

function yes = mapped(name)
  yes = ~isempty(strfind(fileread('/proc/self/maps'), ['/' name '.mex']));
end
