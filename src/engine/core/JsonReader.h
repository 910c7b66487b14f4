#pragma once
// Reads the members of one JSON object from outside (a protocol record, an automation command)
// into typed fields, and never throws. A member that is absent or null leaves its field as it is;
// a member of another JSON type, or a number its field cannot hold exactly, is a failure that
// names the member. nlohmann alone would convert silently: 4294967297 read as a 32-bit integer
// is 1, true is 1, and 1e300 read as an int is undefined behaviour. The first failure is kept and
// later reads do nothing, so a record is read as one chain and checked once at the end.

#include "engine/core/Result.h"

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class JsonReader {
public:
    using Json = nlohmann::ordered_json;
    template <class T>
    using RecordRead = Result<T> (*)(const Json&);

    // `what` names the object at the head of every error ("Account"); may be empty. A value that
    // is not an object fails at once.
    JsonReader(const Json& object, std::string what);

    JsonReader& Read(const char* name, std::string& field);
    JsonReader& Read(const char* name, bool& field);
    JsonReader& Read(const char* name, std::vector<std::string>& field);

    // A list of integers; one element that is not an integer the field can hold fails the list.
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    JsonReader& Read(const char* name, std::vector<T>& field) {
        const Json* value = Member(name);
        if (!value) return *this;
        if (!value->is_array()) return Refuse(name, "must be a list of integers");
        std::vector<T> numbers;
        for (const auto& element : *value) {
            const auto number = Integer<T>(element);
            if (!number) return Refuse(name, "must be a list of integers from " + std::to_string(std::numeric_limits<T>::min()) +
                                                 " to " + std::to_string(std::numeric_limits<T>::max()));
            numbers.push_back(*number);
        }
        field = std::move(numbers);
        return *this;
    }

    template <std::integral T>
        requires(!std::same_as<T, bool>)
    JsonReader& Read(const char* name, T& field) {
        return Read(name, field, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    }
    // An integer that must also lie in [least, most].
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    JsonReader& Read(const char* name, T& field, T least, T most) {
        if (const Json* value = Member(name)) {
            const auto number = Integer<T>(*value);
            if (number && *number >= least && *number <= most)
                field = *number;
            else
                Refuse(name, "must be an integer from " + std::to_string(least) + " to " + std::to_string(most));
        }
        return *this;
    }

    template <std::floating_point T>
    JsonReader& Read(const char* name, T& field) {
        if (const Json* value = Member(name)) {
            if (auto number = Finite<T>(*value))
                field = *number;
            else
                Refuse(name, "must be a finite number");
        }
        return *this;
    }

    // An enumeration travels as its integer value; values outside its named members are kept
    // (a caller shows them as digits).
    template <class E>
        requires std::is_enum_v<E>
    JsonReader& Read(const char* name, E& field) {
        auto number = static_cast<std::underlying_type_t<E>>(field);
        Read(name, number);
        if (IsOk()) field = static_cast<E>(number);
        return *this;
    }

    // A nested record, read by that record's own reader.
    template <class T>
    JsonReader& Read(const char* name, T& field, RecordRead<T> readRecord) {
        if (const Json* value = Member(name)) {
            auto record = readRecord(*value);
            if (record)
                field = std::move(record).Value();
            else
                Refuse(name, record.Error(), Separator::Colon);
        }
        return *this;
    }

    // A list of nested records; one bad element fails the whole list.
    template <class T>
    JsonReader& Read(const char* name, std::vector<T>& field, RecordRead<T> readRecord) {
        const Json* value = Member(name);
        if (!value) return *this;
        if (!value->is_array()) return Refuse(name, "must be a list");
        std::vector<T> records;
        for (std::size_t i = 0; i < value->size(); ++i) {
            auto record = readRecord((*value)[i]);
            if (!record) return Refuse(name, "[" + std::to_string(i) + "]: " + record.Error(), Separator::None);
            records.push_back(std::move(record).Value());
        }
        field = std::move(records);
        return *this;
    }

    bool IsOk() const { return !failure; }
    Status Finish() const;
    template <class T>
    Result<T> Finish(T record) const {
        if (failure) return *failure;
        return record;
    }

    // The number checks the reads use, for callers that look at one value alone.
    template <std::integral T>
    static std::optional<T> Integer(const Json& value) {
        if (value.is_number_unsigned()) return InRange<T>(value.get<std::uint64_t>());
        if (value.is_number_integer()) return InRange<T>(value.get<std::int64_t>());
        return std::nullopt;
    }
    template <std::floating_point T>
    static std::optional<T> Finite(const Json& value) {
        if (!value.is_number()) return std::nullopt;
        const double number = value.get<double>();
        constexpr double largest = static_cast<double>(std::numeric_limits<T>::max());
        if (!(number >= -largest && number <= largest)) return std::nullopt;  // also NaN
        return static_cast<T>(number);
    }

private:
    enum class Separator { Space, Colon, None };

    // The member to read: none when the reader has failed or the member is absent or null.
    const Json* Member(const char* name) const;
    JsonReader& Refuse(const char* name, const std::string& reason, Separator separator = Separator::Space);

    template <class T, class Source>
    static std::optional<T> InRange(Source number) {
        if (!std::in_range<T>(number)) return std::nullopt;
        return static_cast<T>(number);
    }

    const Json& object;
    std::string what;
    std::optional<Failure> failure;
};
