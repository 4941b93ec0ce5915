#!/usr/bin/env python3
"""Reads a Windows MEX library with the mingw objdump and checks what the loader sees.

  check_dll.py OBJDUMP DLL EXPECTED_IMPORTS [--realigns-stack] [--objects OBJ...]

- the file format (PE32+ for .mexw64, PE32 for .mexw32) and the name in the export
  directory, which is the library's own file name;
- the exports: MEXFUNCTION alone, by name;
- the imports: every DLL and entry point, compared with the exact list in
  EXPECTED_IMPORTS ("DLL entry" a line), so a new dependency fails (a list not yet written
  fails too, and the DLL's imports are printed in its form, to be reviewed and kept);
- --realigns-stack: MEXFUNCTION aligns its stack to 16 bytes before it calls anything or
  stores a vector to the stack, so a caller that keeps only 4-byte alignment is safe;
- --objects: the object files of our own code contribute no constructors, destructors,
  thread-local data or x87 arithmetic, and call no math function of the C runtime (the
  kernel computes with its own sine, arctangent and fourth root).
Prints every failure and "N passed, N failed"; exits 1 on any failure.
"""
import re
import subprocess
import sys

failures = []
passes = 0


def check(ok, what):
    global passes
    if ok:
        passes += 1
    else:
        failures.append(what)
        print("FAILED: " + what)


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def parse_private_headers(text):
    """The export directory's name, the exported names and (DLL, entry) imports."""
    export_name = None
    exports = []
    imports = []
    section = None
    dll = None
    for line in text.splitlines():
        if line.startswith("The Import Tables"):
            section = "imports"
        elif line.startswith("The Export Tables"):
            section = "exports"
        elif line.startswith("The Function Table") or line.startswith("PE File Base"):
            section = None
        elif section == "imports":
            m = re.match(r"\s*DLL Name: (\S+)", line)
            if m:
                dll = m.group(1)
                continue
            m = re.match(r"\s*[0-9a-f]+\s+\d+\s+(\S+)\s*$", line)
            if m and dll:
                imports.append((dll, m.group(1)))
            elif not line.strip():
                dll = None
        elif section == "exports":
            m = re.match(r"Name\s+[0-9a-f]+\s+(\S+)", line)
            if m:
                export_name = m.group(1)
            m = re.match(r"\s*\[\s*\d+\]\s+(\S+)\s*$", line)
            if m:
                exports.append(m.group(1))
    return export_name, exports, imports


def export_address(text, name):
    base = int(re.search(r"^ImageBase\s+([0-9a-f]+)", text, re.M).group(1), 16)
    rvas = re.findall(r"\[\s*\d+\] \+base\[\s*\d+\]\s+([0-9a-f]+) Export RVA", text)
    if "[Ordinal/Name Pointer] Table" not in text:
        return None
    names = re.findall(r"^\s*\[\s*(\d+)\]\s+(\S+)\s*$",
                       text.split("[Ordinal/Name Pointer] Table", 1)[1], re.M)
    for index, exported in names:
        if exported == name:
            return base + int(rvas[int(index)], 16)
    return None


def entry_realigns_stack(objdump, dll, address):
    """True when the code at address does `and $-16,%esp` before its first call and
    before any aligned vector store relative to %esp or %ebp."""
    text = run(objdump, "-d", "--no-show-raw-insn", "--start-address=%#x" % address,
               "--stop-address=%#x" % (address + 512), dll)
    for line in text.splitlines():
        m = re.match(r"\s*[0-9a-f]+:\s+(.*)$", line)
        if not m:
            continue
        instruction = m.group(1)
        if re.match(r"and\s+\$0xfffffff0,%esp", instruction):
            return True
        if instruction.startswith("call") or instruction.startswith("ret"):
            return False
        if re.match(r"(movaps|movapd|movdqa)\s+%xmm\d+,.*%e[sb]p", instruction):
            return False
    return False


