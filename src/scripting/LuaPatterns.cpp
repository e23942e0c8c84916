#include "scripting/LuaPatterns.h"

#include <cctype>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "scripting/LuaBudget.h"
#include "scripting/LuaWatch.h"

// Lua errors are raised with longjmp: every function here keeps only plain data on its frame, so that
// nothing is left without its destructor when an error or a stop unwinds through it.

namespace {

constexpr int kMaxCaptures = 32;      // as Lua's LUA_MAXCAPTURES
constexpr int kMaxDepth = 200;        // nested calls of the matcher before "pattern too complex"
constexpr ptrdiff_t kUnfinished = -1;  // a capture whose ")" is not reached yet
constexpr ptrdiff_t kPosition = -2;    // a position capture "()"
constexpr char kEscape = '%';
constexpr const char* kSpecials = "^$*+?.([%-";
// The watch is asked after this many steps; a step is a call of the matcher or one character looked at.
constexpr uint32_t kStepsPerLook = 1u << 14;
// The longest string string.rep makes, as Lua's string library has it.
constexpr size_t kMaxResult = INT_MAX;

struct Capture {
    const char* start;
    ptrdiff_t length;
};

// One match: the subject and the pattern are Lua strings, so a NUL follows each of them.
struct Matcher {
    lua_State* L;
    const char* subject;
    const char* subjectEnd;
    const char* patternEnd;
    int depthLeft;
    int level;  // captures opened, finished or not
    uint32_t steps;
    bool stopped;
    Capture capture[kMaxCaptures];
};

int Byte(char c) { return static_cast<unsigned char>(c); }

void Prepare(Matcher& m, lua_State* L, const char* subject, size_t subjectLength, const char* pattern,
             size_t patternLength) {
    m.L = L;
    m.subject = subject;
    m.subjectEnd = subject + subjectLength;
    m.patternEnd = pattern + patternLength;
    m.depthLeft = kMaxDepth;
    m.level = 0;
    m.steps = 0;
    m.stopped = false;
}

// Counts steps; false once the watch said stop.
bool Tick(Matcher& m, uint32_t weight = 1) {
    if (m.stopped) return false;
    m.steps += weight;
    if (m.steps < kStepsPerLook) return true;
    m.steps = 0;
    m.stopped = LuaWatchStopping();
    return !m.stopped;
}

const char* Match(Matcher& m, const char* s, const char* p);

// Where the single-character class at p ends.
const char* ClassEnd(Matcher& m, const char* p) {
    const char c = *p++;
    if (c == kEscape) {
        if (p == m.patternEnd) luaL_error(m.L, "malformed pattern (ends with '%%')");
        return p + 1;
    }
    if (c == '[') {
        if (*p == '^') ++p;
        // Up to the "]" that closes the set; "%]" and a "]" first in the set are members.
        do {
            if (p == m.patternEnd) luaL_error(m.L, "malformed pattern (missing ']')");
            if (*(p++) == kEscape && p < m.patternEnd) ++p;
        } while (*p != ']');
        return p + 1;
    }
    return p;
}

// The classes %a, %d, ... (upper case for the complement); any other letter stands for itself.
bool InClass(int c, int letter) {
    bool in = false;
    switch (std::tolower(letter)) {
        case 'a': in = std::isalpha(c); break;
        case 'c': in = std::iscntrl(c); break;
        case 'd': in = std::isdigit(c); break;
        case 'g': in = std::isgraph(c); break;
        case 'l': in = std::islower(c); break;
        case 'p': in = std::ispunct(c); break;
        case 's': in = std::isspace(c); break;
        case 'u': in = std::isupper(c); break;
        case 'w': in = std::isalnum(c); break;
        case 'x': in = std::isxdigit(c); break;
        case 'z': in = c == 0; break;
        default: return letter == c;
    }
    return std::islower(letter) ? in : !in;
}

// A set from its "[" at p to its "]" at last.
bool InSet(int c, const char* p, const char* last) {
    bool member = true;
    if (*(p + 1) == '^') {
        member = false;
        ++p;
    }
    while (++p < last) {
        if (*p == kEscape) {
            ++p;
            if (InClass(c, Byte(*p))) return member;
        } else if (*(p + 1) == '-' && p + 2 < last) {
            p += 2;
            if (Byte(*(p - 2)) <= c && c <= Byte(*p)) return member;
        } else if (Byte(*p) == c) {
            return member;
        }
    }
    return !member;
}

// Whether the character at s is one of the class from p to ep.
bool MatchesOne(const Matcher& m, const char* s, const char* p, const char* ep) {
    if (s >= m.subjectEnd) return false;
    const int c = Byte(*s);
    switch (*p) {
        case '.': return true;
        case kEscape: return InClass(c, Byte(*(p + 1)));
        case '[': return InSet(c, p, ep - 1);
        default: return Byte(*p) == c;
    }
}

// %bxy at s, with x and y at p.
const char* MatchBalanced(Matcher& m, const char* s, const char* p) {
    if (p >= m.patternEnd - 1) luaL_error(m.L, "malformed pattern (missing arguments to '%%b')");
    if (*s != *p) return nullptr;
    const char open = *p;
    const char close = *(p + 1);
    int depth = 1;
    while (++s < m.subjectEnd) {
        if (!Tick(m)) return nullptr;
        if (*s == close) {
            if (--depth == 0) return s + 1;
        } else if (*s == open) {
            ++depth;
        }
    }
    return nullptr;
}

// "*" and "+": as many as match, then one fewer at a time until the rest of the pattern matches.
const char* MatchMost(Matcher& m, const char* s, const char* p, const char* ep) {
    ptrdiff_t count = 0;
    while (MatchesOne(m, s + count, p, ep)) {
        ++count;
        if (!Tick(m)) return nullptr;
    }
    for (; count >= 0; --count) {
        if (const char* end = Match(m, s + count, ep + 1)) return end;
        if (m.stopped) return nullptr;
    }
    return nullptr;
}

// "-": as few as let the rest of the pattern match.
const char* MatchFewest(Matcher& m, const char* s, const char* p, const char* ep) {
    for (;;) {
        if (const char* end = Match(m, s, ep + 1)) return end;
        if (m.stopped || !MatchesOne(m, s, p, ep)) return nullptr;
        ++s;
    }
}

const char* OpenCapture(Matcher& m, const char* s, const char* p, ptrdiff_t what) {
    if (m.level >= kMaxCaptures) luaL_error(m.L, "too many captures");
    m.capture[m.level] = {s, what};
    ++m.level;
    const char* end = Match(m, s, p);
    if (!end) --m.level;
    return end;
}

const char* CloseCapture(Matcher& m, const char* s, const char* p) {
    int open = m.level - 1;
    while (open >= 0 && m.capture[open].length != kUnfinished) --open;
    if (open < 0) luaL_error(m.L, "invalid pattern capture");
    m.capture[open].length = s - m.capture[open].start;
    const char* end = Match(m, s, p);
    if (!end) m.capture[open].length = kUnfinished;
    return end;
}

// %1 to %9 (and %0, which is never a valid capture here) at s.
const char* MatchBackReference(Matcher& m, const char* s, int digit) {
    const int index = digit - '1';
    if (index < 0 || index >= m.level || m.capture[index].length == kUnfinished)
        luaL_error(m.L, "invalid capture index %%%d", index + 1);
    // A position capture's length reads as a huge size: it never matches.
    const auto length = static_cast<size_t>(m.capture[index].length);
    if (static_cast<size_t>(m.subjectEnd - s) >= length && std::memcmp(m.capture[index].start, s, length) == 0)
        return s + length;
    return nullptr;
}

// Where the match of the pattern from p ends when it starts at s; null when it does not match (or the
// watch said stop: m.stopped).
const char* Match(Matcher& m, const char* s, const char* p) {
    if (m.depthLeft-- == 0) luaL_error(m.L, "pattern too complex");
    if (!Tick(m)) {
        ++m.depthLeft;
        return nullptr;
    }
again:
    if (p != m.patternEnd) {
        switch (*p) {
            case '(':
                s = *(p + 1) == ')' ? OpenCapture(m, s, p + 2, kPosition) : OpenCapture(m, s, p + 1, kUnfinished);
                break;
            case ')': s = CloseCapture(m, s, p + 1); break;
            case '$':
                if (p + 1 != m.patternEnd) goto single;
                if (s != m.subjectEnd) s = nullptr;
                break;
            case kEscape:
                switch (*(p + 1)) {
                    case 'b':
                        s = MatchBalanced(m, s, p + 2);
                        if (s) {
                            p += 4;
                            goto again;
                        }
                        break;
                    case 'f': {
                        p += 2;
                        if (*p != '[') luaL_error(m.L, "missing '[' after '%%f' in pattern");
                        const char* ep = ClassEnd(m, p);
                        const char before = s == m.subject ? '\0' : *(s - 1);
                        if (!InSet(Byte(before), p, ep - 1) && InSet(Byte(*s), p, ep - 1)) {
                            p = ep;
                            goto again;
                        }
                        s = nullptr;
                        break;
                    }
                    case '0': case '1': case '2': case '3': case '4':
                    case '5': case '6': case '7': case '8': case '9':
                        s = MatchBackReference(m, s, Byte(*(p + 1)));
                        if (s) {
                            p += 2;
                            goto again;
                        }
                        break;
                    default: goto single;
                }
                break;
            default:
            single: {
                const char* ep = ClassEnd(m, p);
                if (!MatchesOne(m, s, p, ep)) {
                    if (*ep == '*' || *ep == '?' || *ep == '-') {
                        p = ep + 1;
                        goto again;
                    }
                    s = nullptr;
                    break;
                }
                switch (*ep) {
                    case '?':
                        if (const char* end = Match(m, s + 1, ep + 1)) {
                            s = end;
                        } else if (m.stopped) {
                            s = nullptr;
                        } else {
                            p = ep + 1;
                            goto again;
                        }
                        break;
                    case '+': s = MatchMost(m, s + 1, p, ep); break;
                    case '*': s = MatchMost(m, s, p, ep); break;
                    case '-': s = MatchFewest(m, s, p, ep); break;
                    default:
                        ++s;
                        p = ep;
                        goto again;
                }
                break;
            }
        }
    }
    ++m.depthLeft;
    return s;
}

// A capture's text and length, or kPosition with the position pushed; i 0 without captures is the
// whole match from s to e.
ptrdiff_t CaptureText(Matcher& m, int i, const char* s, const char* e, const char** text) {
    if (i >= m.level) {
        if (i != 0) luaL_error(m.L, "invalid capture index %%%d", i + 1);
        *text = s;
        return e - s;
    }
    const Capture& capture = m.capture[i];
    *text = capture.start;
    if (capture.length == kUnfinished) luaL_error(m.L, "unfinished capture");
    if (capture.length == kPosition) lua_pushinteger(m.L, (capture.start - m.subject) + 1);
    return capture.length;
}

void PushCapture(Matcher& m, int i, const char* s, const char* e) {
    const char* text = nullptr;
    const ptrdiff_t length = CaptureText(m, i, s, e, &text);
    if (length != kPosition) lua_pushlstring(m.L, text, static_cast<size_t>(length));
}

// The captures, or the whole match when there are none and s is given.
int PushCaptures(Matcher& m, const char* s, const char* e) {
    const int count = m.level == 0 && s ? 1 : m.level;
    luaL_checkstack(m.L, count, "too many captures");
    for (int i = 0; i < count; ++i) PushCapture(m, i, s, e);
    return count;
}

// A position from Lua (negative from the end) as an offset from 1; past the start it is 1.
size_t StartFrom(lua_Integer position, size_t length) {
    if (position > 0) return static_cast<size_t>(position);
    if (position == 0 || position < -static_cast<lua_Integer>(length)) return 1;
    return length + static_cast<size_t>(position) + 1;
}

bool HasSpecials(const char* pattern, size_t length) {
    return std::string_view(pattern, length).find_first_of(kSpecials) != std::string_view::npos;
}

// The first place of the needle in the haystack, or null.
const char* FindPlain(Matcher& m, const char* haystack, size_t haystackLength, const char* needle, size_t needleLength) {
    if (needleLength == 0) return haystack;
    if (needleLength > haystackLength) return nullptr;
    const char* last = haystack + (haystackLength - needleLength);
    const uint32_t weight = static_cast<uint32_t>(needleLength / 64 + 1);
    for (const char* at = haystack; at <= last;) {
        at = static_cast<const char*>(std::memchr(at, needle[0], static_cast<size_t>(last - at) + 1));
        if (!at) return nullptr;
        if (std::memcmp(at + 1, needle + 1, needleLength - 1) == 0) return at;
        if (!Tick(m, weight)) return nullptr;
        ++at;
    }
    return nullptr;
}

int FindOrMatch(lua_State* L, bool find) {
    size_t subjectLength = 0;
    size_t patternLength = 0;
    const char* subject = luaL_checklstring(L, 1, &subjectLength);
    const char* pattern = luaL_checklstring(L, 2, &patternLength);
    const size_t start = StartFrom(luaL_optinteger(L, 3, 1), subjectLength) - 1;
    if (start > subjectLength) {
        luaL_pushfail(L);
        return 1;
    }
    Matcher m;
    Prepare(m, L, subject, subjectLength, pattern, patternLength);
    if (find && (lua_toboolean(L, 4) || !HasSpecials(pattern, patternLength))) {
        const char* at = FindPlain(m, subject + start, subjectLength - start, pattern, patternLength);
        if (m.stopped) return LuaRaiseStop(L);
        if (at) {
            lua_pushinteger(L, (at - subject) + 1);
            lua_pushinteger(L, static_cast<lua_Integer>((at - subject) + patternLength));
            return 2;
        }
    } else {
        const bool anchored = *pattern == '^';
        if (anchored) {
            ++pattern;
            --patternLength;
        }
        Prepare(m, L, subject, subjectLength, pattern, patternLength);
        const char* from = subject + start;
        do {
            m.level = 0;
            const char* end = Match(m, from, pattern);
            if (m.stopped) return LuaRaiseStop(L);
            if (end) {
                if (!find) return PushCaptures(m, from, end);
                lua_pushinteger(L, (from - subject) + 1);
                lua_pushinteger(L, end - subject);
                return PushCaptures(m, nullptr, nullptr) + 2;
            }
        } while (from++ < m.subjectEnd && !anchored);
    }
    luaL_pushfail(L);
    return 1;
}

int Find(lua_State* L) { return FindOrMatch(L, true); }
int MatchFirst(lua_State* L) { return FindOrMatch(L, false); }

// The state of a gmatch iterator, kept in a userdata beside the subject and the pattern.
struct Iteration {
    const char* from;
    const char* pattern;
    const char* lastEnd;  // where the previous match ended: an empty match there is passed over
    Matcher m;
};

int NextMatch(lua_State* L) {
    auto* it = static_cast<Iteration*>(lua_touserdata(L, lua_upvalueindex(3)));
    it->m.L = L;
    it->m.stopped = false;
    for (const char* from = it->from; from <= it->m.subjectEnd; ++from) {
        it->m.level = 0;
        const char* end = Match(it->m, from, it->pattern);
        if (it->m.stopped) return LuaRaiseStop(L);
        if (end && end != it->lastEnd) {
            it->from = it->lastEnd = end;
            return PushCaptures(it->m, from, end);
        }
    }
    return 0;
}

int GlobalMatch(lua_State* L) {
    size_t subjectLength = 0;
    size_t patternLength = 0;
    const char* subject = luaL_checklstring(L, 1, &subjectLength);
    const char* pattern = luaL_checklstring(L, 2, &patternLength);
    size_t start = StartFrom(luaL_optinteger(L, 3, 1), subjectLength) - 1;
    // The closure keeps both strings, so they live as long as the iterator.
    lua_settop(L, 2);
    auto* it = static_cast<Iteration*>(lua_newuserdatauv(L, sizeof(Iteration), 0));
    if (start > subjectLength) start = subjectLength + 1;
    Prepare(it->m, L, subject, subjectLength, pattern, patternLength);
    it->from = subject + start;
    it->pattern = pattern;
    it->lastEnd = nullptr;
    lua_pushcclosure(L, NextMatch, 3);
    return 1;
}

// A replacement string with %0 to %9 and %%.
void AddTemplate(Matcher& m, luaL_Buffer& b, const char* s, const char* e) {
    lua_State* L = m.L;
    size_t length = 0;
    const char* text = lua_tolstring(L, 3, &length);
    const char* escape = nullptr;
    while ((escape = static_cast<const char*>(std::memchr(text, kEscape, length))) != nullptr) {
        luaL_addlstring(&b, text, static_cast<size_t>(escape - text));
        ++escape;
        if (*escape == kEscape) {
            luaL_addchar(&b, *escape);
        } else if (*escape == '0') {
            luaL_addlstring(&b, s, static_cast<size_t>(e - s));
        } else if (std::isdigit(Byte(*escape))) {
            const char* capture = nullptr;
            const ptrdiff_t captureLength = CaptureText(m, *escape - '1', s, e, &capture);
            if (captureLength == kPosition)
                luaL_addvalue(&b);
            else
                luaL_addlstring(&b, capture, static_cast<size_t>(captureLength));
        } else {
            luaL_error(L, "invalid use of '%c' in replacement string", kEscape);
        }
        length -= static_cast<size_t>(escape + 1 - text);
        text = escape + 1;
    }
    luaL_addlstring(&b, text, length);
}

// Adds the replacement of the match from s to e; false when the match is kept as it was (a function or
// table that gave nil or false).
bool AddReplacement(Matcher& m, luaL_Buffer& b, const char* s, const char* e, int kind) {
    lua_State* L = m.L;
    if (kind == LUA_TFUNCTION) {
        lua_pushvalue(L, 3);
        const int arguments = PushCaptures(m, s, e);
        lua_call(L, arguments, 1);
    } else if (kind == LUA_TTABLE) {
        PushCapture(m, 0, s, e);
        lua_gettable(L, 3);
    } else {
        AddTemplate(m, b, s, e);
        return true;
    }
    if (!lua_toboolean(L, -1)) {
        lua_pop(L, 1);
        luaL_addlstring(&b, s, static_cast<size_t>(e - s));
        return false;
    }
    if (!lua_isstring(L, -1)) luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    luaL_addvalue(&b);
    return true;
}

int SubstituteMatches(lua_State* L) {
    size_t subjectLength = 0;
    size_t patternLength = 0;
    const char* subject = luaL_checklstring(L, 1, &subjectLength);
    const char* pattern = luaL_checklstring(L, 2, &patternLength);
    const char* lastEnd = nullptr;
    const int kind = lua_type(L, 3);
    const lua_Integer most = luaL_optinteger(L, 4, static_cast<lua_Integer>(subjectLength) + 1);
    luaL_argexpected(L, kind == LUA_TNUMBER || kind == LUA_TSTRING || kind == LUA_TFUNCTION || kind == LUA_TTABLE, 3,
                     "string/function/table");
    const bool anchored = *pattern == '^';
    if (anchored) {
        ++pattern;
        --patternLength;
    }
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    Matcher m;
    Prepare(m, L, subject, subjectLength, pattern, patternLength);
    const char* from = subject;
    lua_Integer count = 0;
    bool changed = false;
    while (count < most) {
        m.level = 0;
        const char* end = Match(m, from, pattern);
        if (m.stopped) return LuaRaiseStop(L);
        if (end && end != lastEnd) {
            ++count;
            changed = AddReplacement(m, b, from, end, kind) || changed;
            from = lastEnd = end;
        } else if (from < m.subjectEnd) {
            luaL_addchar(&b, *from++);
        } else {
            break;
        }
        if (anchored) break;
    }
    if (!changed) {
        lua_pushvalue(L, 1);
    } else {
        luaL_addlstring(&b, from, static_cast<size_t>(m.subjectEnd - from));
        luaL_pushresult(&b);
    }
    lua_pushinteger(L, count);
    return 2;
}

// Raises Lua's own memory error: a block larger than the whole budget is asked for, which the budget's
// allocator refuses without allocating.
int RaiseOutOfMemory(lua_State* L, const LuaBudget& budget) {
    lua_newuserdatauv(L, budget.limit + 1, 0);
    return luaL_error(L, "not enough memory");
}

int Repeat(lua_State* L) {
    size_t length = 0;
    size_t separatorLength = 0;
    const char* s = luaL_checklstring(L, 1, &length);
    const lua_Integer times = luaL_checkinteger(L, 2);
    const char* separator = luaL_optlstring(L, 3, "", &separatorLength);
    if (times <= 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    const size_t unit = length + separatorLength;
    if (unit < length || unit > kMaxResult / static_cast<size_t>(times))
        return luaL_error(L, "resulting string too large");
    const size_t total = static_cast<size_t>(times) * unit - separatorLength;
    // The result is made in a buffer and then copied into the string: twice its size at once.
    void* data = nullptr;
    if (lua_getallocf(L, &data) == LuaBudget::Allocate) {
        const auto* budget = static_cast<const LuaBudget*>(data);
        if (!budget->Allows(2 * total)) {
            lua_gc(L, LUA_GCCOLLECT);
            if (!budget->Allows(2 * total)) return RaiseOutOfMemory(L, *budget);
        }
    }
    luaL_Buffer b;
    char* out = luaL_buffinitsize(L, &b, total);
    if (total > 0) {
        std::memcpy(out, s, length);
        size_t filled = length;
        if (times > 1) {
            std::memcpy(out + length, separator, separatorLength);
            filled = unit;
        }
        // The text repeats every unit bytes: copying what is there doubles it.
        while (filled < total) {
            const size_t chunk = filled < total - filled ? filled : total - filled;
            std::memcpy(out + filled, out, chunk);
            filled += chunk;
        }
    }
    luaL_pushresultsize(&b, total);
    return 1;
}

}  // namespace

void OpenWatchedPatterns(lua_State* L) {
    static const luaL_Reg kFunctions[] = {
        {"find", Find}, {"match", MatchFirst}, {"gmatch", GlobalMatch}, {"gsub", SubstituteMatches}, {"rep", Repeat},
        {nullptr, nullptr},
    };
    if (lua_getglobal(L, "string") == LUA_TTABLE) luaL_setfuncs(L, kFunctions, 0);
    lua_pop(L, 1);
}
