#include "LongNumbers.h"

#include "Decimal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace tarnwick::oracle::sqlite {
namespace {

// The digits of a magnitude (at most 40, Oracle's precision), two to a byte,
// and where its point stands (Decimal::text()): 28 bytes.
struct Packed {
    std::array<std::uint8_t, 20> pairs{};
    std::int32_t point = 0;
    std::uint8_t count = 0;

    // From a number's text as Decimal::text() writes it.
    static std::optional<Packed> of(std::string_view text) {
        Packed p;
        long point = 0;
        bool seenPoint = false;
        size_t k = text.empty() || text[0] != '-' ? 0 : 1;
        for (; k < text.size() && text[k] != 'E'; ++k) {
            char c = text[k];
            if (c == '.') {
                seenPoint = true;
            } else if (c < '0' || c > '9') {
                return std::nullopt;
            } else if (c == '0' && p.count == 0) {
                if (seenPoint)
                    --point; // a leading zero after the point
            } else {
                if (p.count == 40)
                    return std::nullopt;
                p.pairs[p.count / 2] |=
                    static_cast<std::uint8_t>((c - '0') << (p.count % 2 ? 0 : 4));
                ++p.count;
                if (!seenPoint)
                    ++point;
            }
        }
        if (k < text.size()) {
            // d.dddE+xx: the point after the first digit.
            long e = 0;
            std::string_view exponent = text.substr(k + 1);
            bool minus = !exponent.empty() && exponent[0] == '-';
            if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+'))
                exponent.remove_prefix(1);
            std::from_chars(exponent.data(), exponent.data() + exponent.size(), e);
            point = 1 + (minus ? -e : e);
        }
        while (p.count > 0 && p.digit(p.count - 1) == 0) {
            --p.count;
            p.pairs[p.count / 2] &= static_cast<std::uint8_t>(p.count % 2 ? 0xF0 : 0x0F);
        }
        if (p.count == 0)
            return std::nullopt;
        p.point = static_cast<std::int32_t>(point);
        return p;
    }
    int digit(size_t k) const { return (pairs[k / 2] >> (k % 2 ? 0 : 4)) & 15; }
    std::string text(bool negative) const {
        std::string digits(count, '0');
        for (size_t k = 0; k < count; ++k)
            digits[k] = static_cast<char>('0' + digit(k));
        return Decimal::text(digits, point, negative);
    }
    bool operator==(const Packed&) const = default;
};

struct Entries : std::unordered_map<std::uint64_t, Packed> {
    // The double of the 15-digit text SQLite writes for each kept double
    // (a long value stored into a text column), to that double.
    std::unordered_map<std::uint64_t, std::uint64_t> shown;
};

struct Registry {
    std::mutex mutex;
    // Per connection: few at a time.
    std::vector<std::pair<sqlite3*, Entries>> connections;
    std::atomic<size_t> count{0};

    Entries* of(sqlite3* db) {
        for (auto& [owner, entries] : connections)
            if (owner == db)
                return &entries;
        return nullptr;
    }
    void recount() {
        size_t n = 0;
        for (auto& c : connections)
            n += c.second.size();
        count = n;
    }
};

Registry& registry() {
    static Registry* r = new Registry; // outlives every connection
    return *r;
}

// The double of the 15-digit text a double is shown with (SQLite writes a
// double into a text column so).
double shownDouble(double magnitude) {
    char text[32];
    *std::to_chars(text, text + sizeof text - 1, magnitude, std::chars_format::scientific, 14).ptr =
        '\0';
    return std::strtod(text, nullptr);
}

std::uint64_t keyOf(double value) {
    return std::bit_cast<std::uint64_t>(std::fabs(value));
}

void forget(Registry& r, sqlite3* db) {
    std::erase_if(r.connections, [&](const auto& c) { return c.first == db; });
    r.recount();
}

} // namespace

std::optional<double> LongNumbers::remember(sqlite3* db, double nearest, const std::string& text) {
    if (!std::isfinite(nearest))
        return std::nullopt;
    auto packed = Packed::of(text);
    if (!packed)
        return std::nullopt;
    double value = nearest;
    // The double a number of at most 15 digits reads as stands for that
    // number: the long value takes the next double on its own side.
    // Numbers of 15 digits lie at least four doubles apart, so that one
    // stands for none of them and still sorts between the same two.
    if (shownDouble(std::fabs(value)) == std::fabs(value)) {
        auto exact = Decimal::parse(text);
        if (!exact)
            return std::nullopt;
        Decimal shown = Decimal::fromDouble(std::fabs(value));
        Decimal magnitude = exact->sign() < 0 ? -*exact : *exact;
        double away = magnitude.compare(shown) > 0 ? HUGE_VAL : 0.0;
        value = std::copysign(std::nextafter(std::fabs(value), away), value);
    }
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::uint64_t key = keyOf(value);
    for (auto& c : r.connections)
        if (auto it = c.second.find(key); it != c.second.end() && !(it->second == *packed))
            return std::nullopt;
    Entries* entries = r.of(db);
    if (!entries)
        entries = &r.connections.emplace_back(db, Entries()).second;
    if (entries->size() >= MaxPerConnection && !entries->contains(key))
        return std::nullopt;
    entries->emplace(key, *packed);
    entries->shown.emplace(keyOf(shownDouble(std::fabs(value))), key);
    r.recount();
    return value;
}

std::optional<std::string> LongNumbers::find(double value) {
    Registry& r = registry();
    if (r.count.load(std::memory_order_relaxed) == 0)
        return std::nullopt;
    std::lock_guard lock(r.mutex);
    std::uint64_t key = keyOf(value);
    for (auto& c : r.connections)
        if (auto it = c.second.find(key); it != c.second.end())
            return it->second.text(std::signbit(value));
    return std::nullopt;
}

void LongNumbers::releaseIfIdle(sqlite3* db) {
    Registry& r = registry();
    if (r.count.load(std::memory_order_relaxed) == 0)
        return;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
        if (sqlite3_stmt_busy(s))
            return;
    std::lock_guard lock(r.mutex);
    forget(r, db);
}

void LongNumbers::release(sqlite3* db) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    forget(r, db);
}

std::optional<std::string> LongNumbers::shownAs(double value) {
    Registry& r = registry();
    if (r.count.load(std::memory_order_relaxed) == 0)
        return std::nullopt;
    std::lock_guard lock(r.mutex);
    for (auto& c : r.connections)
        if (auto it = c.second.shown.find(keyOf(value)); it != c.second.shown.end())
            if (auto entry = c.second.find(it->second); entry != c.second.end())
                return entry->second.text(std::signbit(value));
    return std::nullopt;
}

bool LongNumbers::full(sqlite3* db) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    Entries* entries = r.of(db);
    return entries && entries->size() >= MaxPerConnection;
}

size_t LongNumbers::size() {
    return registry().count.load();
}

} // namespace tarnwick::oracle::sqlite
