#include "SharedWorkers.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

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

    class Pool
    {
    public:
        Pool()
        {
            const auto count = std::max (0, getAllowedProcessorCount() - 1);
            threads.reserve ((size_t) count);
            // A thread that cannot be started leaves its share to the others and the callers.
            for (int t = 0; t < count; ++t)
            {
                try
                {
                    threads.emplace_back ([this] { serve(); });
                }
                catch (const std::system_error&)
                {
                    break;
                }
            }
        }

        ~Pool()
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                stopping = true;
            }
            wake.notify_all();
            for (auto& thread : threads)
                thread.join();
        }

        void run (int helpers, Loan& loan) noexcept
        {
            helpers = std::min (helpers, (int) threads.size());
            if (helpers > 0)
            {
                {
                    const std::lock_guard<std::mutex> lock (mutex);
                    for (int h = 0; h < helpers; ++h)
                        offers.push_back (&loan);
                }
                if (helpers == 1)
                    wake.notify_one();
                else
                    wake.notify_all();
            }

            loan.work (loan.context);

            if (helpers > 0)
            {
                std::unique_lock<std::mutex> lock (mutex);
                offers.erase (std::remove (offers.begin(), offers.end(), &loan), offers.end());
                returned.wait (lock, [&loan] { return loan.running == 0; });
            }
        }

    private:
        void serve()
        {
            std::unique_lock<std::mutex> lock (mutex);
            for (;;)
            {
                wake.wait (lock, [this] { return stopping || ! offers.empty(); });
                if (stopping)
                    return;
                auto* loan = offers.front();
                offers.pop_front();
                ++loan->running;
                lock.unlock();
                loan->work (loan->context);
                lock.lock();
                if (--loan->running == 0)
                    returned.notify_all();
            }
        }

        std::mutex mutex;
        std::condition_variable wake, returned;
        std::deque<Loan*> offers;
        bool stopping = false;
        std::vector<std::thread> threads;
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
