#!/usr/bin/env python3
"""Disassembles the objects of math/, the kernel and GCHI2CDF with the target's objdump and
checks the vector code.

  check_avx2_stack.py OBJDUMP OBJECT...

- no instruction that needs its 256-bit memory operand aligned (vmovapd, vmovaps,
  vmovdqa, the non-temporal moves) addresses the stack (relative to the stack or frame
  pointer): 64-bit Windows keeps the stack aligned to 16 bytes only, so such an access
  faults when the compiler spills a vector to a slot it takes to be aligned to 32; VEX
  arithmetic with a memory operand and vmovupd do not need alignment;
- no FMA instruction anywhere: the bits must not depend on the CPU.
Prints every failure, the count of 256-bit stack accesses seen, and "N passed, N failed";
exits 1 on any failure.
"""
import re
import subprocess
import sys

ALIGNED = re.compile(r"^(vmovap[sd]|vmovdqa(32|64)?|vmovnt(dq|dqa|pd|ps))$")
FMA = re.compile(r"^v?f(n)?m(add|sub|addsub|subadd)\d*[ps][sd]$")
STACK = re.compile(r"\(%(r|e)(sp|bp)[,)]")


def main():
    objdump, objects = sys.argv[1], sys.argv[2:]
    failures = []
    stack_ymm = 0
    functions = 0
    for obj in objects:
        text = subprocess.run([objdump, "-d", "--no-show-raw-insn", obj], check=True,
                              capture_output=True, text=True).stdout
        function = "?"
        for line in text.splitlines():
            m = re.match(r"^[0-9a-f]+ <(.+)>:$", line)
            if m:
                function = m.group(1)
                functions += 1
                continue
            m = re.match(r"^\s*[0-9a-f]+:\s+(\S+)\s*(.*)$", line)
            if not m:
                continue
            mnemonic, operands = m.group(1), m.group(2)
            if FMA.match(mnemonic):
                failures.append("%s: %s: FMA instruction: %s %s" % (obj, function, mnemonic, operands))
            if "%ymm" in operands and STACK.search(operands):
                stack_ymm += 1
                if ALIGNED.match(mnemonic):
                    failures.append("%s: %s: aligned 256-bit stack access: %s %s"
                                    % (obj, function, mnemonic, operands))
    for f in failures:
        print("FAILED: " + f)
    if functions == 0:
        failures.append("no functions disassembled")
        print("FAILED: no functions disassembled")
    print("%d functions, %d 256-bit stack accesses (none needs alignment)" % (functions, stack_ymm)
          if not failures else "%d functions" % functions)
    print("%d passed, %d failed" % (0 if failures else 1, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
