#include "WorkerThread.h"

#include <memory>
#include <system_error>

namespace tarnwick::oracle::ui {

WorkerThread::WorkerThread(std::size_t stackSize, std::function<void()> body) {
    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    int error = pthread_attr_setstacksize(&attributes, stackSize);
    if (error == 0)
        error = pthread_create(&thread_, &attributes, &WorkerThread::run, owned.get());
    pthread_attr_destroy(&attributes);
    if (error != 0)
        throw std::system_error(error, std::generic_category(),
                                "結果を読み込むスレッドを開始できません");
    owned.release(); // the thread frees it
    joinable_ = true;
}

WorkerThread::~WorkerThread() {
    join();
}

void WorkerThread::join() {
    if (joinable_) {
        pthread_join(thread_, nullptr);
        joinable_ = false;
    }
}

void WorkerThread::detach() {
    if (joinable_) {
        pthread_detach(thread_);
        joinable_ = false;
    }
}

void* WorkerThread::run(void* body) {
    pthread_setname_np(pthread_self(), "FetchWorker");
    std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(body));
    (*owned)();
    return nullptr;
}

} // namespace tarnwick::oracle::ui
