#include "base/Regex.h"

#define PCRE2_CODE_UNIT_WIDTH 0  // both libraries, by their _8 and _16 names
#include <pcre2.h>

#include <atomic>
#include <algorithm>
#include <mutex>

namespace regex {

namespace {

// The two PCRE2 libraries behind one set of names: Lib8 for UTF-8, Lib16 for UTF-16.
#define ORVANE_PCRE2_LIBRARY(Name, Width, CharType)                                           \
    struct Name {                                                                             \
        using Char = CharType;                                                                \
        using Unit = PCRE2_UCHAR##Width;                                                      \
        using Code = pcre2_code_##Width;                                                      \
        using CompileContext = pcre2_compile_context_##Width;                                 \
        using MatchContext = pcre2_match_context_##Width;                                     \
        using MatchData = pcre2_match_data_##Width;                                           \
        using JitStack = pcre2_jit_stack_##Width;                                             \
        using Callout = pcre2_callout_block_##Width;                                          \
        static constexpr auto compile = pcre2_compile_##Width;                                \
        static constexpr auto codeFree = pcre2_code_free_##Width;                             \
        static constexpr auto jitCompile = pcre2_jit_compile_##Width;                         \
        static constexpr auto patternInfo = pcre2_pattern_info_##Width;                       \
        static constexpr auto errorMessage = pcre2_get_error_message_##Width;                 \
        static constexpr auto compileContextCreate = pcre2_compile_context_create_##Width;    \
        static constexpr auto compileContextFree = pcre2_compile_context_free_##Width;        \
        static constexpr auto setNewline = pcre2_set_newline_##Width;                         \
        static constexpr auto setExtraOptions = pcre2_set_compile_extra_options_##Width;      \
        static constexpr auto matchContextCreate = pcre2_match_context_create_##Width;        \
        static constexpr auto matchContextFree = pcre2_match_context_free_##Width;            \
        static constexpr auto setMatchLimit = pcre2_set_match_limit_##Width;                  \
        static constexpr auto setHeapLimit = pcre2_set_heap_limit_##Width;                    \
        static constexpr auto setCallout = pcre2_set_callout_##Width;                         \
        static constexpr auto matchDataCreate = pcre2_match_data_create_from_pattern_##Width; \
        static constexpr auto matchDataFree = pcre2_match_data_free_##Width;                  \
        static constexpr auto ovector = pcre2_get_ovector_pointer_##Width;                    \
        static constexpr auto match = pcre2_match_##Width;                                    \
        static constexpr auto jitStackCreate = pcre2_jit_stack_create_##Width;                \
        static constexpr auto jitStackFree = pcre2_jit_stack_free_##Width;                    \
        static constexpr auto jitStackAssign = pcre2_jit_stack_assign_##Width;                \
    };
ORVANE_PCRE2_LIBRARY(Lib8, 8, char)
ORVANE_PCRE2_LIBRARY(Lib16, 16, wchar_t)
#undef ORVANE_PCRE2_LIBRARY

static_assert(sizeof(wchar_t) == sizeof(PCRE2_UCHAR16), "UTF-16 subjects are wchar_t");

// The callout number that ends every windowed pattern: a match may not end after the window.
constexpr uint32_t kWindowCallout = 255;

constexpr uint32_t kCompileOptions = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_ALT_BSUX |
                                     PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF | PCRE2_NEVER_BACKSLASH_C;

std::atomic<Engine> engineChoice{Engine::Automatic};
std::atomic<GiveUpHook> giveUpHook{nullptr};

template <typename W>
std::basic_string<typename W::Char> Text(const char* ascii) {
    std::basic_string<typename W::Char> s;
    for (; *ascii; ++ascii) s.push_back(static_cast<typename W::Char>(*ascii));
    return s;
}

template <typename W>
std::wstring ErrorText(int code) {
    typename W::Unit buffer[256];
    const int n = W::errorMessage(code, buffer, 256);
    std::wstring message;
    for (int i = 0; i < n; ++i) message.push_back(static_cast<wchar_t>(buffer[i]));
    return message;
}

// Compiles the text with the options; null with the error filled in when it does not compile.
template <typename W>
typename W::Code* CompileText(std::basic_string_view<typename W::Char> text, const Options& options,
                              uint32_t extraFlags, CompileError* error) {
    typename W::CompileContext* context = W::compileContextCreate(nullptr);
    if (!context) {
        if (error) *error = {L"Out of memory.", 0};
        return nullptr;
    }
    W::setNewline(context, PCRE2_NEWLINE_ANYCRLF);
    W::setExtraOptions(context, PCRE2_EXTRA_ALT_BSUX);
    uint32_t flags = kCompileOptions | extraFlags;
    if (options.ignoreCase) flags |= PCRE2_CASELESS;
    flags |= options.multiline ? PCRE2_MULTILINE : PCRE2_DOLLAR_ENDONLY;
    int code = 0;
    PCRE2_SIZE offset = 0;
    typename W::Code* compiled =
        W::compile(reinterpret_cast<const typename W::Unit*>(text.data()), text.size(), flags, &code, &offset, context);
    W::compileContextFree(context);
    if (!compiled && error) *error = {ErrorText<W>(code), static_cast<size_t>(offset)};
    return compiled;
}

// The user's text inside a non-capturing group (with \E, so that a \Q the user left open ends there),
// with word boundaries around it for whole words and, for the windowed code, the window callout.
template <typename W>
std::basic_string<typename W::Char> Wrapped(std::basic_string_view<typename W::Char> pattern, bool wholeWord,
                                            bool windowed) {
    std::basic_string<typename W::Char> s = Text<W>(wholeWord ? "\\b(?:" : "(?:");
    s.append(pattern);
    s += Text<W>(wholeWord ? "\\E)\\b" : "\\E)");
    if (windowed) s += Text<W>("(?C255)");
    return s;
}

// The code for searches whose window ends where the subject ends: the text as given, or wrapped in
// word boundaries. The wrapped text must not hide an unbalanced parenthesis, so the text alone is
// compiled first.
template <typename W>
typename W::Code* CompileWhole(std::basic_string_view<typename W::Char> pattern, const Options& options,
                               CompileError* error) {
    typename W::Code* plain = CompileText<W>(pattern, options, 0, error);
    if (!plain || !options.wholeWord) return plain;
    W::codeFree(plain);
    return CompileText<W>(Wrapped<W>(pattern, true, false), options, 0, error);
}

// The code for searches whose window ends before the subject: its callout backtracks out of a match
// that would end after the window. Repeats must give back what the callout refuses, so they are not
// made possessive. Null for the few valid texts that cannot be wrapped (a leading (*VERB), a (?x)
// comment that runs to the end): those are cut at the window's end instead.
template <typename W>
typename W::Code* CompileWindowed(std::basic_string_view<typename W::Char> pattern, const Options& options) {
    return CompileText<W>(Wrapped<W>(pattern, options.wholeWord, true), options, PCRE2_NO_AUTO_POSSESS, nullptr);
}

template <typename W>
bool Jit(void* code) {
    return code && W::jitCompile(static_cast<typename W::Code*>(code), PCRE2_JIT_COMPLETE) == 0;
}

template <typename W>
void Free(void* code) {
    if (code) W::codeFree(static_cast<typename W::Code*>(code));
}

template <typename W>
bool JitProbe() {
    int code = 0;
    PCRE2_SIZE offset = 0;
    const auto pattern = Text<W>("(?i)b+c");
    typename W::Code* compiled = W::compile(reinterpret_cast<const typename W::Unit*>(pattern.data()), pattern.size(),
                                            PCRE2_UTF, &code, &offset, nullptr);
    if (!compiled) return false;
    bool works = false;
    if (W::jitCompile(compiled, PCRE2_JIT_COMPLETE) == 0) {
        typename W::MatchData* data = W::matchDataCreate(compiled, nullptr);
        const auto subject = Text<W>("aaBbC");
        if (data && W::match(compiled, reinterpret_cast<const typename W::Unit*>(subject.data()), subject.size(), 0, 0,
                             data, nullptr) == 1) {
            const PCRE2_SIZE* o = W::ovector(data);
            works = o[0] == 2 && o[1] == 5;
        }
        if (data) W::matchDataFree(data);
    }
    W::codeFree(compiled);
    return works;
}

}  // namespace

bool JitAvailable() {
    static std::once_flag once;
    static bool available = false;
    std::call_once(once, [] {
        uint32_t configured = 0;
        pcre2_config_8(PCRE2_CONFIG_JIT, &configured);
        available = configured && JitProbe<Lib8>() && JitProbe<Lib16>();
    });
    return available;
}

void SetEngineForTests(Engine engine) { engineChoice = engine; }
void SetGiveUpHookForTests(GiveUpHook hook) { giveUpHook = hook; }

// ---- Pattern ----

std::shared_ptr<const Pattern> Pattern::Compile(std::string_view pattern, const Options& options, CompileError* error) {
    void* code = CompileWhole<Lib8>(pattern, options, error);
    if (!code) return nullptr;
    std::shared_ptr<Pattern> made(new Pattern(options, false, code));
    made->source8_ = pattern;
    return made;
}

std::shared_ptr<const Pattern> Pattern::Compile(std::wstring_view pattern, const Options& options,
                                                CompileError* error) {
    void* code = CompileWhole<Lib16>(pattern, options, error);
    if (!code) return nullptr;
    std::shared_ptr<Pattern> made(new Pattern(options, true, code));
    made->source16_ = pattern;
    return made;
}

Pattern::Pattern(const Options& options, bool wide, void* code) : options_(options), wide_(wide), code_(code) {
    jitted_ = engineChoice.load() == Engine::Automatic && JitAvailable() && (wide ? Jit<Lib16>(code) : Jit<Lib8>(code));
    uint32_t captures = 0;
    if (wide)
        Lib16::patternInfo(static_cast<Lib16::Code*>(code), PCRE2_INFO_CAPTURECOUNT, &captures);
    else
        Lib8::patternInfo(static_cast<Lib8::Code*>(code), PCRE2_INFO_CAPTURECOUNT, &captures);
    groups_ = static_cast<int>(captures);
}

Pattern::~Pattern() {
    if (wide_) {
        Free<Lib16>(code_);
        Free<Lib16>(windowCode_);
    } else {
        Free<Lib8>(code_);
        Free<Lib8>(windowCode_);
    }
}

void* Pattern::WindowCode() const {
    std::call_once(windowOnce_, [this] {
        windowCode_ = wide_ ? static_cast<void*>(CompileWindowed<Lib16>(source16_, options_))
                            : static_cast<void*>(CompileWindowed<Lib8>(source8_, options_));
        if (jitted_) wide_ ? Jit<Lib16>(windowCode_) : Jit<Lib8>(windowCode_);
    });
    return windowCode_;
}

// ---- Matcher ----

struct Matcher::State {
    void* data = nullptr;               // match data of the pattern's width
    void* context = nullptr;            // match context with the limits
    void* stack = nullptr;              // the compiled code's own stack, made when the default one runs out
    size_t windowEnd = 0;               // for the window callout
    uint32_t matchOptions = 0;          // the engine's options for the search under way
    ptrdiff_t spans[20] = {};           // start, end of groups 0-9 of the last match
    int found = 0;                      // groups in spans after a match, 0 otherwise
    std::unique_ptr<ptrdiff_t[]> more;  // groups from 10 on
    int moreCount = 0;
};

namespace {

template <typename W>
int WindowCallout(typename W::Callout* block, void* data) {
    if (block->callout_number != kWindowCallout) return 0;
    const size_t end = *static_cast<const size_t*>(data);
    return block->current_position > end ? 1 : 0;  // 1: not here, backtrack
}

bool GaveUp(int rc) {
    return rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
           rc == PCRE2_ERROR_JIT_STACKLIMIT || rc == PCRE2_ERROR_NOMEMORY;
}

template <typename W>
void MakeState(Matcher::State& state, void* code, const Limits& limits) {
    auto* compiled = static_cast<typename W::Code*>(code);
    state.data = W::matchDataCreate(compiled, nullptr);
    typename W::MatchContext* context = W::matchContextCreate(nullptr);
    if (context) {
        W::setMatchLimit(context, limits.steps);
        W::setHeapLimit(context, limits.memoryKiB);
    }
    state.context = context;
}

template <typename W>
void FreeState(Matcher::State& state) {
    if (state.data) W::matchDataFree(static_cast<typename W::MatchData*>(state.data));
    if (state.context) W::matchContextFree(static_cast<typename W::MatchContext*>(state.context));
    if (state.stack) W::jitStackFree(static_cast<typename W::JitStack*>(state.stack));
}

template <typename W>
Result FindIn(Matcher::State& state, const Pattern& pattern, void* wholeCode, void* windowCode, const Limits& limits,
              std::basic_string_view<typename W::Char> subject, size_t from, size_t to) {
    state.found = 0;
    to = std::min(to, subject.size());
    if (from > to || !state.data || !state.context) return Result::NoMatch;
    auto* data = static_cast<typename W::MatchData*>(state.data);
    auto* context = static_cast<typename W::MatchContext*>(state.context);

    auto* compiled = static_cast<typename W::Code*>(wholeCode);
    size_t length = subject.size();
    uint32_t flags = state.matchOptions;
    if (to < subject.size() && windowCode) {
        compiled = static_cast<typename W::Code*>(windowCode);
        state.windowEnd = to;
        W::setCallout(context, &WindowCallout<W>, &state.windowEnd);
    } else {
        W::setCallout(context, nullptr, nullptr);
        if (to < subject.size()) {
            length = to;  // no look past the window: $ must not take its end for the text's
            flags |= PCRE2_NOTEOL;
        }
    }
    const auto* units = reinterpret_cast<const typename W::Unit*>(subject.data());
    int rc = W::match(compiled, units, length, from, flags, data, context);
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT && !state.stack) {
        // The compiled code starts on a small stack of the thread's; give it room up to the limit.
        state.stack = W::jitStackCreate(32 * 1024, static_cast<PCRE2_SIZE>(limits.memoryKiB) * 1024, nullptr);
        if (state.stack) {
            W::jitStackAssign(context, nullptr, state.stack);
            rc = W::match(compiled, units, length, from, flags, data, context);
        }
    }
    if (rc == PCRE2_ERROR_NOMATCH) return Result::NoMatch;
    if (GaveUp(rc)) return Result::GaveUp;
    if (rc < 0) return Result::NoMatch;

