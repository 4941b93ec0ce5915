function bad = check(ok, varargin)
%CHECK 0 when OK is true; otherwise prints the message (a format and its values) and returns 1.
  bad = 0;
  if ~ok
    printf(['  ' varargin{1} '\n'], varargin{2:end});
    bad = 1;
  end
end
