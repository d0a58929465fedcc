#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace qv_dsp
{
/** The process-wide thread that fills buffering readers ("Brisquel ARA Sample Reading
    Thread"). Made and started when none is alive; it lives while any holder keeps it. */
class SharedTimeSliceThread : public juce::TimeSliceThread
{
public:
    SharedTimeSliceThread();
    ~SharedTimeSliceThread() override;

    /** The living thread, or a new one. [any thread] */
    [[nodiscard]] static std::shared_ptr<SharedTimeSliceThread> getShared();

private:
    JUCE_DECLARE_NON_COPYABLE (SharedTimeSliceThread)
};
} // namespace qv_dsp