    const PCRE2_SIZE* o = W::ovector(data);
    if (o[0] < from || o[1] > to || o[1] < o[0]) return Result::NoMatch;  // (*ACCEPT) out of the window
    const int groups = pattern.GroupCount() + 1;
    auto spanAt = [&](int n, ptrdiff_t* out) {
        const bool set = n < rc && o[2 * n] != PCRE2_UNSET;
        out[0] = set ? static_cast<ptrdiff_t>(o[2 * n]) : -1;
        out[1] = set ? static_cast<ptrdiff_t>(o[2 * n + 1]) : -1;
    };
    for (int n = 0; n < groups && n < 10; ++n) spanAt(n, &state.spans[2 * n]);
    if (groups > 10) {
        if (state.moreCount < groups - 10) {
            state.more.reset(new ptrdiff_t[2 * static_cast<size_t>(groups - 10)]);
            state.moreCount = groups - 10;
        }
        for (int n = 10; n < groups; ++n) spanAt(n, &state.more[2 * static_cast<size_t>(n - 10)]);
    }
    state.found = groups;
    return Result::Match;
}

}  // namespace

Matcher::Matcher(std::shared_ptr<const Pattern> pattern, const Limits& limits)
    : pattern_(std::move(pattern)), limits_(limits), state_(new State()) {
    if (pattern_->Wide())
        MakeState<Lib16>(*state_, pattern_->code_, limits_);
    else
        MakeState<Lib8>(*state_, pattern_->code_, limits_);
}

