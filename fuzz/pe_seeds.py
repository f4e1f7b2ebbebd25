#!/usr/bin/env python3
"""Writes the seeds of corpus/module_loader/: small PE32 DLL images.

- engine.dll: the skin engine image as the build makes and embeds it
  (build/generated/skinengine.dll, or the path given).
- Small images written here from scratch, each a few hundred bytes of headers
  and one or two sections: an entry point alone, imports by name and by
  ordinal from "skinhost.dll" (the host module the program registers, so they
  resolve), relocations at the preferred base and away from it, exports by
  name and by ordinal with a forwarder among them, an image that is not a
  DLL, entry points that refuse the attach or fault, and one that hands the
  host a colour and a style text.
- malformed-*: the fully featured small image with one field broken each, in
  the shapes the loader's tests derive from the engine image
  (tests/skin/malformed_image_test.cpp); exports-*: broken export tables of an
  image that still loads.

usage: python3 fuzz/pe_seeds.py [ENGINE_DLL]   (fuzz/seeds.py calls it too)
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
DEFAULT_ENGINE = os.path.join(ROOT, "build", "generated", "skinengine.dll")
TARGET = "module_loader"

SECTION_ALIGNMENT = 0x1000
FILE_ALIGNMENT = 0x200
NT = 0x40  # e_lfanew: the NT headers right after the DOS header
OUTSIDE = 0x7FFFFFF0  # an address far outside any image

# "skinhost.dll" in the order the host registers its routines: ordinal 1 first.
SKIN_HOST = ["SkinHost_Begin", "SkinHost_SetColour", "SkinHost_AppendStyle", "SkinHost_Commit"]


def u16(n):
    return struct.pack("<H", n)


def u32(n):
    return struct.pack("<I", n & 0xFFFFFFFF)


def align(n, a):
    return (n + a - 1) // a * a


class Image:
    """A DLL image under construction: one read-write-execute section that
    holds code, data and the import and export tables, and a .reloc section
    written from the recorded HIGHLOW locations."""

    def __init__(self, image_base=0x10000000, dll=True):
        self.image_base = image_base
        self.dll = dll
        self.text = bytearray()
        self.relocations = []  # RVAs of 32-bit absolute addresses
        self.directories = {}  # index -> (rva, size)
        self.entry = 0
        self.extra_sections = []  # (name, rva offset from the end, virtual size): no raw data

    def rva(self):
        return 0x1000 + len(self.text)

    def place(self, data, alignment=4):
        while len(self.text) % alignment:
            self.text.append(0)
        at = self.rva()
        self.text += data
        return at

    def va(self, rva):
        return self.image_base + rva

    def code(self, parts):
        """Places code given as bytes and ("abs", rva) items: an absolute
        address that the loader relocates."""
        at = self.place(b"", 16)
        for part in parts:
            if isinstance(part, tuple):
                self.relocations.append(self.rva())
                self.text += u32(self.va(part[1]))
            else:
                self.text += part
        return at

    def imports(self, dll, routines):
        """Import tables for one DLL: routines are names or ordinals. Returns
        the RVA of each routine's address table slot."""
        hint_names = []
        for r in routines:
            if isinstance(r, int):
                hint_names.append(0x80000000 | r)
            else:
                hint_names.append(self.place(u16(0) + r.encode() + b"\0", 2))
        thunks = b"".join(u32(v) for v in hint_names) + u32(0)
        lookup = self.place(thunks)
        table = self.place(thunks)
        name = self.place(dll.encode() + b"\0")
        descriptors = u32(lookup) + u32(0) + u32(0) + u32(name) + u32(table) + b"\0" * 20
        self.directories[1] = (self.place(descriptors), len(descriptors))
        self.directories[12] = (table, len(thunks))
        return [table + 4 * i for i in range(len(routines))]

    def exports(self, dll, base, functions, names):
        """An export directory: functions maps ordinal - base to an RVA or to
        a forwarder text; names maps export name to ordinal - base. The name
        texts lie one after another in the order of the name table."""
        start = self.place(b"\0" * 40)
        count = max(functions) + 1
        addresses = self.place(b"\0" * 4 * count)
        ordered = sorted(names)
        name_table = self.place(b"\0" * 4 * len(ordered))
        ordinals = self.place(b"".join(u16(names[n]) for n in ordered), 2)
        dll_name = self.place(dll.encode() + b"\0", 1)
        name_rvas = [self.place(n.encode() + b"\0", 1) for n in ordered]
        forwarders = {i: self.place(f.encode() + b"\0", 1) for i, f in functions.items() if isinstance(f, str)}
        end = self.rva()
        for i, f in functions.items():
            self.set32(addresses + 4 * i, forwarders[i] if isinstance(f, str) else f)
        for k, r in enumerate(name_rvas):
            self.set32(name_table + 4 * k, r)
        header = u32(0) + u32(0) + u16(0) + u16(0) + u32(dll_name) + u32(base) + u32(count) + u32(len(ordered)) \
            + u32(addresses) + u32(name_table) + u32(ordinals)
        self.text[start - 0x1000:start - 0x1000 + 40] = header
        self.directories[0] = (start, end - start)

    def set32(self, rva, value):
        self.text[rva - 0x1000:rva - 0x1000 + 4] = u32(value)

    def bss(self, size):
        """A section of zeros that the file does not carry."""
        self.extra_sections.append((b".bss", size))

    def relocation_blocks(self):
        blocks = b""
        pages = sorted({r & ~0xFFF for r in self.relocations})
        for page in pages:
            entries = [(3 << 12) | (r - page) for r in sorted(self.relocations) if r & ~0xFFF == page]
            if len(entries) % 2:
                entries.append(0)  # an ABSOLUTE entry pads the block to 4 bytes
            blocks += u32(page) + u32(8 + 2 * len(entries)) + b"".join(u16(e) for e in entries)
        return blocks

    def build(self):
        sections = []  # name, virtual address, virtual size, raw data, characteristics
        text_raw = bytes(self.text)
        sections.append([b".text", 0x1000, len(text_raw), text_raw, 0xE0000060])
        next_rva = align(0x1000 + len(text_raw), SECTION_ALIGNMENT)
        for name, size in self.extra_sections:
            sections.append([name, next_rva, size, b"", 0xC0000080])
            next_rva = align(next_rva + size, SECTION_ALIGNMENT)
        if self.relocations:
            blocks = self.relocation_blocks()
            sections.append([b".reloc", next_rva, len(blocks), blocks, 0x42000040])
            self.directories[5] = (next_rva, len(blocks))
            next_rva = align(next_rva + len(blocks), SECTION_ALIGNMENT)
        image_size = next_rva

        headers_size = align(NT + 248 + 40 * len(sections), FILE_ALIGNMENT)
        body = b""
        table = b""
        offset = headers_size
        for name, rva, vsize, raw, flags in sections:
            raw_size = align(len(raw), FILE_ALIGNMENT) if raw else 0
            table += name.ljust(8, b"\0") + u32(vsize) + u32(rva) + u32(raw_size) \
                + u32(offset if raw else 0) + u32(0) * 3 + u32(flags)
            body += raw.ljust(raw_size, b"\0")
            offset += raw_size

        characteristics = 0x0102 | (0x2000 if self.dll else 0)  # executable, 32-bit machine, DLL
        file_header = u16(0x14C) + u16(len(sections)) + u32(0) + u32(0) + u32(0) + u16(224) + u16(characteristics)
        directories = b"".join(u32(self.directories.get(i, (0, 0))[0]) + u32(self.directories.get(i, (0, 0))[1])
                               for i in range(16))
        optional = u16(0x10B) + bytes([2, 30]) + u32(len(text_raw)) + u32(0) + u32(0) + u32(self.entry) \
            + u32(0x1000) + u32(0x1000) + u32(self.image_base) + u32(SECTION_ALIGNMENT) + u32(FILE_ALIGNMENT) \
            + u16(4) + u16(0) + u16(0) + u16(0) + u16(4) + u16(0) + u32(0) + u32(image_size) + u32(headers_size) \
            + u32(0) + u16(2) + u16(0x0040) + u32(0x100000) + u32(0x1000) + u32(0x100000) + u32(0x1000) \
            + u32(0) + u32(16) + directories
        assert len(optional) == 224
        dos = b"MZ" + b"\0" * 58 + u32(NT)
        headers = (dos + b"PE\0\0" + file_header + optional + table).ljust(headers_size, b"\0")
        return headers + body


