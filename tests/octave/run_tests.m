function failures = run_tests(tests)
%RUN_TESTS Runs a table of tests; returns the number of failures.
%   TESTS has one row per test: its name and a function handle that returns the number of
%   failures it found. A test that raises an error counts as one failure. Each test's
%   result is printed on a line of its own, then a count.
  failures = 0;
  failed_tests = 0;
  for i = 1:rows(tests)
    try
      bad = tests{i, 2}();
    catch err
      printf('  unexpected error: %s (%s)\n', err.message, err.identifier);
      bad = 1;
    end
    if bad == 0
      printf('ok    %s\n', tests{i, 1});
    else
      printf('FAIL  %s (%d)\n', tests{i, 1}, bad);
      failed_tests = failed_tests + 1;
    end
    failures = failures + bad;
  end
  printf('%d passed, %d failed\n', rows(tests) - failed_tests, failed_tests);
end
