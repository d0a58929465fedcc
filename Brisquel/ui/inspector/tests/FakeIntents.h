/*
 * Answers reads from a map keyed by parameter ID and sends writes both into that map and into a
 * log. A row or pane under test therefore reads back what it has just written, while the test
 * checks the logs for names, order and final flags. Tests seed state through set, which leaves the
 * logs alone.
 */
#pragma once

#include <Brisquel/parameters/AnalysableParameter.h>
#include <Brisquel/ui/inspector/model/Intents.h>

#include <map>

namespace inspector_test
{
/** Intents over a plain value map that records every call, for the rows and panes. */
class FakeIntents : public bq_ui::inspector::Intents
{
public:
    struct Write
    {
        juce::String parameter;
        juce::var value;
        bool final;
    };

    juce::var getValue (const AnalysableParameter& p) override
    {
        // A parameter that was neither seeded nor written reads as its own default, so a test sets
        // up just what it cares about.
        if (auto it = values.find (p.getId().toString()); it != values.end())
            return it->second;
        return p.getDefaultValue();
    }
    void beginTransaction (const juce::String& name) override { transactions.add (name); }
    void setValue (const AnalysableParameter& p, const juce::var& v, bool final) override
    {
        values[p.getId().toString()] = v;
        writes.push_back ({ p.getId().toString(), v, final });
    }
    void setListenTarget (const juce::String& target) override
    {
        transactions.add ("Hear Only");
        // Stored under the parameter's ID, so a later getValue of that parameter returns the new
        // target.
        values["ListenModeActiveSection"] = target;
        listenTargets.add (target);
    }
    void clearEdits (int lane, const std::vector<bq_ui::FixKind>& kinds) override
    {
        clearedLanes.push_back (lane);
        // Holds the kinds of the latest call, whereas the lanes pile up.
        clearedKinds = kinds;
    }
    void setFixDescriptionPinned (bool pinned) override { pinnedCalls.push_back (pinned); }

    void set (const AnalysableParameter& p, const juce::var& v) { values[p.getId().toString()] = v; }
    // Drops the steps and writes logged so far; values and the other logs stay.
    void forget()
    {
        transactions.clear();
        writes.clear();
    }
    /** The writes of one parameter, in order. */
    std::vector<Write> writesOf (const AnalysableParameter& p) const
    {
        std::vector<Write> result;
        for (const auto& w : writes)
            if (w.parameter == p.getId().toString())
                result.push_back (w);
        return result;
    }

    std::map<juce::String, juce::var> values;
    juce::StringArray transactions;
    std::vector<Write> writes;
    juce::StringArray listenTargets;
    std::vector<int> clearedLanes;
    std::vector<bq_ui::FixKind> clearedKinds;
    std::vector<bool> pinnedCalls;
};
} // namespace inspector_test
