#pragma once
// One thread running one function, with a requested stack size (which
// std::thread cannot set). join() waits for the function to return; the
// destructor joins too, unless detach() let the thread go on by itself (the
// thread owns its function, so it may outlive this object).
// Thread: created, joined and destroyed by one owning thread.
#include <cstddef>
#include <functional>
#include <pthread.h>

namespace tarnwick::oracle::ui {

class WorkerThread {
public:
    // Throws std::system_error when the thread cannot be started.
    WorkerThread(std::size_t stackSize, std::function<void()> body);
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    void join();
    void detach();

private:
    static void* run(void* body);

    pthread_t thread_{};
    bool joinable_ = false;
};

} // namespace tarnwick::oracle::ui
