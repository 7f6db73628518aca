#pragma once
// The strict JSON record reader, shared by every file format and request body.
//
// A format declares its record once, as a table of keys in order, each with the form of its
// value and what an absent key gives:
//
//     struct Position { double lat = 0; double lon = 0; std::optional<std::string> name; };
//
//     const json::Record<Position>& position_record() {
//         static const auto record = json::Record<Position>("Position", json::UnknownKeys::refuse)
//             .required("lat", &Position::lat, json::number())
//             .required("lon", &Position::lon, json::number())
//             .optional("name", &Position::name, json::text());
//         return record;
//     }
//
//     auto body = json::read_json(text, position_record());       // from text, with places
//     auto rules = json::read_json_value(document, rules_record()); // from a parsed document
//
// Rules that every record follows:
// - An object's keys match exactly and come in any order. A key not in the table is refused
//   ("unknown field `x`, expected one of `a`, `b`, `c`") or skipped with its value, per record.
//   A key of the table given twice is refused ("duplicate field `x`") unless the record takes
//   the last value. At the end, the first absent required key in table order is refused
//   ("missing field `x`"); a `none` key absent or null gives no value; a defaulted key absent
//   gives its default, and null is refused.
// - A record may also be written as an array of its values in table order. It must hold at
//   least `array_min` values (all of them unless the record says otherwise), else "invalid
//   length N, expected struct X with M elements"; values left off take their absent value; an
//   array with more values is refused ("trailing characters").
// - Integers are read at their width: a fraction or an exponent is an invalid type, a value
//   beyond the width (a negative one for an unsigned width) an invalid value.
// - Arrays and objects nest at most 127 deep; only white space may follow the value; a
//   byte-order mark is not white space.
// - The first failure ends the reading. Its message is placed "at line L column C" in text,
//   and carries the key path of the failing value (ReadError in json_source.hpp).
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/json_source.hpp"
#include "base/time_forms.hpp"

namespace mrv::json {

template <class T>
using ReadResult = std::expected<T, ReadError>;

// ---- Forms: how one value is read ----

template <class V>
class Form {
public:
    using Value = V;
    using ReadFn = std::function<bool(Source&, V&)>;

    Form(std::string expecting, ReadFn read)
        : impl_(std::make_shared<const Impl>(Impl{std::move(expecting), std::move(read)})) {}