Matcher::~Matcher() {
    if (pattern_->Wide())
        FreeState<Lib16>(*state_);
    else
        FreeState<Lib8>(*state_);
    delete state_;
}

Result Matcher::Find(std::string_view subject, size_t from, size_t to) {
    state_->found = 0;
    if (pattern_->Wide()) return Result::NoMatch;
    if (GiveUpHook hook = giveUpHook.load(); hook && hook(subject, {})) return Result::GaveUp;
    void* window = to < subject.size() && from <= to ? pattern_->WindowCode() : nullptr;
    return FindIn<Lib8>(*state_, *pattern_, pattern_->code_, window, limits_, subject, from, to);
}

Result Matcher::Find(std::wstring_view subject, size_t from, size_t to) {
    state_->found = 0;
    if (!pattern_->Wide()) return Result::NoMatch;
    if (GiveUpHook hook = giveUpHook.load(); hook && hook({}, subject)) return Result::GaveUp;
    void* window = to < subject.size() && from <= to ? pattern_->WindowCode() : nullptr;
    return FindIn<Lib16>(*state_, *pattern_, pattern_->code_, window, limits_, subject, from, to);
}

Result Matcher::FindNotEmptyAt(std::string_view subject, size_t from, size_t to) {
    state_->matchOptions = PCRE2_NOTEMPTY_ATSTART;
    const Result result = Find(subject, from, to);
    state_->matchOptions = 0;
    return result;
}

