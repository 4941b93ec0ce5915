function bad = check_no_mex(name, mexdir, call, extra)
%CHECK_NO_MEX Checks NAME.m alone on the path, without the MEX file beside it (a copy in a
%folder of its own): NAME resolves to that copy, CALL() raises NAME:noMex, and its message
%names the MEX file this host needs (mexext), those the release ships for Windows, and
%every text of the cell EXTRA; afterwards NAME is the MEX file of MEXDIR again.
  if nargin < 4
    extra = {};
  end
  folder = tempname();
  mkdir(folder);
  copyfile(fullfile(mexdir, [name '.m']), folder);
  rmpath(mexdir);
  clear(name);
  addpath(folder);
  unwind_protect
    bad = check(strcmp(which(name), fullfile(folder, [name '.m'])), '%s resolves to %s', ...
                name, which(name));
    try
      call();
      bad = bad + check(false, 'no error from %s.m alone', name);
    catch err
      bad = bad + check(strcmp(err.identifier, [name ':noMex']), 'identifier %s', ...
                        err.identifier);
      for part = [{[name '.' mexext()], [name '.mexw64'], [name '.mexw32']}, extra]
        bad = bad + check(~isempty(strfind(err.message, part{1})), ...
                          'message "%s" lacks "%s"', err.message, part{1});
      end
    end
  unwind_protect_cleanup
    rmpath(folder);
    confirm_recursive_rmdir(false, 'local');
    rmdir(folder, 's');
    addpath(mexdir);
  end
  clear(name);
  bad = bad + check_resolves(name, mexdir);
end
