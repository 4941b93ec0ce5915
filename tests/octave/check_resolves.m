function bad = check_resolves(name, mexdir)
%CHECK_RESOLVES Checks that the function NAME is the MEX file NAME.mex of MEXDIR.
  bad = check(exist(name) == 3, '%s is not a MEX file here (exist = %d)', name, exist(name));
  bad = bad + check(strcmp(which(name), fullfile(mexdir, [name '.mex'])), ...
                    '%s resolves to %s', name, which(name));
end
