// Headers that nearly every test source includes, compiled once for all test programs.
// GoogleTest includes io.h, whose old POSIX name `access` (a global function) clashes with the
// namespace `access` of the accessibility interface: io.h's declaration gets another name here, as
// the tests that include the accessibility interface do themselves.
// Sockets' header comes before the system's main header, as in the core library: a test that reads
// libssh2's header (which includes it) after the main one would be warned.
#include <winsock2.h>
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include <windows.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
