/*
 * Translates between the view's spot references, a kind and a start time, and the model's, which
 * carry a full range. A call gets a context for its clip, resolves the given spots against the
 * list stored in it, runs the editor and converts the outcome back. The context is either the open
 * gesture's, which lives from beginEdit to endEdit, or a scratch one dropped when the call is
 * done.
 */
#include "ModelSpotIntents.h"

#include <Brisquel/analysis/model/Analysable.h>

namespace bq2::editor
{
ModelSpotIntents::EditContext::EditContext (std::shared_ptr<Analysable> a) : analysable (a), editor (std::move (a))
{
    // The list is filled once and not refreshed after edits, so a drag can go on naming a spot by
    // the start it had at the press.
    for (const auto kind : { spot::Kind::Pause, spot::Kind::Breath, spot::Kind::Sibilant, spot::Kind::Pop })
        for (const auto& info : editor.getSpots (kind))
            refs.push_back ({ info.kind, info.range });
}

ModelSpotIntents::ModelSpotIntents (FindAnalysable find) : findAnalysable (std::move (find)) {}

// A gesture still open at destruction is closed, so its editor gets the endEdit that matches its
// beginEdit.
ModelSpotIntents::~ModelSpotIntents() { endEdit(); }

spot::Kind ModelSpotIntents::toEditorKind (bq_ui::SpotKind kind) noexcept
{
    return spot::kindFromInt (static_cast<int> (kind));
}

bq_ui::SpotKind ModelSpotIntents::toViewKind (spot::Kind kind) noexcept
{
    // The cast goes by number, so the enumerators of both kinds must keep equal values.
    return static_cast<bq_ui::SpotKind> (static_cast<int> (spot::kindFromInt (static_cast<int> (kind))));
}

bq_ui::SpotRef ModelSpotIntents::toSpotRef (const spot::Ref& ref) { return { toViewKind (ref.kind), ref.range.getStart() }; }

std::vector<bq_ui::SpotRef> ModelSpotIntents::toSpotRefs (const std::vector<spot::Ref>& refs)
{
    std::vector<bq_ui::SpotRef> result;
    result.reserve (refs.size());
    for (const auto& ref : refs)
        result.push_back (toSpotRef (ref));
    return result;
}

std::optional<spot::Ref> ModelSpotIntents::toEditorRef (const EditContext& context, const bq_ui::SpotRef& spot)
{
    // The comparison is made on view references, so SpotRef's own equality sets the tolerance and
    // the end of the range plays no part. The first match wins.
    for (const auto& ref : context.refs)
        if (toSpotRef (ref) == spot)
            return ref;
    return std::nullopt;
}

std::vector<spot::Ref> ModelSpotIntents::toEditorRefs (const EditContext& context, const std::vector<bq_ui::SpotRef>& spots)
{
    // Spots that match nothing are dropped, so the result can be shorter than the input and the
    // indexes need not line up. A spot named twice stays in twice.
    std::vector<spot::Ref> result;
    for (const auto& spot : spots)
        if (auto ref = toEditorRef (context, spot))
            result.push_back (*ref);
    return result;
}

ModelSpotIntents::EditContext* ModelSpotIntents::contextFor (const juce::String& clipId)
{
    // The gesture's clip skips the lookup and keeps its stored references. Another clip falls
    // through to a scratch context and leaves the gesture untouched.
    if (gesture != nullptr && clipId == gestureClipId)
        return gesture.get();

    auto analysable = findAnalysable ? findAnalysable (clipId) : nullptr;
    if (analysable == nullptr)
        return nullptr;

    scratch = std::make_unique<EditContext> (std::move (analysable));
    return scratch.get();
}

// For a clip that is not found, fn does not run and the caller gets a default Result: an empty
// optional, an empty vector or nothing.
template <typename Result, typename Fn>
Result ModelSpotIntents::withContext (const juce::String& clipId, Fn&& fn)
{
    auto* context = contextFor (clipId);
    if (context == nullptr)
        return Result();

    if constexpr (std::is_void_v<Result>)
    {
        fn (*context);
        scratch = nullptr;
    }
    else
    {
        // The result is held by value, because the context fn worked on may be destroyed on the
        // next line. Clearing scratch also lets go of the analysable between calls.
        auto result = fn (*context);
        scratch = nullptr;
        return result;
    }
}

void ModelSpotIntents::beginEdit (const juce::String& clipId)
{
    // The previous gesture ends first, even if the new clip turns out to be unknown. With gesture
    // null, contextFor can only fill scratch, which the lines below rely on.
    endEdit();
    if (contextFor (clipId) == nullptr)
        return;

    scratch->editor.beginEdit();
    gesture = std::move (scratch);
    gestureClipId = clipId;
}

void ModelSpotIntents::endEdit()
{
    // Makes a second call harmless, which beginEdit and the destructor need since they call this
    // without checking.
    if (gesture == nullptr)
        return;
    // The editor has to close its edit before the context that owns it is destroyed.
    gesture->editor.endEdit();
    gesture = nullptr;
    gestureClipId = {};
}

std::optional<bq_ui::SpotRef> ModelSpotIntents::addSpot (const juce::String& clipId, bq_ui::SpotKind kind, double time)
{
    return withContext<std::optional<bq_ui::SpotRef>> (clipId, [&] (EditContext& context) -> std::optional<bq_ui::SpotRef>
    {
        if (auto added = context.editor.add (toEditorKind (kind), time))
            return toSpotRef (*added);
        return std::nullopt;
    });
}

std::vector<bq_ui::SpotRef> ModelSpotIntents::moveSpots (const juce::String& clipId, const std::vector<bq_ui::SpotRef>& spots,
                                                         double delta)
{
    // Within a gesture the delta counts from the press, not from the previous move: a spot pressed
    // at 1.0 and moved by 0.5 and then 1.0 ends at 2.0, not 2.5.
    return withContext<std::vector<bq_ui::SpotRef>> (clipId, [&] (EditContext& context)
    { return toSpotRefs (context.editor.moveSpots (toEditorRefs (context, spots), delta)); });
}

std::vector<bq_ui::SpotRef> ModelSpotIntents::resizeSpots (const juce::String& clipId, const std::vector<bq_ui::SpotRef>& spots,
                                                           double startDelta, double endDelta)
{
    return withContext<std::vector<bq_ui::SpotRef>> (clipId, [&] (EditContext& context)
    { return toSpotRefs (context.editor.resizeSpots (toEditorRefs (context, spots), startDelta, endDelta)); });
}

std::optional<bq_ui::SpotRef> ModelSpotIntents::setSpotRange (const juce::String& clipId, const bq_ui::SpotRef& spot,
                                                              juce::Range<double> range)
{
    return withContext<std::optional<bq_ui::SpotRef>> (clipId, [&] (EditContext& context) -> std::optional<bq_ui::SpotRef>
    {
        // An unmatched reference stops here, before the editor is touched.
        const auto ref = toEditorRef (context, spot);
        if (! ref.has_value())
            return std::nullopt;
        if (auto placed = context.editor.setSpotRange (*ref, range))
            return toSpotRef (*placed);
        return std::nullopt;
    });
}

void ModelSpotIntents::removeSpots (const juce::String& clipId, const std::vector<bq_ui::SpotRef>& spots)
{
    withContext<void> (clipId, [&] (EditContext& context) { context.editor.removeSpots (toEditorRefs (context, spots)); });
}

void ModelSpotIntents::changeValueDb (const juce::String& clipId, const std::vector<bq_ui::SpotRef>& spots, float db)
{
    withContext<void> (clipId, [&] (EditContext& context) { context.editor.changeValueDb (toEditorRefs (context, spots), db); });
}

void ModelSpotIntents::setValueDb (const juce::String& clipId, const bq_ui::SpotRef& spot, float db)
{
    withContext<void> (clipId, [&] (EditContext& context)
    {
        if (const auto ref = toEditorRef (context, spot))
            context.editor.setValueDb (*ref, db);
    });
}

void ModelSpotIntents::useSuggestedValue (const juce::String& clipId, const std::vector<bq_ui::SpotRef>& spots)
{
    withContext<void> (clipId, [&] (EditContext& context) { context.editor.useSuggestedValue (toEditorRefs (context, spots)); });
}

void ModelSpotIntents::setLeftAlone (const juce::String& clipId, const std::vector<bq_ui::SpotRef>& spots, bool leftAlone)
{
    withContext<void> (clipId, [&] (EditContext& context)
    { context.editor.setLeftAlone (toEditorRefs (context, spots), leftAlone); });
}
} // namespace bq2::editor