# -- x86 code --------------------------------------------------------------
def ret(stack_bytes):
    return b"\xC2" + u16(stack_bytes)


def mov_eax(value):
    return b"\xB8" + u32(value)


def call_slot(slot):
    return [b"\xFF\x15", ("abs", slot)]  # call dword [slot]


def push(value):
    return b"\x68" + u32(value)


def dll_main(body, result=1):
    """DllMain(module, reason, reserved): body, then the result, stdcall."""
    return body + [mov_eax(result), ret(12)]


def on_attach(body):
    """Runs body only for the attach (reason 1), as a real DllMain would."""
    code = b"".join(p if isinstance(p, bytes) else b"\0" * 4 for p in body)
    return [b"\x83\x7C\x24\x08\x01", b"\x75" + bytes([len(code)])] + body  # cmp [esp+8], 1; jne past body


# -- images ---------------------------------------------------------------
def minimal():
    image = Image()
    image.entry = image.code(dll_main([]))
    return image.build()


def entry_result(result):
    image = Image()
    image.entry = image.code(dll_main([], result))
    return image.build()


def entry_faults():
    image = Image()
    image.entry = image.code([b"\xA1" + u32(16), ret(12)])  # mov eax, [16]: nothing maps it
    return image.build()


def not_a_dll():
    image = Image(dll=False)
    image.entry = image.code([b"\x0F\x0B"])  # ud2: never run, an executable's entry is not called
    return image.build()