# Sections that make a loader or the C runtime run code or set up data at load time.
STARTUP_SECTIONS = re.compile(r"^(\.ctors|\.dtors|\.init_array|\.fini_array|\.CRT\$|\.tls)")
# x87 instructions that round a result (loads and stores of doubles are exact).
X87_ARITHMETIC = re.compile(
    r"\s(f(i?)(add|sub|subr|mul|div|divr)p?|fsqrt|fsin|fcos|fsincos|fptan|fpatan|"
    r"fyl2x|fyl2xp1|f2xm1|fprem1?|frndint|fscale)\s")


# The C runtime's math functions, float and long double variants included.
C_MATH = re.compile(
    r"^(sin|cos|tan|asin|acos|atan|atan2|sinh|cosh|tanh|asinh|acosh|atanh|sincos|exp|exp2|"
    r"expm1|log|log2|log10|log1p|pow|sqrt|cbrt|hypot|fmod|remainder|ldexp|frexp|modf|"
    r"floor|ceil|round|trunc|lround|llround|rint|nearbyint)[fl]?$")


def undefined_symbols(objdump, obj):
    """The names an object file refers to but does not define (section 0), without the
    32-bit ABI's leading underscore or an import's __imp_ prefix."""
    names = re.findall(r"\(sec\s+0\).*\s(\S+)$", run(objdump, "-t", obj), re.M)
    stripped = []
    for name in names:
        if name.startswith("__imp_"):
            name = name[len("__imp_"):]
        stripped.append(name[1:] if name.startswith("_") else name)
    return stripped


def check_objects(objdump, objects):
    for obj in objects:
        sections = re.findall(r"^\s*\d+\s+(\S+)", run(objdump, "-h", obj), re.M)
        startup = [s for s in sections if STARTUP_SECTIONS.match(s)]
        check(not startup, "%s has no load-time sections (found %s)" % (obj, startup))
        x87 = [line.strip() for line in run(objdump, "-d", "--no-show-raw-insn", obj)
               .splitlines() if X87_ARITHMETIC.search(line + " ")]
        check(not x87, "%s has no x87 arithmetic (found %s)" % (obj, x87[:3]))
        math = sorted(n for n in undefined_symbols(objdump, obj) if C_MATH.match(n))
        check(not math, "%s calls no math of the C runtime (found %s)" % (obj, math))


def main(argv):
    objdump, dll, expected_file = argv[1:4]
    options = argv[4:]
    realign = "--realigns-stack" in options
    objects = options[options.index("--objects") + 1:] if "--objects" in options else []

    file_name = dll.replace("\\", "/").rsplit("/", 1)[-1]
    headers = run(objdump, "-p", dll)
    export_name, exports, imports = parse_private_headers(headers)

    wanted_format = "pei-x86-64" if file_name.endswith(".mexw64") else "pei-i386"
    check(re.search(r"file format " + wanted_format + r"\b", headers) is not None,
          "%s is %s" % (file_name, wanted_format))
    check(export_name == file_name,
          "export directory name is %s (found %s)" % (file_name, export_name))
    check(exports == ["MEXFUNCTION"], "exports are MEXFUNCTION alone (found %s)" % exports)

    found = sorted(imports)
    try:
        with open(expected_file) as f:
            expected = sorted(tuple(line.split()) for line in f
                              if line.strip() and not line.startswith("#"))
    except FileNotFoundError:
        # A new library: its list, to review before it is kept as the expected one.
        print("no list %s; %s imports:" % (expected_file, file_name))
        print("".join("%s %s\n" % entry for entry in found), end="")
        expected = []
    missing = sorted(set(expected) - set(found))
    extra = sorted(set(found) - set(expected))
    check(found == expected, "imports as listed in %s (missing %s, unexpected %s)"
          % (expected_file, missing, extra))

    if realign:
        address = export_address(headers, "MEXFUNCTION")
        check(address is not None and entry_realigns_stack(objdump, dll, address),
              "MEXFUNCTION aligns its stack to 16 bytes on entry")
    check_objects(objdump, objects)

    print("%d passed, %d failed" % (passes, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