    // Reads one value into `out`; false when the reading failed (the source holds the error).
    bool read(Source& source, V& out) const { return impl_->read(source, out); }
    // What the form expects, as messages name it: "f64", "a string", "struct Position".
    [[nodiscard]] const std::string& expecting() const { return impl_->expecting; }

private:
    struct Impl {
        std::string expecting;
        ReadFn read;
    };
    std::shared_ptr<const Impl> impl_;
};

// Any JSON number, as a double.
Form<double> number();
// A JSON string, escapes decoded.
Form<std::string> text();
// true or false.
Form<bool> boolean();
// A string holding an RFC 3339 date and time with its offset, as an instant in UTC.
Form<Instant> date_time();
// Any well-formed JSON value, kept as a document.
Form<nlohmann::ordered_json> any_value();

namespace detail {
template <class I>
constexpr std::string_view integer_name() {
    if constexpr (std::is_same_v<I, std::uint8_t>) return "u8";
    else if constexpr (std::is_same_v<I, std::uint16_t>) return "u16";
    else if constexpr (std::is_same_v<I, std::uint32_t>) return "u32";
    else if constexpr (std::is_same_v<I, std::uint64_t>) return "u64";
    else if constexpr (std::is_same_v<I, std::int8_t>) return "i8";
    else if constexpr (std::is_same_v<I, std::int16_t>) return "i16";
    else if constexpr (std::is_same_v<I, std::int32_t>) return "i32";
    else if constexpr (std::is_same_v<I, std::int64_t>) return "i64";
    else static_assert(sizeof(I) == 0, "an integer of fixed width");
}

// Whether the number is a whole number within min..max; fails on the source otherwise.
bool integer_fits(Source& s, const Number& n, std::string_view name, std::int64_t min, std::uint64_t max);

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`"
std::string one_of(const std::vector<std::string_view>& names);
std::string unknown_variant(std::string_view word, const std::vector<std::string_view>& words);
std::string invalid_length(std::size_t found, std::string_view expecting);
}  // namespace detail

// A whole JSON number within the range of I (u8, u16, u32, u64, i8, i16, i32, i64).
template <class I>
Form<I> integer() {
    return Form<I>(std::string(detail::integer_name<I>()), [](Source& s, I& out) {
        const std::string_view name = detail::integer_name<I>();
        Number n;
        if (!s.read_number(n, name)) return false;
        if (!detail::integer_fits(s, n, name, std::numeric_limits<I>::min(), std::numeric_limits<I>::max())) {
            return false;
        }
        out = n.kind == Number::Kind::unsigned_integer ? static_cast<I>(n.u) : static_cast<I>(n.i);
        return true;
    });
}

// A string equal to one of the words; any other is refused naming the words
// ("unknown variant `x`, expected one of `a`, `b`, `c`").
template <class E>
Form<E> word(std::vector<std::pair<std::string, E>> words) {
    std::vector<std::string_view> names;
    for (const auto& w : words) names.push_back(w.first);
    std::string expecting = detail::one_of(names);
    auto table = std::make_shared<const std::vector<std::pair<std::string, E>>>(std::move(words));
    return Form<E>(expecting, [table, expecting](Source& s, E& out) {
        std::string t;
        if (!s.read_string(t, expecting)) return false;
        for (const auto& [w, value] : *table) {
            if (w == t) {
                out = value;
                return true;
            }
        }
        std::vector<std::string_view> listed;
        for (const auto& w : *table) listed.push_back(w.first);
        s.fail_here(detail::unknown_variant(t, listed));
        return false;
    });
}

// A JSON array whose elements each have the element's form, in order.
template <class V>
Form<std::vector<V>> list_of(Form<V> element) {
    return Form<std::vector<V>>("a sequence", [element](Source& s, std::vector<V>& out) {
        out.clear();
        Compound c;
        if (!s.begin(c, "a sequence", false, true)) return false;
        for (std::size_t i = 0;; ++i) {
            bool done = false;
            if (!s.next_element(c, done)) return false;
            if (done) break;
            s.push_index(i);
            out.emplace_back();
            const bool ok = element.read(s, out.back());
            s.pop();
            if (!ok) return false;
        }
        return s.end(c);
    });
}

// A JSON array of exactly two values.
template <class A, class B>
Form<std::pair<A, B>> pair_of(Form<A> first, Form<B> second) {
    return Form<std::pair<A, B>>("a tuple of size 2", [first, second](Source& s, std::pair<A, B>& out) {
        constexpr std::string_view expecting = "a tuple of size 2";
        Compound c;
        if (!s.begin(c, expecting, false, true)) return false;
        bool done = false;
        if (!s.next_element(c, done)) return false;
        if (done) {
            s.fail_compound(c, detail::invalid_length(0, expecting));
            return false;
        }
        s.push_index(0);
        bool ok = first.read(s, out.first);
        s.pop();
        if (!ok || !s.next_element(c, done)) return false;
        if (done) {
            s.fail_compound(c, detail::invalid_length(1, expecting));
            return false;
        }
        s.push_index(1);
        ok = second.read(s, out.second);
        s.pop();
        return ok && s.end(c);
    });
}

// null, or a value of the inner form (for a value that admits null where a key is required).
template <class V>
Form<std::optional<V>> nullable(Form<V> inner) {
    return Form<std::optional<V>>(inner.expecting(), [inner](Source& s, std::optional<V>& out) {
        if (s.peek() == Next::null) {
            out.reset();
            return s.read_null();
        }
        out.emplace();
        return inner.read(s, *out);
    });
}

// A value of the inner form that is given, for a key whose absence means none but whose null is
// refused: `.defaulted("options", &File::options, non_null(options_record()), std::nullopt)`.
template <class V>
Form<std::optional<V>> non_null(Form<V> inner) {
    return Form<std::optional<V>>(inner.expecting(), [inner](Source& s, std::optional<V>& out) {
        out.emplace();
        return inner.read(s, *out);
    });
}

template <class V>
using StringMap = std::map<std::string, V, std::less<>>;

// A JSON object of any keys, each value of the given form. A key given twice keeps its last
// value.
template <class V>
Form<StringMap<V>> map_of(Form<V> value) {
    return Form<StringMap<V>>("a map", [value](Source& s, StringMap<V>& out) {
        out.clear();
        Compound c;
        if (!s.begin(c, "a map", true, false)) return false;
        std::string key;
        for (;;) {
            bool done = false;
            if (!s.next_key(c, key, done)) return false;
            if (done) break;
            if (!s.enter_value(c)) return false;
            V v{};
            s.push_key(key);
            const bool ok = value.read(s, v);
            s.pop();
            if (!ok) return false;
            out.insert_or_assign(key, std::move(v));
        }
        return s.end(c);
    });
}

// ---- Records: objects read by a table of keys ----

enum class UnknownKeys : std::uint8_t { refuse, ignore };
enum class RepeatedKeys : std::uint8_t { refuse, last_wins };

namespace detail {
enum class Presence : std::uint8_t { required, none, defaulted };

struct FieldEntry {
    std::string key;
    Presence presence;
    std::function<bool(Source&, void*)> read;  // reads the key's value into the object
    std::function<void(void*)> absent;  // gives the absent value (none and defaulted)
};

struct RecordTable {
    std::string name;
    UnknownKeys unknown;
    RepeatedKeys repeated;
    std::vector<FieldEntry> fields;
    std::optional<std::size_t> array_min;

    bool read(Source& s, void* object) const;
    void add(FieldEntry field);
    void set_array_min(std::size_t n);
};
}  // namespace detail

template <class T>
class Record : public Form<T> {
public:
    // `name` is the record's name in messages ("struct Position").
    explicit Record(std::string name, UnknownKeys unknown, RepeatedKeys repeated = RepeatedKeys::refuse)
        : Record(std::make_shared<detail::RecordTable>(
              detail::RecordTable{std::move(name), unknown, repeated, {}, std::nullopt})) {}

    // A key that must be given.
    template <class V>
    Record& required(std::string key, V T::*member, std::type_identity_t<Form<V>> form) {
        table_->add({std::move(key), detail::Presence::required,
                     [member, form](Source& s, void* o) { return form.read(s, static_cast<T*>(o)->*member); },
                     nullptr});
        return *this;
    }

    // A key that may be absent or null, both giving no value.
    template <class V>
    Record& optional(std::string key, std::optional<V> T::*member, std::type_identity_t<Form<V>> form) {
        table_->add({std::move(key), detail::Presence::none,
                     [member, form](Source& s, void* o) {
                         std::optional<V>& m = static_cast<T*>(o)->*member;
                         if (s.peek() == Next::null) {
                             m.reset();
                             return s.read_null();
                         }
                         m.emplace();
                         return form.read(s, *m);
                     },
                     [member](void* o) { (static_cast<T*>(o)->*member).reset(); }});
        return *this;
    }

    // A key that gives `value` when absent; null is refused.
    template <class V>
    Record& defaulted(std::string key, V T::*member, std::type_identity_t<Form<V>> form,
                      std::type_identity_t<V> value) {
        table_->add({std::move(key), detail::Presence::defaulted,
                     [member, form](Source& s, void* o) { return form.read(s, static_cast<T*>(o)->*member); },
                     [member, value](void* o) { static_cast<T*>(o)->*member = value; }});
        return *this;
    }

    // The fewest values the array form must hold (all of them unless set). It may not be less
    // than the place of the last required key.
    Record& array_min(std::size_t n) {
        table_->set_array_min(n);
        return *this;
    }

private:
    explicit Record(std::shared_ptr<detail::RecordTable> table)
        : Form<T>("struct " + table->name,
                  [table](Source& s, T& out) {
                      out = T{};
                      return table->read(s, &out);
                  }),
          table_(std::move(table)) {}

    std::shared_ptr<detail::RecordTable> table_;
};

// ---- Reading ----

// Reads JSON text as one value of the form, followed by nothing but white space.
template <class T>
ReadResult<T> read_json(std::string_view text, const Form<T>& form) {
    TextSource source(text);
    T value{};
    if (!form.read(source, value) || !source.finish()) return std::unexpected(source.take_error());
    return value;
}

// Reads a parsed document as a value of the form.
template <class T>
ReadResult<T> read_json_value(const nlohmann::ordered_json& document, const Form<T>& form) {
    DocumentSource source(document);
    T value{};
    if (!form.read(source, value)) return std::unexpected(source.take_error());
    return value;
}

// Parses JSON text into a document: keys in the order first met, a key given twice keeping its
// last value; a whole number stays an integer.
ReadResult<nlohmann::ordered_json> parse_json(std::string_view text);

}  // namespace mrv::json