def imports_by_name(image_base=0x10000000):
    image = Image(image_base)
    begin, commit = image.imports("skinhost.dll", ["SkinHost_Begin", "SkinHost_Commit"])
    image.entry = image.code(dll_main(on_attach(call_slot(begin) + call_slot(commit))))
    return image.build()


def imports_by_ordinal():
    image = Image()
    slots = image.imports("SKINHOST.DLL", [1, 4])  # names compare without regard to case
    image.entry = image.code(dll_main(on_attach(call_slot(slots[0]) + call_slot(slots[1]))))
    return image.build()


def with_bss():
    image = Image()
    image.entry = image.code(dll_main([]))
    image.bss(0x2400)
    return image.build()


def full(image_base=0x10000000):
    """Imports by name, relocations, a skin handed to the host from the entry
    point, and exports by name, by ordinal only and as a forwarder."""
    image = Image(image_base)
    slots = dict(zip(SKIN_HOST, image.imports("skinhost.dll", SKIN_HOST)))
    style_text = b"QWidget { color: #112233; }"
    style = image.place(style_text + b"\0")
    pointer = image.place(b"\0" * 4)  # initialised data holding an address: relocated
    image.set32(pointer, image.va(style))
    image.relocations.append(pointer)
    body = call_slot(slots["SkinHost_Begin"]) + [push(0x112233), push(0x0101)] \
        + call_slot(slots["SkinHost_SetColour"]) + [b"\x6A" + bytes([len(style_text)]), b"\x68", ("abs", style)] \
        + call_slot(slots["SkinHost_AppendStyle"]) + call_slot(slots["SkinHost_Commit"])
    image.entry = image.code(dll_main(on_attach(body)))
    attach = image.code([mov_eax(1), ret(24)])
    add = image.code([b"\x8B\x44\x24\x04\x03\x44\x24\x08", ret(8)])  # mov eax,[esp+4]; add eax,[esp+8]
    greeting = image.code([b"\xB8", ("abs", style), b"\xC3"])  # returns a relocated address
    image.exports("seed.dll", 1, {0: attach, 1: add, 2: "skinhost.SkinHost_Begin", 6: greeting},
                  {"SkinH_AttachRes": 0, "Seed_Add": 1, "Seed_Forwarded": 2})
    return image.build()


# -- malformed shapes: one field each -----------------------------------------
class PeFile:
    """Reads and patches the fields tests/skin/pe_file.h does."""

    def __init__(self, data):
        self.b = bytearray(data)

    def u16(self, at):
        return struct.unpack_from("<H", self.b, at)[0]

    def u32(self, at):
        return struct.unpack_from("<I", self.b, at)[0]

    def set16(self, at, v):
        struct.pack_into("<H", self.b, at, v & 0xFFFF)

    def set32(self, at, v):
        struct.pack_into("<I", self.b, at, v & 0xFFFFFFFF)

    def nt(self):
        return self.u32(0x3C)

    def section(self, i):
        return self.nt() + 248 + 40 * i

    def directory(self, i):
        return self.nt() + 120 + 8 * i

    def image_size(self):
        return self.u32(self.nt() + 80)

    def offset(self, rva):
        for i in range(self.u16(self.nt() + 6)):
            va, raw = self.u32(self.section(i) + 12), self.u32(self.section(i) + 16)
            if va <= rva < va + raw:
                return self.u32(self.section(i) + 20) + rva - va
        raise ValueError("rva %#x is in no section's raw data" % rva)

    def relocations(self):
        return self.offset(self.u32(self.directory(5)))

    def import_descriptor(self):
        return self.offset(self.u32(self.directory(1)))

    def first_thunk(self):
        return self.offset(self.u32(self.import_descriptor() + 16))

    def export_directory(self):
        return self.offset(self.u32(self.directory(0)))


def truncate(n):
    def apply(f):
        del f.b[n(f):]
    return apply


