#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace qv_dsp
{
/** A (position, value) pair that writes itself as 12 little-endian bytes: the position as
    4 bytes, then the value as 8. Held through std::shared_ptr. */
class AutomationPoint
{
public:
    AutomationPoint (int position, double value);
    virtual ~AutomationPoint() = default;

    virtual void write (juce::OutputStream& stream) const;
    [[nodiscard]] std::shared_ptr<AutomationPoint> copy() const;
    /** Null when fewer than 12 bytes remain. */
    [[nodiscard]] static std::shared_ptr<AutomationPoint> read (juce::MemoryInputStream& stream);

    [[nodiscard]] int getPosition() const noexcept { return position; }
    [[nodiscard]] double getValue() const noexcept { return value; }

private:
    juce::int32 position = 0;
    double value = 0.0;
};
} // namespace qv_dsp
