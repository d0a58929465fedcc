#pragma once

#include "SpotIntents.h"

#include <Brisquel/ui/editor/spots/SpotEditor.h>

#include <functional>
#include <memory>

class Analysable;

namespace bq2::editor
{
/** Spot intents on the model: finds the clip's analysable and lets a spot::Editor change its
    lanes. Between beginEdit() and endEdit() the calls for the gesture's clip share one editor
    and address the spots as they were at the press; every other call works on a fresh editor
    made for it. [message thread] */
class ModelSpotIntents : public bq_ui::SpotIntents
{
public:
    using FindAnalysable = std::function<std::shared_ptr<Analysable> (const juce::String& clipId)>;

    explicit ModelSpotIntents (FindAnalysable findAnalysable);
    ~ModelSpotIntents() override;

    void beginEdit (const juce::String& clipId) override;
    void endEdit() override;
    std::optional<bq_ui::SpotRef> addSpot (const juce::String& clipId, bq_ui::SpotKind kind, double time) override;
    std::vector<bq_ui::SpotRef> moveSpots (const juce::String& clipId, const std::vector<bq_ui::SpotRef>& spots,
                                           double delta) override;
    std::vector<bq_ui::SpotRef> resizeSpots (const juce::String& clipId, const std::vector<bq_ui::SpotRef>& spots,
                                             double startDelta, double endDelta) override;
    std::optional<bq_ui::SpotRef> setSpotRange (const juce::String& clipId, const bq_ui::SpotRef& spot,
                                                juce::Range<double> range) override;
    void removeSpots (const juce::String& clipId, const std::vector<bq_ui::SpotRef>& spots) override;
    void changeValueDb (const juce::String& clipId, const std::vector<bq_ui::SpotRef>& spots, float db) override;
    void setValueDb (const juce::String& clipId, const bq_ui::SpotRef& spot, float db) override;
    void useSuggestedValue (const juce::String& clipId, const std::vector<bq_ui::SpotRef>& spots) override;
    void setLeftAlone (const juce::String& clipId, const std::vector<bq_ui::SpotRef>& spots, bool leftAlone) override;

    static spot::Kind toEditorKind (bq_ui::SpotKind kind) noexcept;
    static bq_ui::SpotKind toViewKind (spot::Kind kind) noexcept;

private:
    struct EditContext
    {
        explicit EditContext (std::shared_ptr<Analysable> analysable);

        std::shared_ptr<Analysable> analysable;
        spot::Editor editor;
        std::vector<spot::Ref> refs; // every spot of the clip when the context was made
    };

    EditContext* contextFor (const juce::String& clipId);
    static std::vector<spot::Ref> toEditorRefs (const EditContext& context, const std::vector<bq_ui::SpotRef>& spots);
    static std::optional<spot::Ref> toEditorRef (const EditContext& context, const bq_ui::SpotRef& spot);
    static bq_ui::SpotRef toSpotRef (const spot::Ref& ref);
    static std::vector<bq_ui::SpotRef> toSpotRefs (const std::vector<spot::Ref>& refs);

    /** Runs fn on the clip's context, then drops a scratch context. */
    template <typename Result, typename Fn>
    Result withContext (const juce::String& clipId, Fn&& fn);

    FindAnalysable findAnalysable;
    std::unique_ptr<EditContext> gesture;
    juce::String gestureClipId;
    std::unique_ptr<EditContext> scratch;
};
} // namespace bq2::editor
