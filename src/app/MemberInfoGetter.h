#pragma once
// The declared name of the field an accessor expression names, for diagnostic messages:
// SONGS_MEMBER_NAME(manager.toggleGroup) is "toggleGroup". The macro also compiles the expression,
// so renaming the field breaks the build instead of silently changing the message.

#include <string_view>

class MemberInfoGetter {
public:
    // The last identifier of an accessor's text ("a.b", "a->b", "A::b", "(a.b)").
    static constexpr std::string_view GetMemberName(std::string_view accessor) {
        auto isNamePart = [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        };
        std::size_t end = accessor.size();
        while (end > 0 && !isNamePart(accessor[end - 1])) --end;
        std::size_t begin = end;
        while (begin > 0 && isNamePart(accessor[begin - 1])) --begin;
        return accessor.substr(begin, end - begin);
    }
};

#define SONGS_MEMBER_NAME(accessor) \
    (static_cast<void>(sizeof((accessor))), MemberInfoGetter::GetMemberName(#accessor))
