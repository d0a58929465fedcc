#pragma once

#include <Brisquel/ui/editor/model/TimelineModel.h>
#include <Brisquel/ui/inspector/panes/PaneModel.h>
#include <Brisquel/ui/timeline/model/TimelineData.h>

#include <map>
#include <memory>

namespace bq2::editor
{
/** The timeline view's clips, filled from the editor's timeline model. The clips share the
    editor's view models; the peak sources are kept for as long as the same waveforms are
    handed in again, so an unchanged clip reaches the view as the same shared objects and the
    view repaints nothing for it. [message thread] */
class ModelAdapter
{
public:
    bq_ui::timeline::TimelineModel toTimeline (const bq_ui::TimelineModel& model);

private:
    struct Peaks
    {
        std::vector<bq_ui::WaveformSource> sources;
        std::shared_ptr<const bq_ui::timeline::PeakSource> peaks;
    };

    std::shared_ptr<const bq_ui::timeline::PeakSource> peaksFor (const std::vector<bq_ui::WaveformSource>& sources, std::vector<Peaks>& next);

    std::vector<Peaks> peaks;
};

bq_ui::inspector::ClipView toClipView (const bq_ui::ViewModel& model);
} // namespace bq2::editor
