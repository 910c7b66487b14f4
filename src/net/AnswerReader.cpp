#include "net/AnswerReader.h"

namespace {
// nlohmann's id for a number that does not fit a double (1e400).
constexpr int numberOverflow = 406;

Failure TooDeep(const std::string& what) {
    return Fail("answer to " + what + " is nested deeper than " + std::to_string(AnswerReader::maxNesting) + " levels");
}
}  // namespace

Result<std::optional<AnswerReader::Json>> AnswerReader::Parse(const std::string& text, const std::string& what) {
    if (text.empty()) return std::optional<Json>();
    bool tooDeep = false;
    const Json::parser_callback_t limitNesting = [&tooDeep](int depth, Json::parse_event_t event, Json&) {
        const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (opens && depth >= maxNesting) tooDeep = true;
        return !tooDeep;
    };
    // The parser's own messages quote the text it read, which may hold a session: only the
    // position or the kind of fault is passed on. Every exception of the parser is caught, not
    // only its syntax errors: a number too large for a double is an out_of_range.
    try {
        Json json = Json::parse(text, limitNesting);
        if (tooDeep) return TooDeep(what);
        return std::optional<Json>(std::move(json));
    } catch (const Json::parse_error& error) {
        if (tooDeep) return TooDeep(what);
        return Fail("answer to " + what + " is not valid JSON (at byte " + std::to_string(error.byte) + ")");
    } catch (const Json::exception& error) {
        if (tooDeep) return TooDeep(what);
        if (error.id == numberOverflow) return Fail("answer to " + what + " holds a number beyond the range of a double");
        return Fail("answer to " + what + " could not be read (JSON error " + std::to_string(error.id) + ")");
    }
}
