function failures = octave_out_of_memory(mexdir)
%OCTAVE_OUT_OF_MEMORY qfcdf.mex in Octave when its work array cannot be had.
%   FAILURES = OCTAVE_OUT_OF_MEMORY(MEXDIR) puts MEXDIR (qfcdf.mex beside qfcdf.m) first on
%   the path and makes 2^23 zero weights (64 MiB). Then it lowers the address-space limit of
%   this very Octave process (prlimit on its own pid) to what it uses now plus 16 MiB, so
%   that the kernel's work array of 2^23 doubles cannot be had: the call must raise
%   qfcdf:outOfMemory, and the typical call must still be answered. With the limit lifted
%   again, the same weights must give the answer of no weights at all, bit for bit.
%   (Allocations this large are mapped afresh by the C library, never taken from memory
%   the heap already holds, so the limit decides.)
%   Prints what failed and "N passed, N failed"; returns the number of failures.
  addpath(mexdir);
  lambda = zeros(2^23, 1);
  typical = qfcdf(3.84, 1, 0.1, 499);
  no_weights = qfcdf(1, [], 0.1, 3);

  status = fileread('/proc/self/status');
  vmsize = str2double(regexp(status, 'VmSize:\s*(\d+) kB', 'tokens', 'once'){1}) * 1024;
  limited = set_limit(sprintf('%d:', vmsize + 16 * 1024 * 1024));

  identifier = '';
  try
    qfcdf(1, lambda, 0.1, 3);
  catch err
    identifier = err.identifier;
  end
  typical_under_limit = NaN;
  try
    typical_under_limit = qfcdf(3.84, 1, 0.1, 499);
  catch err
    printf('  the typical call under the limit raised %s: %s\n', err.identifier, err.message);
  end
  lifted = set_limit('unlimited:');
  p = qfcdf(1, lambda, 0.1, 3);

  results = [
    check(limited && lifted, 'prlimit could not set the address-space limit')
    check(strcmp(identifier, 'qfcdf:outOfMemory'), ...
          'the refused work array raised "%s", not qfcdf:outOfMemory', identifier)
    check(same_bits(typical_under_limit, typical), 'the typical call under the limit failed')
    check(same_bits(p, no_weights), 'the zero weights with the limit lifted: %.17g, not %.17g', ...
          p, no_weights)
  ];
  failures = sum(results);
  printf('%d passed, %d failed\n', numel(results) - failures, failures);
end

% Sets the soft address-space limit of this process ("BYTES:" or "unlimited:").
function ok = set_limit(value)
  [status, out] = system(sprintf('prlimit --pid %d --as=%s', getpid(), value));
  ok = status == 0;
  if ~ok
    printf('  prlimit: %s\n', out);
  end
end

function ok = same_bits(a, b)
  ok = isa(a, 'double') && isscalar(a) && isreal(a) && strcmp(num2hex(a), num2hex(b));
end

function bad = check(ok, varargin)
  bad = ~ok;
  if bad
    printf(['FAILED ' varargin{1} '\n'], varargin{2:end});
  end
end