Result Matcher::FindNotEmptyAt(std::wstring_view subject, size_t from, size_t to) {
    state_->matchOptions = PCRE2_NOTEMPTY_ATSTART;
    const Result result = Find(subject, from, to);
    state_->matchOptions = 0;
    return result;
}

Span Matcher::Group(int n) const {
    if (n < 0 || n >= state_->found) return {};
    const ptrdiff_t* s = n < 10 ? &state_->spans[2 * n] : &state_->more[2 * static_cast<size_t>(n - 10)];
    return {s[0], s[1]};
}

// ---- Replacement ----

namespace {

template <typename Char>
std::basic_string<Char> ExpandFrom(std::basic_string_view<Char> replacement, std::basic_string_view<Char> subject,
                                   const Matcher& matcher) {
    return ExpandReplacement<Char>(replacement, [&](std::basic_string<Char>& out, int n) {
        const Span span = matcher.Group(n);
        if (span.Matched() && static_cast<size_t>(span.end) <= subject.size())
            out.append(subject.substr(static_cast<size_t>(span.start), span.Length()));
    });
}

}  // namespace

std::string ExpandReplacement(std::string_view replacement, std::string_view subject, const Matcher& matcher) {
    return ExpandFrom<char>(replacement, subject, matcher);
}

std::wstring ExpandReplacement(std::wstring_view replacement, std::wstring_view subject, const Matcher& matcher) {
    return ExpandFrom<wchar_t>(replacement, subject, matcher);
}

}  // namespace regex
