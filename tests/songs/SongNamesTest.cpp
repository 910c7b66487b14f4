// Song names without case: Unicode simple case folding over UTF-8, bytes that are not UTF-8 kept.

#include "songs/SongNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Each row goes through all three functions. Lower must give exactly the expected bytes, while
// Same and Key must treat a name and its folded form as one, so that comparing two names and
// looking one up by key cannot disagree.
TEST(SongNamesTest, LowerFoldsEveryScriptOneLetterForOneAndKeepsWhatIsNotUtf8) {
    struct Case {
        const char* what;
        std::string name, lower;
    };
    const std::vector<Case> cases = {
        {"ASCII", "Twinkle LITTLE Star", "twinkle little star"},
        {"Latin with marks", "ÉTOILE Über ÇA", "étoile über ça"},
        {"Cyrillic", "ЁЛОЧКА Зелёная", "ёлочка зелёная"},
        {"Greek, final sigma too", "ΣΟΦΊΑ σοφίας", "σοφία σοφίασ"},
        {"capital sharp s to sharp s, not to ss", "STRAẞE Straße", "straße straße"},
        {"dotted capital I has no simple folding", "İstanbul", "İstanbul"},
        {"four bytes (Deseret)", "\U00010400", "\U00010428"},
        {"no case: CJK, Hangul, emoji", "반짝 小星星 🌟", "반짝 小星星 🌟"},
        {"a cut sequence and a stray byte", "A\xC3", "a\xC3"},
        {"an overlong form stays", "\xC1\x81Z", "\xC1\x81z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SongNames::Lower(c.name), c.lower);
        EXPECT_TRUE(SongNames::Same(c.name, c.lower));
        EXPECT_EQ(SongNames::Key(c.name), SongNames::Key(c.lower));
    }
    // The only pair that must differ. Without it, a Same that answered true to everything would
    // pass the whole table; folding changes case and leaves é apart from e.
    EXPECT_FALSE(SongNames::Same("étoile", "etoile")) << "marks count";
}
