// The system and standard headers that most sources of the core library include, compiled once for
// the whole library (CMakeLists.txt). Sockets' header comes first, as the sources that use it have it.
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
// MinGW's io.h (libssh2.h includes it) declares the POSIX function `access` in the global namespace,
// where panels/Access.h has a namespace of that name; sources compiled together as one unit may bring
// both, so io.h is read here, once, with its `access` under another name.
#define access orvane_io_access
#include <io.h>
#undef access

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>
