#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace qv_util
{
/** A listener list that holds weak references to its listeners.

    ListenerType must be weak-referenceable (JUCE_DECLARE_WEAK_REFERENCEABLE). A listener
    that dies without removing itself is never called again and its entry is dropped at
    the next call() or remove(). No lock: add, remove and call happen on one thread; only
    the reference counts are atomic, so an anchor may be released elsewhere.
*/
template <typename ListenerType>
class RefCountingBroadcaster
{
public:
    class RefCountedListenerList
    {
    public:
        /** Ignores null and listeners that are already in the list. */
        void add (ListenerType* listener)
        {
            if (listener == nullptr)
                return;

            for (const auto& entry : entries)
                if (entry.get() == listener)
                    return;

            entries.emplace_back (listener);
        }

        /** A listener that is not in the list is ignored. */
        void remove (ListenerType* listener)
        {
            call ([this, listener] (ListenerType* l)
                  {
                      if (l != listener)
                          return;

                      for (auto it = entries.begin(); it != entries.end(); ++it)
                          if (it->get() == listener)
                          {
                              entries.erase (it);
                              break;
                          }
                      shrinkIfSparse();
                  });
        }

        /** Calls fn for every listener still alive, in order, on a snapshot of the list:
            listeners added meanwhile are not called this time. */
        void call (const std::function<void (ListenerType*)>& fn)
        {
            const auto snapshot = entries;

            for (const auto& entry : snapshot)
            {
                if (auto* listener = entry.get())
                {
                    fn (listener);
                    continue;
                }

                dropFirstDeadEntry();
            }
        }

        [[nodiscard]] int size() const noexcept { return (int) entries.size(); }

    private:
        void dropFirstDeadEntry()
        {
            for (auto it = entries.begin(); it != entries.end(); ++it)
                if (it->get() == nullptr)
                {
                    entries.erase (it); // keeps the others in their order
                    break;
                }
            shrinkIfSparse();
        }

        void shrinkIfSparse()
        {
            if (entries.size() * 2 < entries.capacity())
                entries.shrink_to_fit();
        }

        std::vector<juce::WeakReference<ListenerType>> entries;
    };

    void addListener (ListenerType* listener) { listeners.add (listener); }
    void removeListener (ListenerType* listener) { listeners.remove (listener); }
    void call (const std::function<void (ListenerType*)>& fn) { listeners.call (fn); }

    [[nodiscard]] int getNumListeners() const noexcept { return listeners.size(); }

protected:
    RefCountedListenerList listeners;
};
} // namespace qv_util
