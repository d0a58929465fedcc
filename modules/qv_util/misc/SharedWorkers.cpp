#include "SharedWorkers.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

#include <sched.h>

namespace qv_util::sharedWorkers
{
namespace
{
    struct Loan
    {
        void (*work) (void*) noexcept;
        void* context;
        int running = 0; // workers inside work, guarded by the pool's mutex
    };

    /** Workers start when work is lent and no worker is free, up to one fewer than the
        allowed processors, and end after a while without work. Each thread that allocates
        holds one of the allocator's heaps; an idle worker would keep its heap from the
        threads of later work, which would then each make one more. */
    class Pool
    {
    public:
        Pool() : capacity (std::max (0, getAllowedProcessorCount() - 1)) {}

        ~Pool()
        {
            std::list<std::thread> ending;
            {
                const std::lock_guard<std::mutex> lock (mutex);
                stopping = true;
                ending.splice (ending.end(), workers);
            }
            wake.notify_all();
            for (auto& thread : ending)
                thread.join();
        }

        void run (int helpers, Loan& loan) noexcept
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                helpers = std::min (helpers, capacity);
                for (int h = 0; h < helpers; ++h)
                    offers.push_back (&loan);
                startWorkersForOffers();
            }
            if (helpers == 1)
                wake.notify_one();
            else if (helpers > 1)
                wake.notify_all();

            loan.work (loan.context);

            if (helpers > 0)
            {
                std::unique_lock<std::mutex> lock (mutex);
                offers.erase (std::remove (offers.begin(), offers.end(), &loan), offers.end());
                returned.wait (lock, [&loan] { return loan.running == 0; });
            }
        }

    private:
        /** Starts workers until every waiting offer has one. [mutex held] */
        void startWorkersForOffers() noexcept
        {
            while (idle < (int) offers.size() && (int) workers.size() < capacity)
            {
                // A thread that cannot be started leaves its share to the others and the callers.
                try
                {
                    workers.emplace_back();
                }
                catch (const std::exception&)
                {
                    return;
                }
                try
                {
                    workers.back() = std::thread ([this, self = std::prev (workers.end())] { serve (self); });
                }
                catch (const std::exception&)
                {
                    workers.pop_back();
                    return;
                }
                ++idle; // free from the start, so that each offer starts one worker
            }
        }

        void serve (std::list<std::thread>::iterator self)
        {
            std::unique_lock<std::mutex> lock (mutex);
            for (;;)
            {
                const auto lent = wake.wait_for (lock, idleLimit, [this] { return stopping || ! offers.empty(); });
                if (stopping)
                    return; // joined by the pool's end
                if (! lent)
                {
                    // Nothing to do for a while: the thread ends and nobody waits for it.
                    --idle;
                    self->detach();
                    workers.erase (self);
                    return;
                }
                auto* loan = offers.front();
                offers.pop_front();
                --idle;
                ++loan->running;
                lock.unlock();
                loan->work (loan->context);
                lock.lock();
                ++idle;
                if (--loan->running == 0)
                    returned.notify_all();
            }
        }

        static constexpr std::chrono::seconds idleLimit { 5 };

        const int capacity;
        std::mutex mutex;
        std::condition_variable wake, returned;
        std::deque<Loan*> offers;
        std::list<std::thread> workers; // the running ones
        int idle = 0;                   // workers not inside a loan
        bool stopping = false;
    };

    Pool& pool()
    {
        static Pool instance;
        return instance;
    }
} // namespace

int getAllowedProcessorCount() noexcept
{
    cpu_set_t set;
    CPU_ZERO (&set);
    if (sched_getaffinity (0, sizeof (set), &set) == 0)
        return std::max (1, CPU_COUNT (&set));
    return (int) std::max (1u, std::thread::hardware_concurrency());
}

void run (int helpers, void (*work) (void*) noexcept, void* context) noexcept
{
    Loan loan { work, context };
    if (helpers <= 0)
    {
        work (context);
        return;
    }
    pool().run (helpers, loan);
}
} // namespace qv_util::sharedWorkers
