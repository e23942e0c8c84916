/*
 * Turns the bytes of a streamed answer into result fields in three stages. Feed cuts chunks into
 * lines and keeps an unfinished one in pendingLine_, Line gathers data lines in pendingData_ until
 * a blank line ends the event, and Event parses the JSON and updates text, counts and outcome.
 * Once failed is set, by Fail or by an error event, Feed and Line ignore what follows. Once
 * stopSeen is set, an error event or unparsable data no longer changes the outcome.
 */
#include "ai/ClaudeEvents.h"

#include "base/Json.h"

namespace claude {

// The match is exact and case-sensitive. An error event without a string type passes an empty view
// here and gets Other.
ErrorKind ErrorKindOf(std::string_view type) {
    static constexpr struct {
        std::string_view type;
        ErrorKind kind;
    } kKinds[] = {
        {"authentication_error", ErrorKind::Authentication},
        {"billing_error", ErrorKind::Billing},
        {"permission_error", ErrorKind::Permission},
        {"not_found_error", ErrorKind::NotFound},
        {"request_too_large", ErrorKind::TooLarge},
        {"rate_limit_error", ErrorKind::RateLimited},
        {"overloaded_error", ErrorKind::Overloaded},
        {"api_error", ErrorKind::Overloaded},
    };
    for (const auto& k : kKinds)
        if (k.type == type) return k.kind;
    return ErrorKind::Other;
}

void EventReader::Feed(std::string_view chunk) {
    if (failed) return;
    size_t start = 0;
    // The CR that ended the last chunk has already ended its line, so an LF at the start of this
    // one is its second half. Read as a line end of its own, it would be a blank line and send the
    // event off too early. An empty chunk leaves the flag standing.
    if (crPending_ && !chunk.empty()) {
        crPending_ = false;
        if (chunk[0] == '\n') start = 1;
    }
    for (size_t i = start; i < chunk.size(); ++i) {
        const char c = chunk[i];
        if (c != '\r' && c != '\n') continue;
        std::string_view piece = chunk.substr(start, i - start);
        if (pendingLine_.empty()) {
            // A line inside one chunk is read in place.
            Line(piece);
        } else {
            pendingLine_.append(piece);
            // Line gets a local string because it can reach Fail, which empties pendingLine_ while
            // the view is still in use. The swap also leaves pendingLine_ empty for the next line.
            std::string line;
            line.swap(pendingLine_);
            Line(line);
        }
        if (failed) return;
        if (c == '\r') {
            if (i + 1 < chunk.size()) {
                // CR LF counts as one line end: in "a\r\nb" the CR is at 1, i moves to 2 and the
                // next line starts at 3.
                if (chunk[i + 1] == '\n') ++i;
            } else {
                crPending_ = true;
            }
        }
        start = i + 1;
    }
    if (start < chunk.size()) {
        // Checked before the copy, so an endless line never holds more than the limit.
        if (pendingLine_.size() + (chunk.size() - start) > kEventLimit) {
            Fail("An event in the stream is too long");
            return;
        }
        pendingLine_.append(chunk.substr(start));
    }
}

void EventReader::Line(std::string_view line) {
    if (failed) return;
    if (line.empty()) {
        // Each data line was stored with an LF after it, so the last one is surplus: lines "a" and
        // "b" are held as "a\nb\n" and handed on as "a\nb".
        if (!pendingData_.empty() && pendingData_.back() == '\n') pendingData_.pop_back();
        std::string data;
        data.swap(pendingData_);
        // A blank line with no data before it, as after a lone comment or event name, makes no
        // event.
        if (!data.empty()) Event(data);
        return;
    }
    if (line[0] == ':') return;  // a comment
    const size_t colon = line.find(':');
    // Without a colon the whole line is the field name, so a bare "data" adds an empty value.
    if (line.substr(0, colon) != "data") return;  // event type, id and retry are not used
    std::string_view value;
    if (colon != std::string_view::npos) {
        value = line.substr(colon + 1);
        // Only one space belongs to the syntax; "data:  x" keeps its second space.
        if (!value.empty() && value[0] == ' ') value.remove_prefix(1);
    }
    if (pendingData_.size() + value.size() + 1 > kEventLimit) {
        Fail("An event in the stream is too long");
        return;
    }
    pendingData_.append(value);
    pendingData_.push_back('\n');
}

void EventReader::Event(std::string_view data) {
    if (onEventData) onEventData(data);
    json::ParseError error;
    std::optional<json::Value> parsed = json::Parse(data, &error);
    if (!parsed) {
        // With the stop reason known the answer is complete, so unreadable data after it is
        // dropped without failing the stream.
        if (!stopSeen) Fail("Bad data in the stream: " + error.message);
        return;
    }
    const json::Value& event = *parsed;
    const json::Value& typeValue = event.Get("type");
    const std::string_view type = typeValue.IsString() ? std::string_view(typeValue.text) : std::string_view();

    const json::Value* piece = nullptr;
    if (type == "message_start") {
        const json::Value& input = event.Get("message").Get("usage").Get("input_tokens");
        if (input.IsInt()) inputTokens = input.integer;
    } else if (type == "content_block_start") {
        const json::Value& block = event.Get("content_block");
        if (block.Get("type").IsString() && block.Get("type").text == "text") piece = &block.Get("text");
    } else if (type == "content_block_delta") {
        const json::Value& delta = event.Get("delta");
        if (delta.Get("type").IsString() && delta.Get("type").text == "text_delta") piece = &delta.Get("text");
    } else if (type == "message_delta") {
        const json::Value& output = event.Get("usage").Get("output_tokens");
        // Assigned, not added: if several of these events come, the last count stands.
        if (output.IsInt()) outputTokens = output.integer;
        const json::Value& reason = event.Get("delta").Get("stop_reason");
        // A delta without a stop reason updates only the token count.
        if (reason.IsString() && !reason.text.empty()) {
            stopSeen = true;
            kind = ErrorKind::None;
            message.clear();
            if (reason.text == "end_turn" || reason.text == "stop_sequence") {
                state = State::Done;
            } else if (reason.text == "max_tokens") {
                state = State::CutOff;
            } else if (reason.text == "refusal") {
                state = State::Declined;
                const json::Value& details = event.Get("delta").Get("stop_details");
                const json::Value& explanation = details.Get("explanation");
                const json::Value& category = details.Get("category");
                if (explanation.IsString() && !explanation.text.empty()) message = explanation.text;
                else if (category.IsString()) message = category.text;
            } else {
                state = State::Failed;
                kind = ErrorKind::Other;
                message = "stop_reason: " + reason.text;
            }
        }
    } else if (type == "error") {
        if (!stopSeen) {
            failed = true;
            const json::Value& errorType = event.Get("error").Get("type");
            const json::Value& errorMessage = event.Get("error").Get("message");
            kind = ErrorKindOf(errorType.IsString() ? std::string_view(errorType.text) : std::string_view());
            message = errorMessage.IsString() ? errorMessage.text : std::string();
        }
    }
    // The opening text of a block and its deltas meet here; blocks of other types leave piece null
    // and add nothing.
    if (piece && piece->IsString() && !piece->text.empty()) {
        if (keepText) text.append(piece->text);
        if (onText_) onText_(piece->text);
    }
}

// Text and counts already received stay. The swaps release the buffers' memory, which clear()
// would keep allocated.
void EventReader::Fail(std::string why) {
    failed = true;
    kind = ErrorKind::Unreadable;
    message = std::move(why);
    std::string().swap(pendingLine_);
    std::string().swap(pendingData_);
}

}  // namespace claude