LOAD_FAILURES = {
    "short-dos-header": truncate(lambda f: 63),
    "no-mz": lambda f: f.b.__setitem__(1, ord("X")),
    "short-nt-headers": truncate(lambda f: f.nt() + 247),
    "no-pe-signature": lambda f: f.b.__setitem__(f.nt() + 1, ord("X")),
    "not-executable": lambda f: f.set16(f.nt() + 22, f.u16(f.nt() + 22) & ~0x0002),
    "short-section-table": lambda f: f.set16(f.nt() + 6, 0xFFFF),
    "image-size-0": lambda f: (f.set16(f.nt() + 6, 0), f.set32(f.nt() + 80, 0)),
    "negative-lfanew": lambda f: f.set32(0x3C, 0xFFFFFFF0),
    "huge-lfanew": lambda f: f.set32(0x3C, OUTSIDE),
    "section-alignment-0": lambda f: f.set32(f.nt() + 56, 0),
    "image-size-past-limit": lambda f: f.set32(f.nt() + 80, 0x7FFFFFFF),
    "section-end-wraps": lambda f: f.set32(f.section(0) + 12, 0xFFFFF000),
    "section-raw-past-end": lambda f: f.set32(f.section(0) + 20, len(f.b) - 16),
    "section-raw-wraps": lambda f: f.set32(f.section(0) + 20, 0xFFFFFF00),
    "entry-outside": lambda f: f.set32(f.nt() + 40, OUTSIDE),
    "relocations-outside": lambda f: f.set32(f.directory(5), OUTSIDE),
    "relocations-past-end": lambda f: f.set32(f.directory(5) + 4, OUTSIDE),
    "relocation-block-size-0": lambda f: f.set32(f.relocations() + 4, 0),
    "relocation-block-short": lambda f: f.set32(f.relocations() + 4, 4),
    "relocation-block-past-directory": lambda f: f.set32(f.relocations() + 4, f.u32(f.directory(5) + 4) + 8),
    "relocation-target-outside": lambda f: f.set32(f.relocations(), 0x7FFF0000),
    "imports-outside": lambda f: f.set32(f.directory(1), OUTSIDE),
    "import-dll-name-outside": lambda f: f.set32(f.import_descriptor() + 12, OUTSIDE),
    "import-table-outside": lambda f: f.set32(f.import_descriptor() + 16, OUTSIDE),
    "imported-name-outside": lambda f: f.set32(f.first_thunk(), OUTSIDE),
    "imported-name-unended": lambda f: f.set32(f.first_thunk(), f.image_size() - 2),
    "unknown-dll": lambda f: f.b.__setitem__(f.offset(f.u32(f.import_descriptor() + 12)), ord("x")),
    "unknown-routine": lambda f: f.b.__setitem__(f.offset(f.u32(f.first_thunk())) + 2, ord("x")),
    "unknown-ordinal": lambda f: f.set32(f.first_thunk(), 0x80000000 | 999),
}

EXPORT_FAILURES = {
    "directory-outside": lambda f: f.set32(f.directory(0), OUTSIDE),
    "directory-size-0": lambda f: f.set32(f.directory(0) + 4, 0),
    "addresses-outside": lambda f: f.set32(f.export_directory() + 28, OUTSIDE),
    "no-functions": lambda f: f.set32(f.export_directory() + 20, 0),
    "names-outside": lambda f: f.set32(f.export_directory() + 32, OUTSIDE),
    "name-ordinals-outside": lambda f: f.set32(f.export_directory() + 36, OUTSIDE),
    "name-index-past-functions": lambda f: f.set16(f.offset(f.u32(f.export_directory() + 36)), 0x7FFF),
    "ordinal-base-past-all": lambda f: f.set32(f.export_directory() + 16, 0xFFFFFFFF),
    "name-count-runs-off": lambda f: f.set32(f.export_directory() + 24, 0x7FFFFFFF),
}


def seeds():
    out = {
        "minimal": minimal(),
        "entry-refuses": entry_result(0),
        "entry-faults": entry_faults(),
        "not-a-dll": not_a_dll(),
        "imports-by-name": imports_by_name(),
        "imports-by-name-relocated": imports_by_name(0),  # no preferred base: loaded elsewhere
        "imports-by-ordinal": imports_by_ordinal(),
        "bss-section": with_bss(),
        "full": full(),
        "full-relocated": full(0),
    }
    for name, patch in LOAD_FAILURES.items():
        f = PeFile(out["full"])
        patch(f)
        out["malformed-" + name] = bytes(f.b)
    for name, patch in EXPORT_FAILURES.items():
        f = PeFile(out["full"])
        patch(f)
        out["exports-" + name] = bytes(f.b)
    return out


def write_all(engine_path=DEFAULT_ENGINE):
    folder = os.path.join(HERE, "corpus", TARGET)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds().items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    if os.path.exists(engine_path):
        with open(engine_path, "rb") as source, open(os.path.join(folder, "engine.dll"), "wb") as f:
            f.write(source.read())
    else:
        print("pe_seeds.py: %s is not built; corpus/%s/engine.dll left as it is" % (engine_path, TARGET),
              file=sys.stderr)


if __name__ == "__main__":
    write_all(sys.argv[1] if len(sys.argv) > 1 else DEFAULT_ENGINE)
