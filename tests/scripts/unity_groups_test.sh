#!/usr/bin/env bash
# How tests/support/unity_groups.py shares test sources among units compiled as one: each case is a
# folder of small sources, and which of them may share a unit (one line each, "a b" when they must
# share one, "a | b" when they must not, "a alone" when a source is compiled by itself).
set -uo pipefail
script=$(cd "$(dirname "$0")/../support" && pwd)/unity_groups.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# a source: write NAME <<'EOF' ... in the current case's folder
write() { mkdir -p "$(dirname "$case_dir/$1")"; cat > "$case_dir/$1"; }
group_of() {   # the unit of a source in the last run: its group, or "alone"
  local line
  line=$(grep -F "/$1]==]" "$work/out.cmake")
  case "$line" in
    *SKIP_UNITY_BUILD_INCLUSION*) echo alone ;;
    *UNITY_GROUP*) echo "${line##* }" | tr -d ')' ;;
    *) echo missing ;;
  esac
}
run_case() {   # run_case NAME SIZE EXPECTATION...
  local name=$1 size=$2 ok=1 a b op
  shift 2
  python3 "$script" --size "$size" --out "$work/out.cmake" --include "$case_dir/include" \
    $(find "$case_dir" -name '*.cpp' | sort) || ok=0
  for expectation in "$@"; do
    read -r a op b <<< "$expectation"
    case "$op" in
      together) [ "$(group_of "$a")" != alone ] && [ "$(group_of "$a")" = "$(group_of "$b")" ] || ok=0 ;;
      apart) [ "$(group_of "$a")" != "$(group_of "$b")" ] || ok=0 ;;
      alone) [ "$(group_of "$a")" = alone ] || ok=0 ;;
    esac
  done
  if [ "$ok" = 1 ]; then echo "ok: $name"; else
    echo "FAILED: $name"; cat "$work/out.cmake"; failures=$((failures + 1)); fi
}
new_case() { case_dir=$work/$1; mkdir -p "$case_dir"; }

new_case helpers
write sub/A_test.cpp <<'EOF'
namespace {
void Pump() {}
struct Recorder { int n; };
class Window : public ::testing::Test {
protected:
    void Show();
};
}  // namespace
TEST(A, One) { struct Case { int x; }; Pump(); }
EOF
write sub/B_test.cpp <<'EOF'
namespace {
void Pump(int times) {}
}  // namespace
TEST(B, One) { struct Case { int y; }; Pump(2); }
EOF
write sub/C_test.cpp <<'EOF'
namespace {
struct Recorder { long n; };
}  // namespace
EOF
write sub/D_test.cpp <<'EOF'
// void Pump() in a comment, and one in a string:
const char* kText = R"(
void Pump() {}
struct Recorder {};
)";
class Fixture : public ::testing::Test {
protected:
    void Pump();
};
TEST(D, One) { struct Case { int z; }; }
EOF
run_case "a helper of one name, even an overload, and a type of one name keep sources apart; local types, comments, strings and members do not" 8 \
  "A_test.cpp apart B_test.cpp" "A_test.cpp apart C_test.cpp" "B_test.cpp together C_test.cpp" "A_test.cpp together D_test.cpp"

new_case statics
write sub/A_test.cpp <<'EOF'
static int Count(const std::string& s) { return 1; }
static constexpr int kLimit = 3;
EOF
write sub/B_test.cpp <<'EOF'
static int Count(long n) { return 2; }
EOF
write sub/C_test.cpp <<'EOF'
const int kLimit = 4;
EOF
write sub/D_test.cpp <<'EOF'
std::string
Describe(int n) { return {}; }
LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
EOF
write sub/E_test.cpp <<'EOF'
static std::wstring Describe(long n) { return {}; }
static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM) { return 1; }
EOF
run_case "static functions and constants of one name keep sources apart, whatever comes before the name" 8 \
  "A_test.cpp apart B_test.cpp" "A_test.cpp apart C_test.cpp" "B_test.cpp together C_test.cpp" \
  "D_test.cpp apart E_test.cpp" "A_test.cpp together D_test.cpp"

