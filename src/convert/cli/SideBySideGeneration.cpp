#include "SideBySideGeneration.h"

#include "ByteStreams.h"
#include "Processors.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace tarnwick::convert::cli {

// One stretch's conversion, from its thread's start on it until the writer
// has written it.
struct SideBySideGeneration::Slot {
    Slot(CodeStyle style, std::string_view variableName, unsigned thread, char* room,
         size_t roomBytes)
        : stretch(style, variableName), code(room, roomBytes), owner(thread) {}

    CodeStretch stretch;
    tarnwick::ByteBuffer code; // not yet written
    const unsigned owner;
    uint64_t index = 0;
    uint64_t end = 0;     // the input offset its reading stopped at
    bool writer = false;  // its own thread writes it as it goes (it is the turn's)
    bool leadOut = false; // the lead in place of its first joint is out
};

unsigned SideBySideGeneration::threadsFor(uint64_t inputBytes) {
    if (inputBytes < 2 * StretchBytes)
        return 1;
    unsigned wanted = 0;
    if (const char* forced = std::getenv("TARNWICK_CONVERT_THREADS"); forced && *forced)
        wanted = static_cast<unsigned>(std::clamp(std::atoi(forced), 1, int{MaxThreads}));
    else
        wanted = platform::idleCores();
    const uint64_t stretches = (inputBytes + StretchBytes - 1) / StretchBytes;
    return static_cast<unsigned>(std::min<uint64_t>({wanted, MaxThreads, stretches}));
}

SideBySideGeneration::SideBySideGeneration(CodeStyle style, std::string_view variableName,
                                           const InputBytes& input, int fd, bool refuseOnQuote)
    : style_(style), variableName_(variableName), input_(input), fd_(fd),
      refuseOnQuote_(refuseOnQuote), join_(CodeGenerator(style, variableName)) {}

SideBySideGeneration::~SideBySideGeneration() = default;

SideBySideGeneration::Result SideBySideGeneration::run(uint64_t inputBytes, unsigned threads) {
    stretches_ = std::max<uint64_t>(1, (inputBytes + StretchBytes - 1) / StretchBytes);
    free_.resize(threads);
    // Each thread's piece of input and its slots' code share one block.
    const size_t slotBytes = (RegionBytes - InputBytes::PieceBytes) / SlotsPerThread / 64 * 64;
    regions_ = std::make_unique<tarnwick::ByteBuffer[]>(threads);
    for (unsigned t = 0; t < threads; ++t) {
        regions_[t].reserveLargePages(RegionBytes);
        char* room = regions_[t].room(RegionBytes) + InputBytes::PieceBytes;
        for (unsigned s = 0; s < SlotsPerThread; ++s, room += slotBytes) {
            slots_.push_back(std::make_unique<Slot>(style_, variableName_, t, room, slotBytes));
            free_[t].push_back(slots_.back().get());
        }
    }
    // Stretches in flight hold a slot each, so their indices differ by less
    // than the number of slots.
    completed_.assign(slots_.size(), nullptr);

    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back([this, t] { convertStretches(t); });
        } catch (const std::system_error&) {
            break; // fewer threads do the same work
        }
    }
    convertStretches(0);
    for (std::thread& helper : helpers)
        helper.join();
    return result_;
}

void SideBySideGeneration::convertStretches(unsigned thread) {
    char* const in = regions_[thread].room(RegionBytes);
    for (;;) {
        Slot* slot = freeSlot(thread);
        if (!slot)
            return;
        slot->index = next_.fetch_add(1);
        if (slot->index >= stretches_ || !convertStretch(*slot, in))
            return;
        complete(*slot);
    }
}

SideBySideGeneration::Slot* SideBySideGeneration::freeSlot(unsigned thread) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopped() || !free_[thread].empty(); });
    if (stopped())
        return nullptr;
    Slot* slot = free_[thread].back();
    free_[thread].pop_back();
    return slot;
}

