/*
 * Builds the basic forms, each pairing a phrase for what it expects with a function that reads one
 * value from a Source, and reads whole records through a table of fields. A failed check puts its
 * message into the Source and returns false, and callers pass that false straight up without
 * adding another message. The table is filled first; its read then takes a record either as an
 * object, matched by key, or as an array, matched by position.
 */
#include "base/json_reader.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/fatal.hpp"

namespace mrv::json {

Form<double> number() {
    return Form<double>("f64", [](Source& s, double& out) {
        Number n;
        if (!s.read_number(n, "f64")) return false;
        out = n.as_double();
        return true;
    });
}

Form<std::string> text() {
    return Form<std::string>("a string", [](Source& s, std::string& out) { return s.read_string(out, "a string"); });
}

Form<bool> boolean() {
    return Form<bool>("a boolean", [](Source& s, bool& out) { return s.read_bool(out, "a boolean"); });
}

Form<Instant> date_time() {
    constexpr std::string_view kExpecting = "an RFC 3339 formatted date and time string";
    // The captured view points at a string literal, so it stays valid after this function has
    // returned.
    return Form<Instant>(std::string(kExpecting), [kExpecting](Source& s, Instant& out) {
        std::string t;
        if (!s.read_string(t, kExpecting)) return false;
        auto parsed = parse_rfc3339(t);
        if (!parsed) {
            // A string that is no date fails with the parser's own reason instead of the expected
            // phrase.
            s.fail_here(parsed.error().chain());
            return false;
        }
        out = *parsed;
        return true;
    });
}

Form<nlohmann::ordered_json> any_value() {
    return Form<nlohmann::ordered_json>("any valid JSON value",
                                        [](Source& s, nlohmann::ordered_json& out) { return s.read_value(out); });
}

ReadResult<nlohmann::ordered_json> parse_json(std::string_view text) { return read_json(text, any_value()); }

namespace detail {

// Each kind is compared in its own type, so no sign conversion can turn a negative number into a
// large one. With min 0 and max 255, unsigned 256 and signed -1 are invalid values, while a
// floating number is an invalid type whatever its size. The signed kind is not held against max,
// so this counts on it carrying negative numbers.
bool integer_fits(Source& s, const Number& n, std::string_view name, std::int64_t min, std::uint64_t max) {
    switch (n.kind) {
        case Number::Kind::floating:
            s.fail_here(fmt::format("invalid type: {}, expected {}", n.describe(), name));
            return false;
        case Number::Kind::unsigned_integer:
            if (n.u <= max) return true;
            break;
        case Number::Kind::signed_integer:
            if (n.i >= min) return true;
            break;
    }
    s.fail_here(fmt::format("invalid value: {}, expected {}", n.describe(), name));
    return false;
}

// Two names a and b give "`a` or `b`"; three give "one of `a`, `b`, `c`".
std::string one_of(const std::vector<std::string_view>& names) {
    switch (names.size()) {
        case 0: return "nothing";
        case 1: return fmt::format("`{}`", names[0]);
        case 2: return fmt::format("`{}` or `{}`", names[0], names[1]);
        default: break;
    }
    std::string out = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ", ";
        out += fmt::format("`{}`", names[i]);
    }
    return out;
}

std::string unknown_variant(std::string_view word, const std::vector<std::string_view>& words) {
    if (words.empty()) return fmt::format("unknown variant `{}`, there are no variants", word);
    return fmt::format("unknown variant `{}`, expected {}", word, one_of(words));
}

std::string invalid_length(std::size_t found, std::string_view expecting) {
    return fmt::format("invalid length {}, expected {}", found, expecting);
}

// Reading stops at the first entry whose key matches, so a second entry with the same key could
// never be filled; the process ends instead.
void RecordTable::add(FieldEntry field) {
    for (const FieldEntry& f : fields) {
        expect(f.key != field.key, "a record lists a key twice");
    }
    fields.push_back(std::move(field));
}

// Call this after the fields are added, as it checks only those already in the table. With three
// keys of which just the last is not required, 2 and 3 pass, while 1 ends the process.
void RecordTable::set_array_min(std::size_t n) {
    expect(n <= fields.size(), "a record's array form cannot need more values than it has keys");
    for (std::size_t i = n; i < fields.size(); ++i) {
        expect(fields[i].presence != Presence::required, "a record's array form may not end before a required key");
    }
    array_min = n;
}

// Values go into the object as they are read, so after a failure it may be partly filled.
bool RecordTable::read(Source& s, void* object) const {
    const std::string expecting = "struct " + name;
    Compound c;
    if (!s.begin(c, expecting, true, true)) return false;

    if (c.kind == Compound::Kind::object) {
        // One flag per table entry, used both to notice repeats and to find the keys that never
        // came.
        std::vector<bool> seen(fields.size(), false);
        std::string key;
        for (;;) {
            bool done = false;
            if (!s.next_key(c, key, done)) return false;
            if (done) break;
            std::size_t i = 0;
            while (i < fields.size() && fields[i].key != key) ++i;
            if (i == fields.size()) {
                if (unknown == UnknownKeys::refuse) {
                    if (fields.empty()) {
                        s.fail_compound(c, fmt::format("unknown field `{}`, there are no fields", key));
                    } else {
                        std::vector<std::string_view> names;
                        names.reserve(fields.size());
                        for (const FieldEntry& f : fields) names.push_back(f.key);
                        s.fail_compound(c, fmt::format("unknown field `{}`, expected {}", key, one_of(names)));
                    }
                    return false;
                }
                // An ignored key's value must still be consumed, or the next key could not be
                // reached.
                if (!s.enter_value(c)) return false;
                s.push_key(key);
                const bool ok = s.skip_value();
                s.pop();
                if (!ok) return false;
                continue;
            }
            // Where repeats are allowed, the later value is read into the same object again.
            if (seen[i] && repeated == RepeatedKeys::refuse) {
                s.fail_compound(c, fmt::format("duplicate field `{}`", key));
                return false;
            }
            seen[i] = true;
            if (!s.enter_value(c)) return false;
            s.push_key(key);
            const bool ok = fields[i].read(s, object);
            // Popped before the result is tested, so pushes and pops stay balanced on failure too.
            s.pop();
            if (!ok) return false;
        }
        // Keys may come in any order, so absence is known only once the object has ended. The
        // first missing required key in table order is the one reported.
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (seen[i]) continue;
            if (fields[i].presence == Presence::required) {
                s.fail_compound(c, fmt::format("missing field `{}`", fields[i].key));
                return false;
            }
            fields[i].absent(object);
        }
        return s.end(c);
    }

    // The array form: the values in table order.
    const std::size_t least = array_min.value_or(fields.size());
    // Without a set minimum every field is needed. With three fields and a minimum of 2, an array
    // ending after one value fails with "invalid length 1", while one ending after two gives the
    // third field its absent value.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        bool done = false;
        if (!s.next_element(c, done)) return false;
        if (done) {
            if (i < least) {
                s.fail_compound(c, invalid_length(i, fmt::format("{} with {} element{}", expecting, fields.size(),
                                                                 fields.size() == 1 ? "" : "s")));
                return false;
            }
            for (std::size_t j = i; j < fields.size(); ++j) fields[j].absent(object);
            return s.end(c);
        }
        s.push_index(i);
        const bool ok = fields[i].read(s, object);
        s.pop();
        if (!ok) return false;
    }
    // The loop asks for no element beyond the last field, so closing a longer array is left to
    // this call.
    return s.end(c);
}

}  // namespace detail
}  // namespace mrv::json
