// The image host: what a 32-bit DLL image loaded from memory sees of the
// system. Memory below 4 GiB (so guest address = host address), and a table
// of host modules whose exports are trap addresses: a call from the image to
// one of them runs the host routine with its stdcall arguments.
//
// Host modules are registered by whoever provides them (the skin routines of
// the window layer register "skinhost.dll"). Names of DLLs compare without
// regard to case; routine names are exact.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pelizo::pe {

// A host routine receives its 32-bit stdcall arguments. A pointer argument is
// a guest address, which is also a host address below 4 GiB: read it with
// guestBytes(), which checks that the range is mapped guest memory.
using HostFunction = std::function<uint32_t(const uint32_t* args)>;

struct HostExport {
    std::string name;
    int argCount = 0; // stdcall: the callee pops argCount * 4 bytes
    HostFunction function;
};

// Adds (or replaces) a host module and its exports.
void registerHostModule(const std::string& dllName, std::vector<HostExport> exports);

// The bytes at a guest address when [address, address + size) lies inside
// memory the host gave the image (image memory, stack, argument area);
// nullptr otherwise. A host routine never dereferences a guest pointer
// without it.
const uint8_t* guestBytes(uint32_t address, uint32_t size);

} // namespace pelizo::pe
