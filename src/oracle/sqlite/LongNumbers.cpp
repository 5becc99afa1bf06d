#include "LongNumbers.h"

#include "Decimal.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace tarnwick::oracle::sqlite {
namespace {

struct Entry {
    std::string text; // of the magnitude
    std::vector<sqlite3*> owners;
};

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::uint64_t, Entry> entries;
    std::unordered_map<sqlite3*, size_t> owned;
    std::vector<sqlite3*> storing;
    std::atomic<size_t> count{0};
};

Registry& registry() {
    static Registry* r = new Registry; // outlives every connection
    return *r;
}

std::uint64_t keyOf(double value) {
    return std::bit_cast<std::uint64_t>(std::fabs(value));
}

void forget(Registry& r, sqlite3* db) {
    auto owned = r.owned.find(db);
    if (owned == r.owned.end())
        return;
    r.owned.erase(owned);
    for (auto it = r.entries.begin(); it != r.entries.end();) {
        auto& owners = it->second.owners;
        owners.erase(std::remove(owners.begin(), owners.end(), db), owners.end());
        it = owners.empty() ? r.entries.erase(it) : std::next(it);
    }
    r.count = r.entries.size();
}

} // namespace

bool LongNumbers::remember(sqlite3* db, double value, const std::string& text) {
    if (!std::isfinite(value))
        return false;
    std::string magnitude = text[0] == '-' ? text.substr(1) : text;
    // A double that a number of at most 15 digits reads as stands for that.
    double shown = Decimal::fromDouble(std::fabs(value)).toDouble();
    if (shown == std::fabs(value))
        return false;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto [it, added] = r.entries.try_emplace(keyOf(value));
    if (!added && it->second.text != magnitude)
        return false;
    if (added)
        it->second.text = std::move(magnitude);
    auto& owners = it->second.owners;
    if (std::find(owners.begin(), owners.end(), db) == owners.end()) {
        owners.push_back(db);
        ++r.owned[db];
    }
    r.count = r.entries.size();
    return true;
}

std::optional<std::string> LongNumbers::find(double value) {
    Registry& r = registry();
    if (r.count.load(std::memory_order_relaxed) == 0)
        return std::nullopt;
    std::lock_guard lock(r.mutex);
    auto it = r.entries.find(keyOf(value));
    if (it == r.entries.end())
        return std::nullopt;
    return std::signbit(value) ? "-" + it->second.text : it->second.text;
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
    r.storing.erase(std::remove(r.storing.begin(), r.storing.end(), db), r.storing.end());
}

void LongNumbers::setStoring(sqlite3* db, bool storing) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.storing.erase(std::remove(r.storing.begin(), r.storing.end(), db), r.storing.end());
    if (storing)
        r.storing.push_back(db);
}

bool LongNumbers::storing(sqlite3* db) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return std::find(r.storing.begin(), r.storing.end(), db) != r.storing.end();
}

size_t LongNumbers::size() {
    return registry().count.load();
}

} // namespace tarnwick::oracle::sqlite
