function bad = check_error(name, arguments, nout, identifier, part)
%CHECK_ERROR Checks the error of a MEX function's call, as Octave shows it.
%   BAD = CHECK_ERROR(NAME, ARGUMENTS, NOUT, IDENTIFIER, PART) calls NAME with the cell
%   array ARGUMENTS and NOUT outputs (at least 1). The call must raise IDENTIFIER, with a
%   message that Octave begins with "NAME: ", once (the text itself leaves the name to
%   the host), and that holds PART (what the input was), unless PART is empty.
  outputs = cell(1, max(nout, 1));
  try
    [outputs{:}] = feval(name, arguments{:});
    bad = check(false, 'no error, expected %s', identifier);
    return
  catch err
  end
  prefix = [name ': '];
  bad = check(strcmp(err.identifier, identifier), 'identifier %s, expected %s (%s)', ...
              err.identifier, identifier, err.message);
  named_once = strncmp(err.message, prefix, numel(prefix)) ...
               && ~strncmp(err.message, [prefix name], numel(prefix) + numel(name));
  bad = bad + check(named_once, 'message "%s"', err.message);
  bad = bad + check(isempty(part) || ~isempty(strfind(err.message, part)), ...
                    'message "%s" does not say "%s"', err.message, part);
end
