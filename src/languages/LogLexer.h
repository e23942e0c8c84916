// The lexer of log files ("orvane.log"): colours every line by the level of its entry, marks the time
// stamp and the level word, lets stack traces and indented lines take the colour of the entry above,
// and lays the band of the first matching highlight rule (LogRules.h) under the line.
//
// Styles 0-7 are the base styles (the log language's style row maps them to theme roles); a line in
// band k uses BandStyle(s, k) instead of s. The line state holds the entry's level in bits 0-2 and
// the stamped flag in bit 3.
#pragma once
#include <cassert>
#include <cstdint>
#include <memory>
#include <string>

#include <ILexer.h>
#include <Scintilla.h>

#include <LexAccessor.h>
#include <DefaultLexer.h>

#include "languages/LogRules.h"

namespace logs {

// Base styles.
enum LogStyle : int {
    kStyleText = 0,         // lines without a level, or of level info
    kStyleStamp = 1,
    kStyleErrorWord = 2,
    kStyleError = 3,
    kStyleWarningWord = 4,
    kStyleWarning = 5,
    kStyleInfoWord = 6,
    kStyleDebug = 7,        // a debug line and its level word
};
constexpr int kLineStateLevelMask = 7;
constexpr int kLineStateStamped = 8;
constexpr int kLogLexerId = 1000;
// Without rules only this much of each line is read; with rules up to kRuleLineBytes.
constexpr size_t kPlainLineBytes = 256;
constexpr size_t kRuleLineBytes = size_t{1} << 20;
// Past this capacity the line buffer is let go after a Lex, so one long line does not pin memory.
constexpr size_t kLineBufferKeep = 65536;

class LogLexer : public Lexilla::DefaultLexer {
public:
    LogLexer();
    ~LogLexer() override;

    // Only "orvane.log.rules" is known: 0 (lex again from the start) when its value changed, else -1.
    Sci_Position SCI_METHOD PropertySet(const char* key, const char* value) override;
    const char* SCI_METHOD PropertyGet(const char* key) override;
    void SCI_METHOD Lex(Sci_PositionU start, Sci_Position length, int initStyle, Scintilla::IDocument* document) override;

private:
    std::string rulesValue_;
    std::string line_;
    std::shared_ptr<const RuleSet> rules_;
    uint32_t generation_ = 0;
};

// Makes the lexer known to MakeLexer under "orvane.log", with its band styles applied with every theme.
// Called once when the program starts (more calls change nothing).
void RegisterLexer();

}  // namespace logs
