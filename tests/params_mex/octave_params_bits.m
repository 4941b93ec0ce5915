function octave_params_bits(mexdir, cases, out)
%OCTAVE_PARAMS_BITS Writes the bits of qfcdfparams.mex's outputs for each case of a file.
%   OCTAVE_PARAMS_BITS(MEXDIR, CASES, OUT) calls qfcdfparams from MEXDIR on every line
%   "x tol lambda_1 ... lambda_m" of CASES (each the 16 hex digits of a double's bits) and
%   writes the bits of h, N and bound, or "error" and the identifier, a line a case, to OUT.
  addpath(mexdir);
  in = fopen(cases, 'r');
  output = fopen(out, 'w');
  line = fgetl(in);
  while ischar(line)
    values = hex2num(strsplit(strtrim(line), ' '));
    try
      [h, N, bound] = qfcdfparams(values(1), values(3:end)(:), values(2));
      fprintf(output, '%s %s %s\n', num2hex(h), num2hex(N), num2hex(bound));
    catch err
      fprintf(output, 'error %s\n', err.identifier);
    end
    line = fgetl(in);
  end
  fclose(in);
  fclose(output);
end
