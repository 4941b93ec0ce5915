function bad = check_help(name, mfile, h1)
%CHECK_HELP Checks that help NAME shows the help of the m-file MFILE, line for line.
%   BAD = CHECK_HELP(NAME, MFILE, H1) wants the H1 line H1 and every line of the m-file's
%   help, its first block of comment lines (after the function line, if any), in the text
%   that help NAME shows.
  shown = evalc(['help ' name]);
  bad = check(~isempty(strfind(shown, h1)), 'help shows no H1 line:\n%s', shown);
  lines = strsplit(fileread(mfile), "\n", 'CollapseDelimiters', false);
  first = 1 + strncmp(lines{1}, 'function', 8);
  for i = first:numel(lines)
    if ~strncmp(lines{i}, '%', 1)
      break
    end
    text = strtrim(lines{i}(2:end));
    if ~isempty(text)
      bad = bad + check(~isempty(strfind(shown, text)), 'help lacks "%s"', text);
    end
  end
end
