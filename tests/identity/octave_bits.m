function octave_bits(mexdir, cases, out)
%OCTAVE_BITS Writes the bits of qfcdf.mex's answer to each case of a case file.
%   OCTAVE_BITS(MEXDIR, CASES, OUT) calls qfcdf from MEXDIR on every line
%   "N x h lambda_1 ... lambda_m" of CASES (N in decimal, the others as the 16 hex digits
%   of their bits) and writes each answer's bits, 16 hex digits a line, to OUT.
  addpath(mexdir);
  in = fopen(cases, 'r');
  output = fopen(out, 'w');
  line = fgetl(in);
  while ischar(line)
    fields = strsplit(strtrim(line), ' ');
    N = str2double(fields{1});
    x = hex2num(fields{2});
    h = hex2num(fields{3});
    lambda = zeros(numel(fields) - 3, 1);
    for j = 1:numel(lambda)
      lambda(j) = hex2num(fields{3 + j});
    end
    fprintf(output, '%s\n', num2hex(qfcdf(x, lambda, h, N)));
    line = fgetl(in);
  end
  fclose(in);
  fclose(output);
end