new_case strings
write sub/A_test.cpp <<'EOF'
TEST(A, Paths) {
    struct Case { const char* path; int kind; } cases[] = {
        {"lib//x.lua", 0},        {"a/*b", 1}, {"'{'", 2},
    };
}

namespace {
bool ProbeLink(const std::wstring& path) { return true; }
}
EOF
write sub/B_test.cpp <<'EOF'
namespace {
bool ProbeLink(const std::wstring& path) { return false; }
}
EOF
run_case "a // or /* in a string and a brace in one starts no comment and opens nothing" 8 \
  "A_test.cpp apart B_test.cpp"

new_case declarators
write sub/A_test.cpp <<'EOF'
namespace {
constexpr int kExplain = 1325, kRewrite = 1326,
              kReject = 1331, kKey = 1336;
}
EOF
write sub/B_test.cpp <<'EOF'
namespace {
constexpr wchar_t kKey[] = L"api-key";
}
EOF
write sub/C_test.cpp <<'EOF'
enum Shade { Light, Dark };
EOF
write sub/D_test.cpp <<'EOF'
int Dark() { return 1; }
std::pair<int, int> kPair = {1, 2}, kOther{3, 4};
EOF
write sub/E_test.cpp <<'EOF'
namespace texttest {
int Dark() { return 2; }
}
int kOther = 5;
EOF
run_case "every name of a declaration of several, and an unscoped enumeration's values, count; a named namespace's do not" 8 \
  "A_test.cpp apart B_test.cpp" "C_test.cpp apart D_test.cpp" "D_test.cpp apart E_test.cpp" "C_test.cpp together E_test.cpp"

new_case headers
write include/mode/Settings.h <<'EOF'
#pragma once
enum UiMode : int { Simple = 0, Advanced = 1 };
namespace json {
struct Value {};
}
EOF
write include/mode/All.h <<'EOF'
#pragma once
#include "mode/Settings.h"
EOF
write sub/A_test.cpp <<'EOF'
#include "mode/All.h"
TEST(A, One) {}
EOF
write sub/B_test.cpp <<'EOF'
namespace {
int Simple() { return 0; }
}
EOF
write sub/C_test.cpp <<'EOF'
namespace {
struct Value {};
}
EOF
run_case "a global name that a header of one source brings keeps apart a source with a name of its own like it" 8 \
  "A_test.cpp apart B_test.cpp" "A_test.cpp together C_test.cpp"

new_case used_namespaces
write include/Support.h <<'EOF'
#pragma once
namespace largetest {
constexpr uint64_t kMiB = 1 << 20;
}
EOF
write sub/A_test.cpp <<'EOF'
#include "Support.h"
using namespace largetest;
namespace {
constexpr uint64_t kMiB = 1 << 20;
}
EOF
write sub/B_test.cpp <<'EOF'
#include "Support.h"
using namespace largetest;
TEST(B, One) { std::string s(kMiB, 'x'); }
EOF
write sub/C_test.cpp <<'EOF'
#include "Support.h"
using namespace largetest;
TEST(C, One) {}
EOF
run_case "the names of a namespace that a source uses count as its headers' global names" 8 \
  "A_test.cpp apart B_test.cpp" "B_test.cpp together C_test.cpp"

new_case usings
write sub/A_test.cpp <<'EOF'
using json::Value;
EOF
write sub/B_test.cpp <<'EOF'
namespace {
struct Value {};
}
EOF
write sub/C_test.cpp <<'EOF'
using namespace texttest;
EOF
write sub/D_test.cpp <<'EOF'
using namespace texttest;
namespace {
int Other() { return 0; }
}
EOF
write sub/E_test.cpp <<'EOF'
using namespace remote;
EOF
write sub/F_test.cpp <<'EOF'
using namespace std::literals;
using namespace texttest;
EOF
run_case "a using-declaration is a name; only sources with the same using-directives share a unit" 8 \
  "A_test.cpp apart B_test.cpp" "C_test.cpp together D_test.cpp" "C_test.cpp apart E_test.cpp" \
  "C_test.cpp apart F_test.cpp" "A_test.cpp apart C_test.cpp"

