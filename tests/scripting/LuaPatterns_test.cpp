// The program's own pattern functions and string.rep against Lua's string library: every case, and a
// few thousand generated patterns and subjects, give the same results and the same error messages in a
// state with the program's functions as in a state with Lua's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "scripting/LuaPatterns.h"

namespace {

// A plain state with the standard libraries; with the program's pattern functions when asked.
class State {
public:
    explicit State(bool watched) : L_(luaL_newstate()) {
        luaL_openlibs(L_);
        // Comes after luaL_openlibs so that the program's functions take the place of the ones it
        // installs.
        if (watched) OpenWatchedPatterns(L_);
    }
    ~State() { lua_close(L_); }
    // The destructor closes the state, so a copy would close the same one twice.
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // What the body of a function returns, or the error it raises, as text: "true|type:value|..." or
    // "false|string:message".
    std::string Run(const std::string& body) {
        // Writing the type beside each value keeps the number 3 apart from the string '3', and
        // counting with select('#') keeps nils in the list. For "return ('hello world'):find('o
        // w')" the text is "boolean:true|number:5|number:7".
        const std::string chunk =
            "local function show(...) local out = {} for i = 1, select('#', ...) do local v = select(i, ...) "
            "out[#out + 1] = type(v) .. ':' .. tostring(v) end return table.concat(out, '|') end "
            "return show(pcall(function() " + body + "\nend))";
        // Errors raised by the body are caught by the pcall inside the chunk, so this branch is
        // for a body that does not compile or a failure in show itself. The fixed chunk name
        // "case" makes positions in messages read the same in both states.
        if (luaL_loadbufferx(L_, chunk.data(), chunk.size(), "=case", "t") != LUA_OK ||
            lua_pcall(L_, 0, 1, 0) != LUA_OK) {
            // lua_tostring gives null for an error that is neither string nor number. The text is
            // copied before the stack is cleared, as the pointer belongs to the value on it.
            std::string error = lua_tostring(L_, -1) ? lua_tostring(L_, -1) : "?";
            lua_settop(L_, 0);
            return "<" + error + ">";
        }
        std::string out = lua_tostring(L_, -1);
        // Leaves the stack empty, so one state can run any number of bodies.
        lua_settop(L_, 0);
        return out;
    }

private:
    lua_State* L_;
};

// No expected results are written down: whatever Lua's own state returns, error text included, is
// the expectation. A new case therefore needs only its body.
TEST(LuaPatterns, MatchLuasOwnOnATableOfCases) {
    // Escapes pass through two languages: \\0 here is \0 in the Lua source and a zero byte in the
    // string. Many cases sit on a boundary. In 'hello', start -2 means position 4, so the find
    // gives 4 and 4; an empty pattern is still found at 6, just past the end, but not at 10.
    // Thirty-three captures are one more than Lua's usual limit of 32, and 300 optional items nest
    // deeper than its matcher allows.
    const char* cases[] = {
        // find: plain and with patterns, starts, anchors, captures
        "return ('hello world'):find('o w')",
        "return ('hello world'):find('l+')",
        "return ('hello'):find('l', -2)",
        "return ('hello'):find('l', -100)",
        "return ('hello'):find('', 10)",
        "return ('hello'):find('', 6)",
        "return ('hello'):find('', 0)",
        "return ('a.b'):find('.', 1, true)",
        "return ('a+b'):find('+', 1, true)",
        "return ('aaa'):find('^a')",
        "return ('baaa'):find('^a')",
        "return ('abc'):find('b()')",
        "return ('key = value'):find('(%w+)%s*=%s*(%w+)')",
        "return ('x'):find('x', 3)",
        "return string.find('a\\0b', '\\0')",
        "return string.find('a\\0b', '%z')",
        "return string.find('a\\0b', '[\\0]')",
        "return string.find('abc', 'b', 1, false)",
        // match: classes, sets, quantifiers, anchors, balance, frontier, back references
        "return ('  trim me  '):match('^%s*(.-)%s*$')",
        "return ('2024-05-06'):match('(%d+)-(%d+)-(%d+)')",
        "return ('THE (quick) fox'):match('%((%a+)%)')",
        "return ('f(a(b)c)d'):match('%b()')",
        "return ('THE (quick) fox'):find('%f[%a]%a+%f[%A]', 5)",
        "return ('hello'):match('(h)(e)(l)(l)(o)')",
        "return ('abcabc'):match('(abc)%1')",
        "return ('x = \"a\\\\\"b\"'):match('([\"\\'])(.-)%1')",
        "return ('a]b'):match('[]]')",
        "return ('a]b'):match('[^]]+')",
        "return ('a-b'):match('[a-]+')",
        "return ('a-b'):match('[-a]+')",
        "return ('aXb'):match('[%u]')",
        "return ('a.b'):match('[%.]')",
        "return ('a^b'):match('[b^]+')",
        "return ('abc'):match('a$b')",
        "return ('a$b'):match('a$b')",
        "return ('ab'):match('ab$')",
        "return ('aaab'):match('a-b')",
        "return ('aaab'):match('a*')",
        "return ('b'):match('a?b')",
        "return ('ab'):match('a?b')",
        "return ('aab'):match('a+b')",
        "return ('b'):match('a+b')",
        "return ('caaab'):match('c(a*)(a-)b')",
        "return ('hello'):match('()ll()')",
        "return ('hello'):match('.-')",
        "return ('hello'):match('', 3)",
        "return ('hello'):match('.', -1)",
        "return ('\\200\\255 x'):match('[\\128-\\255]+')",
        "return ('a1_b2'):match('[%w_]+')",
        "return ('tab\\there'):match('%c')",
        "return ('x!y'):match('%p')",
        "return ('ABCdef'):match('%U+')",
        "return ('ff0a'):match('%x+')",
        "return ('a\\0b'):match('%Z+')",
        // gmatch, with starts and empty matches
        "local t = {} for k, v in ('a=1, b=2'):gmatch('(%w+)=(%w+)') do t[#t + 1] = k .. v end return table.concat(t, ',')",
        "local t = {} for w in ('one two  three'):gmatch('%a+') do t[#t + 1] = w end return table.concat(t, ',')",
        "local t = {} for p in ('abc'):gmatch('()') do t[#t + 1] = p end return table.concat(t, ',')",
        "local t = {} for w in ('abc'):gmatch('x*') do t[#t + 1] = '[' .. w .. ']' end return table.concat(t)",
        "local t = {} for w in ('one two three'):gmatch('%a+', 5) do t[#t + 1] = w end return table.concat(t, ',')",
        "local t = {} for w in ('one two'):gmatch('%a+', -3) do t[#t + 1] = w end return table.concat(t, ',')",
        "local t = {} for w in ('one'):gmatch('%a*', 10) do t[#t + 1] = '[' .. w .. ']' end return #t",
        "local t = {} for a, b in ('k1v1k2v2'):gmatch('k(%d)v(%d)') do t[#t + 1] = a + b end return table.concat(t, ',')",
        // gsub: templates, functions, tables, counts, anchors, empty matches
        "return ('hello world'):gsub('o', '0')",
        "return ('hello world'):gsub('(%w+)', '<%1>')",
        "return ('hello world'):gsub('%w+', '%0 %0', 1)",
        "return ('abc'):gsub('', '-')",
        "return ('abc'):gsub('x*', '-')",
        "return ('hello'):gsub('l', '%%')",
        "return ('hello world'):gsub('(%w+) (%w+)', '%2 %1')",
        "return ('abc'):gsub('%w', {a = 1, b = true})",
        "return ('abc'):gsub('%w', {a = '1', b = false})",
        "return ('abc'):gsub('%w', function(c) if c == 'b' then return nil end return c:upper() end)",
        "return ('abc'):gsub('(%w)()', function(c, p) return c .. p end)",
        "return ('abc'):gsub('()', '%1')",
        "return ('aaa'):gsub('^a', 'b')",
        "return ('aaa'):gsub('a', 'b', 0)",
        "return ('aaa'):gsub('a', 'b', -1)",
        "return ('aaa'):gsub('a', 'b', 2.0)",
        "return ('abc'):gsub('b', 5)",
        "return ('abc'):gsub('.', {})",
        "return ('x'):gsub('x', '%0%0%0')",
        "return ('abc'):gsub('b', function() return {} end)",
        "return ('abc'):gsub('b', '%2')",
        "return ('abc'):gsub('b', '%x')",
        "return ('abc'):gsub('b', '%')",
        "return ('abc'):gsub('b')",
        "return ('abc'):gsub('b', true)",
        // errors of malformed patterns
        "return ('abc'):find('(')",
        "return ('abc'):find('%')",
        "return ('abc'):find('[a')",
        "return ('abc'):find('[a%')",
        "return ('abc'):find('[')",
        "return ('abc'):find('[^')",
        "return ('abc'):find(')')",
        "return ('abc'):find('%b')",
        "return ('abc'):find('%ba')",
        "return ('abc'):find('%f')",
        "return ('abc'):find('%fa')",
        "return ('abc'):find('%1')",
        "return ('abc'):find('(a)%2')",
        "return ('abc'):find('(a%1)')",
        "return ('abc'):match('(()')",
        "return ('a'):rep(40):find(('(a)'):rep(33))",
        "return ('a'):rep(300):find(('a?'):rep(300))",
        "return ('a'):rep(300):find(('(a)?'):rep(10) .. ('.?'):rep(250))",
        "return ('abc'):gsub('(', 'x')",
        "return string.find(nil, 'a')",
        "return string.find('a')",
        "return string.match('a', 'a', 'x')",
        "return string.gmatch('a')",
        // rep
        "return ('ab'):rep(3)",
        "return ('ab'):rep(3, ', ')",
        "return ('ab'):rep(1, ', ')",
        "return ('ab'):rep(0, ', ')",
        "return ('ab'):rep(-5)",
        "return (''):rep(5)",
        "return (''):rep(3, '-')",
        "return (''):rep(1000)",
        "return ('x'):rep(2^31)",
        "return ('xy'):rep(2^30, 'z')",
        "return ('x'):rep(2.5)",
        "return ('x'):rep('3')",
        "return ('x'):rep()",
        "return #('abc'):rep(1000, '--')",
        "return ('ab'):rep(5):sub(-4)",
    };
    // Both states serve all the cases; the bodies keep their variables local, so nothing carries
    // over from one to the next.
    State lua(false);
    State ours(true);
    for (const char* body : cases) EXPECT_EQ(ours.Run(body), lua.Run(body)) << body;
}

// Patterns made of random pieces against random subjects, matched by find, match, gmatch and gsub.
TEST(LuaPatterns, MatchLuasOwnOnGeneratedPatterns) {
    // Loose pieces such as "(", "[" and "%" are there on purpose. They make many patterns
    // malformed, which compares the error messages, and they join with their neighbours into new
    // items: "%" before "%a" reads as an escaped percent sign and a plain "a".
    const char* pieces[] = {"a",  "b",    ".",  "%a", "%d",   "%s",    "[ab]", "[^a]", "[a-c]", "(",     ")",
                            "()", "*",    "+",  "-",  "?",    "^",     "$",    "%b()", "%f[%w]", "%1",   "%2",
                            "%%", "[%d]", "1",  " ",  "[]",   "%",     "[",    "%b",   "%f",    "%z",   "]"};
    // Characters that the pieces can match, brackets included for %b(). The space stands in it
    // twice and so is drawn twice as often as any other.
    const char subjectCharacters[] = "ab1( ) ]";
    // A fixed seed gives the same patterns on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    // Returns a number from 0 to below - 1; below must not be 0, as it is the divisor.
    auto next = [&seed](uint32_t below) {
        // Unsigned arithmetic wraps at 2^32 by definition, which this generator relies on.
        seed = seed * 1103515245u + 12345u;
        // The lowest bits of such a generator repeat after a few steps, so eight are dropped. The
        // first call leaves the seed at 3554416254, which shifts to 13884438; modulo 6 that is 0,
        // so the first pattern has a single piece.
        return (seed >> 8) % below;
    };
    // Turns text into a single-quoted Lua literal. The characters used at present need no escapes,
    // but a quote or backslash added to the pieces would otherwise end or change the literal.
    auto quoted = [](const std::string& text) {
        std::string out = "'";
        for (char c : text) {
            if (c == '\'' || c == '\\') out += '\\';
            out += c;
        }
        return out + "'";
    };
    State lua(false);
    State ours(true);
    // Four bodies for each round make 12000 comparisons.
    for (int i = 0; i < 3000; ++i) {
        std::string pattern;
        // The length, one to six pieces, is drawn once in the loop's initializer; each pass then
        // draws a piece. Adding or moving a draw changes all the patterns after it.
        for (uint32_t n = 1 + next(6); n > 0; --n) pattern += pieces[next(std::size(pieces))];
        std::string subject;
        // Zero to thirteen characters, so empty subjects occur. The - 1 leaves out the literal's
        // terminator.
        for (uint32_t n = next(14); n > 0; --n) subject += subjectCharacters[next(sizeof subjectCharacters - 1)];
        const std::string s = quoted(subject);
        const std::string p = quoted(pattern);
        // The start for match runs from -2 to 2; the cast comes before the subtraction because an
        // unsigned 0 - 2 would wrap to a huge number. In gmatch, tostring writes a missing second
        // capture as nil, and the angle brackets in gsub make empty matches visible.
        const std::string bodies[] = {
            "return string.find(" + s + ", " + p + ")",
            "return string.match(" + s + ", " + p + ", " + std::to_string(static_cast<int>(next(5)) - 2) + ")",
            "local t = {} for a, b in string.gmatch(" + s + ", " + p + ") do t[#t + 1] = tostring(a) .. '/' .. "
            "tostring(b) end return table.concat(t, ',')",
            "return string.gsub(" + s + ", " + p + ", '<%0>')",
        };
        // The bodies are built before either state runs them, so both get the same text and the
        // same drawn start.
        for (const std::string& body : bodies) EXPECT_EQ(ours.Run(body), lua.Run(body)) << body;
    }
}

}  // namespace