bool SideBySideGeneration::convertStretch(Slot& slot, char* const room) {
    const uint64_t from = slot.index * StretchBytes;
    CodeStretch& stretch = slot.stretch;
    stretch.start(from, slot.index + 1 < stretches_ ? from + StretchBytes : CodeStretch::NoEnd);
    slot.code.clear();
    slot.writer = false;
    slot.leadOut = false;
    uint64_t at = from;
    while (!stretch.ended()) {
        if (stopped())
            return false;
        const ssize_t got = input_.readAt(at, room, InputBytes::PieceBytes);
        if (got < 0) {
            stop(errno, 0, false);
            return false;
        }
        if (got == 0) {
            stretch.textEnded();
            break;
        }
        at += stretch.feed({room, static_cast<size_t>(got)}, slot.code);
        if (refuseOnQuote_ && stretch.sawQuote()) {
            stop(0, 0, true);
            return false;
        }
        if (slot.code.size() > HeldCodeBytes) {
            if (!slot.writer && !becomeWriterOf(slot))
                return false;
            if (!writeCode(slot))
                return false;
        }
    }
    slot.end = at;
    return true;
}

// Waits until every stretch before `slot` is written and no one writes.
bool SideBySideGeneration::becomeWriterOf(Slot& slot) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopped() || (turn_ == slot.index && !writing_); });
    if (stopped())
        return false;
    writing_ = true;
    slot.writer = true;
    return true;
}

// Files the completed stretch; if no one is writing, writes it and every
// completed stretch after it whose turn has come.
void SideBySideGeneration::complete(Slot& slot) {
    std::unique_lock lock(mutex_);
    completed_[slot.index % completed_.size()] = &slot;
    if (writing_ && !slot.writer)
        return; // the writer takes it in its turn
    writing_ = true;
    for (;;) {
        Slot*& due = completed_[turn_ % completed_.size()];
        if (stopped() || !due || due->index != turn_)
            break;
        Slot& next = *due;
        due = nullptr;
        lock.unlock();
        const bool last = next.stretch.sawTextEnd();
        bool written = writeCode(next);
        if (written && last)
            written = writeLast(next);
        else if (written)
            join_.next(next.stretch);
        lock.lock();
        free_[next.owner].push_back(&next);
        if (!written)
            break;
        if (last) {
            // Every stretch after this one lies past the input's end.
            stopped_.store(true, std::memory_order_relaxed);
            break;
        }
        ++turn_;
    }
    writing_ = false;
    lock.unlock();
    changed_.notify_all();
}

// Writes the code the slot holds; its first bytes, the joint it began
// with, go out as the lead the text before calls for.
bool SideBySideGeneration::writeCode(Slot& slot) {
    std::string_view code = slot.code.view();
    if (code.empty())
        return true;
    int error = 0;
    if (!slot.leadOut) {
        slot.leadOut = true;
        const std::string& lead = join_.lead();
        if (code.substr(0, join_.replacedBytes()) != lead) {
            error = writeAll(fd_, lead);
            code.remove_prefix(join_.replacedBytes());
        }
    }
    if (error == 0)
        error = writeAll(fd_, code);
    slot.code.clear();
    if (error != 0)
        stop(0, error, false);
    return error == 0;
}

// The text's last code, after the stretch that saw the input's end.
bool SideBySideGeneration::writeLast(Slot& slot) {
    join_.finish(slot.stretch, slot.code);
    const int error = writeAll(fd_, slot.code.view());
    slot.code.clear();
    if (error != 0) {
        stop(0, error, false);
        return false;
    }
    input_.leaveOffsetAt(slot.end);
    return true;
}

void SideBySideGeneration::stop(int readError, int writeError, bool refused) {
    {
        const std::lock_guard lock(mutex_);
        if (!stopped()) {
            result_.readError = readError;
            result_.writeError = writeError;
            result_.refused = refused;
            stopped_.store(true, std::memory_order_relaxed);
        }
    }
    changed_.notify_all();
}

} // namespace tarnwick::convert::cli