new_case local_directive
write include/shell/Ids.h <<'EOF'
#pragma once
namespace cmd {
enum : int { CompareWithSaved = 1283 };
}
EOF
write include/text/Compare.h <<'EOF'
#pragma once
void CompareWithSaved(int frame);
EOF
write sub/Menu.cpp <<'EOF'
#include "shell/Ids.h"
int Build() {
    using namespace cmd;
    return CompareWithSaved;
}
EOF
write sub/Frame.cpp <<'EOF'
#include "text/Compare.h"
void Run() { CompareWithSaved(0); }
EOF
run_case "a using-directive in a function keeps its source apart from one whose headers name the same" 8 \
  "Menu.cpp apart Frame.cpp"

new_case namespaces
write include/text/Api.h <<'EOF'
#pragma once
int Width(const char* s);
namespace text {
void Register();
}
EOF
write sub/A.cpp <<'EOF'
#include "text/Api.h"
namespace text {
void Register() {}
namespace {
constexpr int kNotice = 5000;
int Width(int columns) { return columns; }
}  // namespace
}  // namespace text
EOF
write sub/B.cpp <<'EOF'
namespace text {
namespace {
constexpr int kNotice = 5000;
}  // namespace
}  // namespace text
EOF
write sub/C.cpp <<'EOF'
#include "text/Api.h"
namespace text {
int Measure() { Register(); return Width("abc"); }
}  // namespace text
EOF
write sub/D.cpp <<'EOF'
#include "text/Api.h"
int Measure() { return Width("abc"); }
EOF
write sub/E.cpp <<'EOF'
namespace text {
namespace {
void Register() {}
}  // namespace
}  // namespace text
EOF
run_case "a name in a named namespace's anonymous namespace counts in that namespace, and hides an outer one where the other source has code; defining what its own header declares is no new name" 8 \
  "A.cpp apart B.cpp" "A.cpp apart C.cpp" "A.cpp together D.cpp" "C.cpp apart E.cpp" "B.cpp together C.cpp"

new_case macros
write sub/A_test.cpp <<'EOF'
#define access orvane_io_access
#include <io.h>
#undef access
EOF
write sub/B_test.cpp <<'EOF'
#define LEFT_DEFINED 1
EOF
write sub/C_test.cpp <<'EOF'
int Plain() { return 0; }
EOF
run_case "a source whose macro stays defined is compiled alone; one that undefines it is not" 8 \
  "B_test.cpp alone" "A_test.cpp together C_test.cpp"

new_case folders_and_size
write one/A_test.cpp <<'EOF'
int A() { return 0; }
EOF
write one/B_test.cpp <<'EOF'
int B() { return 0; }
EOF
write one/C_test.cpp <<'EOF'
int C() { return 0; }
EOF
write two/D_test.cpp <<'EOF'
int D() { return 0; }
EOF
run_case "sources of two folders (two programs) never share a unit, and a unit holds at most SIZE sources" 2 \
  "A_test.cpp together B_test.cpp" "A_test.cpp apart C_test.cpp" "A_test.cpp apart D_test.cpp" "C_test.cpp apart D_test.cpp"

# The file is written only when it changes, so that CMake does not take an unchanged one for new.
new_case unchanged
write sub/A_test.cpp <<'EOF'
int A() { return 0; }
EOF
python3 "$script" --out "$work/same.cmake" "$case_dir/sub/A_test.cpp"
touch -d '2000-01-01' "$work/same.cmake"
python3 "$script" --out "$work/same.cmake" "$case_dir/sub/A_test.cpp"
if [ "$(stat -c %Y "$work/same.cmake")" = "$(date -d 2000-01-01 +%s)" ]; then echo "ok: an unchanged file is left as it is"
else echo "FAILED: an unchanged file is left as it is"; failures=$((failures + 1)); fi

[ "$failures" = 0 ] && echo "all unity grouping checks passed" || echo "$failures unity grouping checks FAILED"
[ "$failures" = 0 ]
