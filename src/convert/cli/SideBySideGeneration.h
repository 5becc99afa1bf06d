#pragma once
// A code generator run over the tool's input on several threads at once.
// The input is cut into stretches of StretchBytes (each then begins at a
// line start, see CodeStretch). Each thread takes the next stretch, reads
// it with readAt() into a piece buffer of its own and converts it there
// into one of its slots; the thread that completes the stretch whose turn
// it is writes it and every completed stretch after it, in order, with the
// lead the text before calls for (CodeJoin). So no thread waits for
// another to be woken or scheduled, unless all its slots wait to be
// written; and nothing moves between the threads but finished code and the
// small join state, so the bytes read stay in the cache of the core that
// converts them. The output is byte for byte what one generator gives.
//
// Contract: run() returns the errno of a failed read or write (the first
// one; every thread then stops), and `refused` when `refuseOnQuote` and
// some stretch held a double quote: the run then stops, and what it wrote
// is the caller's to take back. The stretch that saw the input's end
// writes the text's last code and leaves the input's offset at the end.
// Memory: per thread one block of RegionBytes (in a large page where the
// system gives one) holding its piece of input (InputBytes::PieceBytes) and
// its SlotsPerThread slots' code, a stretch's code being about 1.5 times its
// bytes; a slot whose code outgrows its share moves to memory of its own,
// up to HeldCodeBytes and a piece's code: a stretch whose code grows past
// that (a line running far past its nominal end) waits for its turn to
// write and then writes its code as it comes. Plus the blank-line bytes a
// generator holds. Nothing grows with the input.
// threadsFor() tells how many threads are worth it for an input; 1 means
// the caller converts it in one pass. An input of two stretches or more
// gets as many threads as there are idle cores among those the process may
// run on (Processors.h), at most MaxThreads: a thread
// that shares a core with other work is descheduled now and then, and each
// time the others soon wait for the stretch it holds, so on a busy machine
// one thread is faster. The environment variable TARNWICK_CONVERT_THREADS
// (1 to MaxThreads) sets the number instead.
// Thread: run() is called from one thread, which it uses as one of the
// converting threads; it returns once all its threads have ended.
#include "ByteBuffer.h"
#include "CodeGenerator.h"
#include "CodeJoin.h"
#include "CodeStretch.h"
#include "InputBytes.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::convert::cli {

class SideBySideGeneration {
public:
    static constexpr uint64_t StretchBytes = uint64_t{256} << 10;
    static constexpr size_t HeldCodeBytes = size_t{2} << 20;
    static constexpr unsigned SlotsPerThread = 3;
    static constexpr unsigned MaxThreads = 4;
    static constexpr size_t RegionBytes = size_t{2} << 20;

    struct Result {
        int readError = 0;
        int writeError = 0;
        bool refused = false;
    };

    static unsigned threadsFor(uint64_t inputBytes);

    SideBySideGeneration(CodeStyle style, std::string_view variableName, const InputBytes& input,
                         int fd, bool refuseOnQuote);
    ~SideBySideGeneration();

    Result run(uint64_t inputBytes, unsigned threads);

private:
    struct Slot;

    void convertStretches(unsigned thread);
    bool convertStretch(Slot& slot, char* room);
    Slot* freeSlot(unsigned thread);
    void complete(Slot& slot);
    bool becomeWriterOf(Slot& slot);
    bool writeCode(Slot& slot);
    bool writeLast(Slot& slot);
    void stop(int readError, int writeError, bool refused);
    bool stopped() const { return stopped_.load(std::memory_order_relaxed); }

    const CodeStyle style_;
    const std::string variableName_;
    const InputBytes& input_;
    const int fd_;
    const bool refuseOnQuote_;
    uint64_t stretches_ = 0;
    // Per thread: its piece of input, its slots' code.
    std::unique_ptr<tarnwick::ByteBuffer[]> regions_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::atomic<uint64_t> next_{0};
    std::atomic<bool> stopped_{false};

    // Under mutex_: the free slots of each thread, the completed stretches
    // by index (a ring as long as there are slots), whose turn it is,
    // whether a thread is writing, and how the run ended.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::vector<Slot*>> free_;
    std::vector<Slot*> completed_;
    uint64_t turn_ = 0;
    bool writing_ = false;
    Result result_;
    // Used only by the writing thread.
    CodeJoin join_;
};

} // namespace tarnwick::convert::cli
