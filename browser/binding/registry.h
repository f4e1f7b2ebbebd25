// Read-only access to the system registry. Linux has none: every value reads
// as not present.
#pragma once

#include <string>

namespace pelizo::browser {

// The text value at "KEY\\PATH\\ValueName" under HKEY_LOCAL_MACHINE; empty when
// the key or the value is missing.
std::string readMachineRegistryText(const std::string& path);

} // namespace pelizo::browser
