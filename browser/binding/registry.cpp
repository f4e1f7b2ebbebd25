/*
 * Every registry path reads as empty text, meaning not present.
 */
#include "browser/binding/registry.h"

namespace pelizo::browser {

std::string readMachineRegistryText(const std::string&) { return {}; }

} // namespace pelizo::browser
