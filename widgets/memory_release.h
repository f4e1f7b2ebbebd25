// The C heap keeps what the program freed (a page of posters, a title's
// details) for reuse, resident. After a burst of such work it is handed
// back to the system, once the program has been quiet for a moment.
#pragma once

namespace pelizo {

// Call on the user-interface thread after work that freed memory; calls
// close together make one release.
void releaseFreedMemorySoon();

} // namespace pelizo
