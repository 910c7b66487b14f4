#pragma once
// Turns the body of a server answer into its answer record, and never throws: whatever a server
// sends (a number beyond the range of a double, members of the wrong type, junk nested in unknown
// members, a body that is not JSON) ends as a record or as a failure that says why, so the request
// that waits for it always reaches its callback. The transport reads every answer through it.

#include "engine/core/Result.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

class AnswerReader {
public:
    using Json = nlohmann::ordered_json;

    // Records are three levels deep at most. Copying a JSON value recurses once per level, so an
    // answer nested deeper than this is refused while it is parsed.
    static constexpr int maxNesting = 16;

    // The answer's JSON; none for an empty text. `what` names the request in every error.
    static Result<std::optional<Json>> Parse(const std::string& text, const std::string& what);

    // The answer record; none for an empty text.
    template <class Answer>
    static Result<std::optional<Answer>> Decode(const std::string& text, const std::string& what) {
        auto json = Parse(text, what);
        if (!json) return json.TakeFailure();
        if (!json->has_value()) return std::optional<Answer>();
        // The readers check every member's type; a reader that still meets a JSON value it cannot
        // take fails its record rather than the task that waits for it.
        try {
            auto record = Answer::Read(**json);
            if (!record) return Fail("answer to " + what + " does not fit its record: " + record.Error());
            return std::optional<Answer>(std::move(record).Value());
        } catch (const Json::exception& error) {
            return Fail("answer to " + what + " does not fit its record (JSON error " + std::to_string(error.id) + ")");
        }
    }
};
