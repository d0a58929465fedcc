#pragma once

#include <Brisquel/ui/editor/model/TimelineModel.h>
#include <Brisquel/ui/inspector/panes/PaneModel.h>
#include <Brisquel/ui/timeline/model/TimelineData.h>

#include <map>
#include <memory>

namespace bq2::editor
{
/** The timeline view's and the inspector's plain models, filled from the editor's timeline
    model. Each editor view model becomes one timeline view model, kept for as long as the
    editor's is handed in again, so an unchanged clip reaches the view as the same shared
    objects and the view repaints nothing for it. [message thread] */
class ModelAdapter
{
public:
    bq_ui::timeline::TimelineModel toTimeline (const bq_ui::TimelineModel& model);

    /** The converted view model of an editor view model handed in by the last conversion. */
    std::shared_ptr<const bq_ui::timeline::ViewModel> converted (const bq_ui::ViewModel* viewModel) const;

private:
    struct Converted
    {
        std::shared_ptr<const bq_ui::ViewModel> source;
        std::shared_ptr<const bq_ui::timeline::ViewModel> viewModel;
    };
    struct Peaks
    {
        std::vector<bq_ui::WaveformSource> sources;
        std::shared_ptr<const bq_ui::timeline::PeakSource> peaks;
    };

    std::shared_ptr<const bq_ui::timeline::ViewModel> viewModelFor (const std::shared_ptr<const bq_ui::ViewModel>& viewModel,
                                                                    std::map<const bq_ui::ViewModel*, Converted>& next);
    std::shared_ptr<const bq_ui::timeline::PeakSource> peaksFor (const std::vector<bq_ui::WaveformSource>& sources, std::vector<Peaks>& next);

    std::map<const bq_ui::ViewModel*, Converted> viewModels;
    std::vector<Peaks> peaks;
    juce::int64 nextVersion = 1;
};

bq_ui::timeline::ViewModel toTimelineViewModel (const bq_ui::ViewModel& model);
bq_ui::inspector::ClipView toClipView (const bq_ui::ViewModel& model);
} // namespace bq2::editor
