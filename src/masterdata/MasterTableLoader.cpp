/*
 * Cuts a semicolon-separated column into pieces, copying each one so that the result does not
 * depend on the text it was cut from.
 */
#include "masterdata/MasterTableLoader.h"

namespace MasterTableLoader {

std::vector<std::string> SplitList(std::string_view text) {
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(';', start);
        if (end == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, end - start));
        // After a trailing separator this equals the text's length, which find and substr both
        // accept, so "a;" gives "a" and "".
        start = end + 1;
    }
}

}  // namespace MasterTableLoader
