#pragma once

#include <juce_core/juce_core.h>

namespace bq_ui
{
namespace timeline
{
struct CurveStroke;
}

/** The curve edits the timeline asks for: a finished brush stroke drawn on a clip. */
class CurveIntents
{
public:
    virtual ~CurveIntents() = default;
    virtual void drawStroke (const juce::String& clipId, const timeline::CurveStroke& stroke) = 0;
};
} // namespace bq_ui
