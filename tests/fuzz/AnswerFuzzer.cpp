// libFuzzer harness of the answer records: each input is the body of a server answer, read by the
// transport's reader as every answer record the application takes. Reading must end in a record or
// a failure for each of them; an exception, a crash, a sanitizer report, or a record that does not
// read back as itself once written out is a fault.

#include "net/AccountInfoGetAck.h"
#include "net/AccountLoginAppleAck.h"
#include "net/AccountLoginGoogleAck.h"
#include "net/AnswerReader.h"
#include "net/ProfileListAck.h"
#include "net/SongsAddFavoritesAck.h"
#include "net/SongsListFavoritesAck.h"
#include "net/SongsRemoveFavoritesAck.h"
#include "net/VersionCheckAck.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {
template <class Answer>
void ReadAs(const std::string& body, bool parses) {
    // An exception leaving here ends the process, which libFuzzer reports with the input.
    auto answer = AnswerReader::Decode<Answer>(body, "fuzz");
    if (answer.IsOk() && !parses) __builtin_trap();  // a record out of a body that is not JSON
    if (!answer || !answer->has_value()) return;
    // What was read is what would be written: the record round-trips.
    const nlohmann::ordered_json written = **answer;
    auto again = Answer::Read(written);
    if (!again || !(again.Value() == **answer)) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    const bool parses = AnswerReader::Parse(body, "fuzz").IsOk();
    ReadAs<VersionCheckAck>(body, parses);
    ReadAs<AccountLoginGoogleAck>(body, parses);
    ReadAs<AccountLoginAppleAck>(body, parses);
    ReadAs<AccountInfoGetAck>(body, parses);
    ReadAs<ProfileListAck>(body, parses);
    ReadAs<SongsAddFavoritesAck>(body, parses);
    ReadAs<SongsListFavoritesAck>(body, parses);
    ReadAs<SongsRemoveFavoritesAck>(body, parses);
    return 0;
}
