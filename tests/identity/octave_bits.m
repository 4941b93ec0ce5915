function octave_bits(mexdir, name, calls, out)
%OCTAVE_BITS Writes what each call of a call file gave, as mex_bits does.
%   OCTAVE_BITS(MEXDIR, NAME, CALLS, OUT) puts MEXDIR first on the path and makes every
%   call "NLHS INPUT..." of the file CALLS to the function NAME with feval (mex_bits.cpp
%   describes the form: double arrays as their dimensions and the hex digits of their
%   bits, texts in single quotes). It writes a line a call to OUT: the outputs in the same
%   form and the last warning, or the error; Octave's "NAME: " before a message is left out,
%   as the stand-in host has none.
  addpath(mexdir);
  in = fopen(calls, 'r');
  output = fopen(out, 'w');
  line = fgetl(in);
  while ischar(line)
    fields = strsplit(strtrim(line), ' ');
    nlhs = str2double(fields{1});
    inputs = cellfun(@decode, fields(2:end), 'UniformOutput', false);
    lastwarn('', '');
    try
      outputs = cell(1, max(nlhs, 1));
      if nlhs == 0
        feval(name, inputs{:});
        outputs{1} = ans;
      else
        [outputs{:}] = feval(name, inputs{:});
      end
      text = strjoin(cellfun(@encode, outputs, 'UniformOutput', false), ' ');
      [message, id] = lastwarn();
      if ~isempty(id)
        text = sprintf('%s warning %s: %s', text, id, unnamed(message, name));
      end
    catch err
      text = sprintf('error %s: %s', err.identifier, unnamed(err.message, name));
    end
    fprintf(output, '%s\n', text);
    line = fgetl(in);
  end
  fclose(in);
  fclose(output);
end

function a = decode(token)
  if numel(token) >= 2 && token(1) == "'" && token(end) == "'"
    a = token(2:end - 1);
    return
  end
  [dims, data] = strtok(token, ':');
  dims = str2double(strsplit(dims, 'x'));
  if numel(data) > 1
    a = reshape(hex2num(strsplit(data(2:end), ',')), dims);
  else
    a = zeros(dims);
  end
end

function text = encode(a)
  text = [sprintf('%dx', size(a))(1:end - 1) ':'];
  if ~isa(a, 'double') || ~isreal(a) || issparse(a)
    text = [text 'not a real full double'];
  elseif ~isempty(a)
    text = [text strjoin(cellstr(lower(num2hex(a(:))))', ',')];
  end
end

function message = unnamed(message, name)
  if strncmp(message, [name ': '], numel(name) + 2)
    message = message(numel(name) + 3:end);
  end
end
